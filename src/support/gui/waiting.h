#pragma once

#include <functional>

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

/// Turns the event loop, without user input, until `ready` holds; it is asked every 15 ms and
/// never after this returns, so it may look at something that dies with the caller's scope.
void waitWithoutUserInput(const std::function<bool()>& ready);
