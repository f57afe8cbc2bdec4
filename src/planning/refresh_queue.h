#pragma once

#include <QFlags>
#include <QObject>
#include <QTimer>
#include <functional>

/// The parts of the user interface that show the document's state.
enum class Refresh {
  /// Step, tool, undo, redo and status buttons, and the open sub-menu.
  TopToolbar = 1 << 0,
  /// Empties the object panel; comes before `MiddleToolbars` when both are due.
  ClearMiddleToolbars = 1 << 1,
  MiddleToolbars = 1 << 2,
  BottomToolbar = 1 << 3,
  Menus = 1 << 4,
  Title = 1 << 5,
  TeethList = 1 << 6,
  /// The buttons and panels in the four view frames.
  ViewButtons = 1 << 7,
  SettingsDialog = 1 << 8,
  VolumeDialog = 1 << 9,
  WindowLevelDialog = 1 << 10,
  ObjectLabels = 1 << 11,
  OrientationLabels = 1 << 12,
  RenderAxial = 1 << 13,
  /// Also the panorama, which the coronal view shows in its place.
  RenderCoronal = 1 << 15,
  RenderSagittal = 1 << 16,
  RenderSlices = RenderAxial | RenderCoronal | RenderSagittal,
  Render3D = 1 << 14,
  RenderAll = RenderSlices | Render3D,
};
Q_DECLARE_FLAGS(Refreshes, Refresh)
Q_DECLARE_OPERATORS_FOR_FLAGS(Refreshes)

/// Collects what has gone stale and has each part brought up to date once: when the outermost
/// command ends, or else as soon as the event loop turns. Renders wait for a frame that the first
/// of them begins, so that a burst of events costs one, a layout settles before its views are
/// drawn, and a render that kept the loop waiting is followed by one for all that came meanwhile.
class RefreshQueue : public QObject {
  Q_OBJECT

 public:
  /// How long the first render request waits for the others of its burst.
  static constexpr int kFrameMs = 16;

  RefreshQueue();

  void request(Refreshes parts);
  /// Delivers what is due now; the views are rendered last.
  void flush();
  /// What the end of the outermost command delivers: all that is due but the renders, which wait
  /// for their frame while the layout that the command changed settles.
  void flushBeforeRenders();
  /// Something is still to be delivered; the event loop will do it.
  bool isPending() const { return bool(m_pending); }

  /// Calls `refresh` whenever one of `parts` is delivered, for as long as `owner` lives.
  void subscribe(Refreshes parts, const QObject* owner, std::function<void()> refresh);

 signals:
  void due(Refreshes parts);

 private:
  void deliver(Refreshes parts);

  Refreshes m_pending;
  bool m_turnPosted = false;
  bool m_flushing = false;
  QTimer m_frame;
};
