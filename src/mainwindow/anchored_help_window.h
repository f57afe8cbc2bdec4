#pragma once

#include <QPointer>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "controls/help_window.h"

/// A help window that keeps its distance from the upper right corner of its parent, and cannot be
/// dragged out of it. It is never higher than the room that it has there below its top: a longer
/// text scrolls.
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

  /// Where the window stands in place of `wanted`, in the parent's coordinates.
  using Placer = std::function<QPoint(const QRect& wanted)>;
  /// Asked each time the window is anchored, once it has made way for the widget that it keeps
  /// off: where it stands instead, so as to cover nothing that must stay in sight.
  void setPlacer(Placer placer);
  /// The window is anchored anew, once the events of the moment are handled, whenever `widget` is
  /// shown, hidden, moved or resized: what the placer keeps clear lies in it.
  void follow(QWidget& widget);
  /// Told each time the window has been put in its place, or shown or hidden.
  void setPlacedListener(std::function<void()> placed) { m_placed = std::move(placed); }
  /// Dragged by the user since it was last put in its place: it stays where the user put it,
  /// making way for nothing but the window's edges, until it is moved again.
  bool isPlacedByUser() const { return m_placedByUser; }
  /// Whether the user has clicked it open while it stood folded; it stays open until it is
  /// clicked, or hidden, again.
  bool isUnfoldAsked() const { return m_unfoldAsked; }
  /// Folded now for want of room, or open where it could be: a click on it unfolds or folds it.
  void setFoldable(bool foldable) { m_foldable = foldable; }
  /// What a click on it does: a folded window opens, and one opened so folds again. False when
  /// it is neither.
  bool toggleFold();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void placeInWindow(const QPoint& topLeft);
  void anchor();
  void anchorSoon();

  QPointer<QWidget> m_keptOff;
  std::vector<QPointer<QWidget>> m_followed;
  Placer m_placer;
  std::function<void()> m_placed;
  int m_rightMargin = 30;
  int m_top = 90;
  QPoint m_grip;
  QPoint m_pressedAt;
  bool m_dragged = false;
  bool m_placedByUser = false;
  bool m_foldable = false;
  bool m_unfoldAsked = false;
  bool m_anchorDue = false;
  bool m_anchoring = false;
};

/// The keys that do for the shown notes what a click does for one: where any of them stands
/// folded, the folded ones open, else those opened fold again.
inline constexpr int kFoldedNotesKey = int{Qt::SHIFT} | Qt::Key_F1;

/// What the keys do; false when no note stands folded or opened so.
bool toggleFoldedNotes(std::span<AnchoredHelpWindow* const> notes);
