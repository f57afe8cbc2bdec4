#pragma once

#include "controls/help_window.h"

/// A help window that keeps its distance from the upper right corner of its parent, and cannot be
/// dragged out of it.
class AnchoredHelpWindow : public HelpWindow {
 public:
  AnchoredHelpWindow(Mode mode, QWidget& window);

  /// In the parent's coordinates. The distances from the corner follow.
  void moveInWindow(const QPoint& topLeft);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void anchor();

  int m_rightMargin = 30;
  int m_top = 90;
  QPoint m_grip;
};
