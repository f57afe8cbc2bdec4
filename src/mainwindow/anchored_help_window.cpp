#include "mainwindow/anchored_help_window.h"

#include <QMouseEvent>
#include <algorithm>

AnchoredHelpWindow::AnchoredHelpWindow(Mode mode, QWidget& window) : HelpWindow(&window) {
  setMode(mode);
  setObjectName(mode == kHelp ? "helpWindow" : "infoWindow");
  setCursor(Qt::PointingHandCursor);
  window.installEventFilter(this);
}

void AnchoredHelpWindow::moveInWindow(const QPoint& topLeft) {
  m_rightMargin = parentWidget()->width() - topLeft.x() - width();
  m_top = topLeft.y();
  anchor();
}

QPoint AnchoredHelpWindow::anchoredPlace() const {
  return {parentWidget()->width() - m_rightMargin - width(), m_top};
}

void AnchoredHelpWindow::keepOff(QWidget& widget) {
  m_keptOff = &widget;
  widget.installEventFilter(this);
  anchor();
}

void AnchoredHelpWindow::anchor() {
  QPoint place = anchoredPlace();
  if (m_keptOff && m_keptOff->isVisible()) {
    const QRect kept(parentWidget()->mapFromGlobal(m_keptOff->mapToGlobal(QPoint())),
                     m_keptOff->size());
    if (kept.intersects(QRect(place, size()))) {
      constexpr int kApart = 8;
      place.setY(std::max(
          m_top, std::min(kept.bottom() + 1 + kApart, parentWidget()->height() - height())));
    }
  }
  move(parentWidget()->mapToGlobal(place));
}

bool AnchoredHelpWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_keptOff) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Show || type == QEvent::Hide || type == QEvent::Move ||
        type == QEvent::Resize)
      anchor();
    return false;
  }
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
