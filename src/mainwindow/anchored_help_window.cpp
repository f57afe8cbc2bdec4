#include "mainwindow/anchored_help_window.h"

#include <QMouseEvent>

AnchoredHelpWindow::AnchoredHelpWindow(Mode mode, QWidget& window) : HelpWindow(&window) {
  setMode(mode);
  setCursor(Qt::PointingHandCursor);
  window.installEventFilter(this);
}

void AnchoredHelpWindow::moveInWindow(const QPoint& topLeft) {
  m_rightMargin = parentWidget()->width() - topLeft.x() - width();
  m_top = topLeft.y();
  anchor();
}

void AnchoredHelpWindow::anchor() {
  move(parentWidget()->mapToGlobal({parentWidget()->width() - m_rightMargin - width(), m_top}));
}

bool AnchoredHelpWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched != parentWidget()) return HelpWindow::eventFilter(watched, event);
  if (event->type() == QEvent::Move || event->type() == QEvent::Resize) anchor();
  return false;
}

bool AnchoredHelpWindow::event(QEvent* event) {
  if (event->type() == QEvent::Show || event->type() == QEvent::Resize) anchor();
  if (event->type() == QEvent::LanguageChange) updateTitle();
  return HelpWindow::event(event);
}

void AnchoredHelpWindow::mousePressEvent(QMouseEvent* event) { m_grip = event->pos(); }

void AnchoredHelpWindow::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() != Qt::LeftButton) return;
  const QRect wanted(parentWidget()->mapFromGlobal(event->globalPos() - m_grip), size());
  if (parentWidget()->rect().contains(wanted, true)) moveInWindow(wanted.topLeft());
}
