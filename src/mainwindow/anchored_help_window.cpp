/*
 * Keeps a help window at a fixed distance from its parent's right edge and top, unless something
 * forces it aside. anchor() works out the place from the margins and flags that the other methods
 * set, and moves the window. Events of the parent, of the widget kept off and of the followed
 * widgets arrive through eventFilter() and lead back to anchor(), which ends by telling the placed
 * listener. Places are reckoned in the parent's coordinates and made global for the move itself.
 */
#include "mainwindow/anchored_help_window.h"

#include <QApplication>
#include <QKeySequence>
#include <QMouseEvent>
#include <algorithm>
#include <utility>

AnchoredHelpWindow::AnchoredHelpWindow(Mode mode, QWidget& window) : HelpWindow(&window) {
  setMode(mode);
  setObjectName(mode == kHelp ? "helpWindow" : "infoWindow");
  setCursor(Qt::PointingHandCursor);
  window.installEventFilter(this);
}

void AnchoredHelpWindow::moveInWindow(const QPoint& topLeft) {
  m_placedByUser = false;
  placeInWindow(topLeft);
}

void AnchoredHelpWindow::placeInWindow(const QPoint& topLeft) {
  // Example: a window 200 wide at x 770 in a parent 1000 wide has a margin of 30; once the parent
  // is 1200 wide, anchoredPlace() gives x 970.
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

void AnchoredHelpWindow::setPlacer(Placer placer) { m_placer = std::move(placer); }

void AnchoredHelpWindow::follow(QWidget& widget) {
  m_followed.emplace_back(&widget);
  widget.installEventFilter(this);
}

void AnchoredHelpWindow::anchor() {
  // Made lower to fit, it is resized, which anchors it again.
  if (std::exchange(m_anchoring, true)) return;
  constexpr int kApart = 8;
  QPoint place = anchoredPlace();
  if (!m_placedByUser) {
    // A text longer than the window is high scrolls, below what the window keeps off as well.
    setMostHeight(parentWidget()->height() - place.y() - kApart);
    if (m_keptOff && m_keptOff->isVisible()) {
      const QRect kept(parentWidget()->mapFromGlobal(m_keptOff->mapToGlobal(QPoint())),
                       m_keptOff->size());
      if (kept.intersects(QRect(place, size()))) {
        // QRect::bottom() is the last row inside, hence the + 1: a widget from 90 with height 40
        // ends at 129, and the window goes to 138.
        const int below = kept.bottom() + 1 + kApart;
        setMostHeight(parentWidget()->height() - below - kApart);
        place.setY(std::max(m_top, std::min(below, parentWidget()->height() - height())));
      }
    }
    if (m_placer && isVisible()) place = m_placer(QRect(place, size()));
  } else {
    // Put near the left or lower edge, it would reach out of a window made smaller, and off a
    // small screen: it stays inside until the window is large enough again.
    setMostHeight(parentWidget()->height());
    // The margins stay as the user left them; only this place is clamped. The inner max keeps the
    // upper bound from falling below 0, which std::clamp does not allow.
    const QSize room = parentWidget()->size() - size();
    place = {std::clamp(place.x(), 0, std::max(0, room.width())),
             std::clamp(place.y(), 0, std::max(0, room.height()))};
  }
  move(parentWidget()->mapToGlobal(place));
  // Folded, it tells how it opens without the mouse.
  const QString keys = QKeySequence(kFoldedNotesKey).toString(QKeySequence::NativeText);
  setToolTip(
      isFolded()
          ? QCoreApplication::translate("HelpWindow", "Opens with a click, or with %1").arg(keys)
          : QString());
  // Cleared before the listener runs, so that an anchoring which the listener sets off is not
  // dropped.
  m_anchoring = false;
  if (m_placed) m_placed();
}

// Several events in a row lead to one queued call. The flag falls before anchor() runs, so a
// change during it can queue another.
void AnchoredHelpWindow::anchorSoon() {
  // A widget followed lays out its own children after it has been told of its new size.
  if (std::exchange(m_anchorDue, true)) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        m_anchorDue = false;
        anchor();
      },
      Qt::QueuedConnection);
}

bool AnchoredHelpWindow::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  const bool placeChanged = type == QEvent::Show || type == QEvent::Hide || type == QEvent::Move ||
                            type == QEvent::Resize;
  if (watched == m_keptOff) {
    if (placeChanged) anchor();
    return false;
  }
  if (std::ranges::any_of(m_followed,
                          [&](const QPointer<QWidget>& widget) { return widget == watched; })) {
    if (placeChanged && isVisible()) anchorSoon();
    return false;
  }
  if (watched != parentWidget()) return HelpWindow::eventFilter(watched, event);
  if (type == QEvent::Move || type == QEvent::Resize) anchor();
  return false;
}

bool AnchoredHelpWindow::event(QEvent* event) {
  if (event->type() == QEvent::Show || event->type() == QEvent::Resize) anchor();
  if (event->type() == QEvent::LanguageChange) updateTitle();
  const bool handled = HelpWindow::event(event);
  if (event->type() == QEvent::Hide) {
    m_unfoldAsked = false;
    if (m_placed) m_placed();
  }
  return handled;
}

void AnchoredHelpWindow::mousePressEvent(QMouseEvent* event) {
  m_grip = event->pos();
  m_pressedAt = event->globalPos();
  m_dragged = false;
}

void AnchoredHelpWindow::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() != Qt::LeftButton) return;
  // A hand that shakes a little as it clicks does not drag.
  if (!m_dragged &&
      (event->globalPos() - m_pressedAt).manhattanLength() < QApplication::startDragDistance())
    return;
  m_dragged = true;
  const QRect wanted(parentWidget()->mapFromGlobal(event->globalPos() - m_grip), size());
  // A step that would leave the parent is ignored, not clamped: the window waits at its last place
  // until the mouse is back.
  if (!parentWidget()->rect().contains(wanted, true)) return;
  // Set before placing, since anchor() reads it to skip the kept-off widget and the placer.
  m_placedByUser = true;
  placeInWindow(wanted.topLeft());
}

void AnchoredHelpWindow::mouseReleaseEvent(QMouseEvent* event) {
  // The release that ends a drag clears the flag and does not count as a click.
  if (event->button() != Qt::LeftButton || std::exchange(m_dragged, false)) return;
  toggleFold();
}

bool AnchoredHelpWindow::toggleFold() {
  if (!isFolded() && !m_foldable) return false;
  // Recorded before anchoring, so that the placer and the listener can already read it through
  // isUnfoldAsked().
  m_unfoldAsked = isFolded();
  anchor();
  return true;
}

bool toggleFoldedNotes(std::span<AnchoredHelpWindow* const> notes) {
  // Settled before the loop, because toggling one note may change what isFolded() says and would
  // turn the direction halfway.
  const bool anyFolded = std::ranges::any_of(
      notes, [](const AnchoredHelpWindow* note) { return note->isVisible() && note->isFolded(); });
  bool toggled = false;
  for (AnchoredHelpWindow* note : notes) {
    // toggleFold() stands on the left of ||, so it runs even when an earlier note has been
    // toggled.
    if (note->isVisible() && (anyFolded ? note->isFolded() : note->isUnfoldAsked()))
      toggled = note->toggleFold() || toggled;
  }
  return toggled;
}
