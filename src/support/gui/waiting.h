#pragma once

/// Shows the busy cursor while it lives. For the GUI thread; does nothing in a run without windows.
class CWaitCursor {
 public:
  CWaitCursor();
  ~CWaitCursor();
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
};

/// Lets the windows paint and react for this long.
void keepGuiResponsive(int milliseconds);
