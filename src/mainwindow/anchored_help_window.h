#pragma once

#include <QPointer>

#include "controls/help_window.h"

/// A help window that keeps its distance from the upper right corner of its parent, and cannot be
/// dragged out of it.
class AnchoredHelpWindow : public HelpWindow {
 public:
  AnchoredHelpWindow(Mode mode, QWidget& window);

  /// In the parent's coordinates. The distances from the corner follow.
  void moveInWindow(const QPoint& topLeft);
  /// Where it is anchored, in the parent's coordinates: it may stand lower, clear of the widget
  /// that it keeps off.
  QPoint anchoredPlace() const;
  /// While `widget`, of the parent's window, is shown where the window would cover it, the window
  /// stands just below it; it goes back up once the widget is gone.
  void keepOff(QWidget& widget);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void anchor();

  QPointer<QWidget> m_keptOff;
  int m_rightMargin = 30;
  int m_top = 90;
  QPoint m_grip;
};
