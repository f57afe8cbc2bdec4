#pragma once

#include <QFlags>
#include <QObject>
#include <QPointer>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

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

/// The refresh queue's time in milliseconds: a steady clock and a timer in the program; a test
/// turns its own.
class RefreshClock {
 public:
  virtual ~RefreshClock() = default;
  virtual qint64 now() const = 0;
  /// Has `due` called once the clock reaches `at`, in place of the moment asked for before; a
  /// negative `at` asks for none.
  virtual void callAt(qint64 at) = 0;

  /// Set by the queue that takes its time from the clock.
  std::function<void()> due;
};

/// Collects what has gone stale and has each part brought up to date once: when the outermost
/// command ends, or else as soon as the event loop turns. Renders wait for a frame that the first
/// of them begins, so that a burst of events costs one, a layout settles before its views are
/// drawn. A drag is drawn as fast as renders end, each time for all the moves that came meanwhile,
/// at most once a frame. The first step of a turn of the wheel is drawn at once where the window
/// rests, else as a drag's move is; the turn then costs one more render once it pauses or the wheel
/// tells its end, however fast the machine renders. A turn that steps through the slices goes on at
/// a drag's pace, so that they are seen going by, each render for the steps that came meanwhile,
/// while the parts that it holds, as a slow 3-D view, wait until it pauses. A turn has paused
/// when no step came for a pause by the steps' own time stamps, judged once the event loop has
/// taken the steps that waited for a render.
class RefreshQueue : public QObject {
  Q_OBJECT

 public:
  /// How long the first render request waits for the others of its burst.
  static constexpr int kFrameMs = 16;
  /// The longest gap between two wheel steps of one turn of the wheel, by the input's own time
  /// stamps; after it the turn has paused and is drawn. A quick turn sends a step every 10 to
  /// 60 ms, a slow one a step every few tenths of a second, each then drawn on its own.
  static constexpr int kWheelPauseMs = 100;

  RefreshQueue();
  ~RefreshQueue() override;

  void request(Refreshes parts);
  /// Delivers what is due now; the views are rendered last.
  void flush();
  /// What the end of the outermost command delivers: all that is due but the renders, which wait
  /// for their frame while the layout that the command changed settles.
  void flushBeforeRenders();
  /// Something is still to be delivered; the event loop will do it.
  bool isPending() const { return bool(m_pending); }
  /// A 3-D render in full that takes longer holds the input up: while the input goes on, the 3-D
  /// view is drawn in draft. It is the wheel's pause: the steps that come sooner after a drawn one
  /// belong to its turn and wait for the pause anyway, and a step that comes later finds the cast
  /// ended, so no step of the wheel waits for a cast in full that is quicker. A slower one, as a
  /// zoomed view's of a few tenths of a second, held each step of a slow turn for most of it, where
  /// its draft takes a tenth. A quicker one, well under it, is drawn in full: its draft would save
  /// next to nothing, and the view would turn coarse and fine again on every step.
  static constexpr int kSlowCastMs = kWheelPauseMs;
  /// The estimate over which a cast in full counts as slow: a tenth under `kSlowCastMs`, the
  /// estimate's error. It scales the last cast in full by the view's pixels and its rays' samples,
  /// and where a drag of the splitter had narrowed the view to a third of the width of that cast,
  /// its cast took 4 % longer than scaled; a clock of whole milliseconds, too, reads a cast a
  /// little over the bound as on it. Judged by the bound itself, such casts were drawn in full
  /// while the button was held.
  static constexpr int kSlowCastEstimateMs = kSlowCastMs * 9 / 10;

  /// The 3-D render being delivered is a draft: one in full now would take longer than
  /// `kSlowCastEstimateMs`, as the 3-D view estimates it, and input goes on (a button is held, the
  /// wheel turns, or input waited for the last render). Once the input pauses the queue delivers
  /// the 3-D view again, in full.
  bool drafting3D() const { return m_drafting; }
  /// The 3-D view's cast in full took `ms`, by the time that `now` gives.
  void fullCastTook(qint64 ms) { m_fullCastMs = ms; }
  /// Asks `estimate`, for as long as `owner` lives, how long a cast in full of the 3-D view would
  /// take as the view stands when it is delivered: a zoom since the last makes it dearer.
  void estimateFullCasts(const QObject* owner, std::function<qint64()> estimate);
  qint64 lastFullCastMs() const { return m_fullCastMs; }
  /// The longest pause of the input before the 3-D view shown in draft is drawn in full.
  static constexpr int kLongestDraftPauseMs = 1000;
  /// How long the input must pause before the 3-D view shown in draft is drawn in full. A release
  /// of the mouse has ended the input at once, wherever it came: in a view, whose handlers ask for
  /// a render of their own, or on a splitter's handle, which asks for none. The wheel's end has
  /// paused after `kWheelPauseMs`, and so has a turn at its pause where the steps after its first
  /// render wait for one: that render is in full. Other input has
  /// paused once it rested for as long as a cast in full of the view as it stands would take, up
  /// to `kLongestDraftPauseMs`: a step that came sooner would wait for that cast, so a slow turn of
  /// the wheel is still a turn. A
  /// turn of the wheel rests once no step came for twice as long as its last two came apart, or
  /// for twice `kWheelPauseMs` after a first step: a hand that turns the wheel slowly sends its
  /// steps at about its own pace, each a turn of its own, and a cast in full between two of them
  /// would show each step coarse and then fine, the next held for it.
  qint64 draftPauseMs() const;
  /// The 3-D view shows a draft, which is drawn in full once the input pauses.
  bool showsDraft() const { return m_draftShown; }
  /// The loop took input in the views for the 3-D render being delivered: a press, a move with a
  /// button held, a release, a step of the wheel or a key since the 3-D render before it began. A
  /// press of a button or a key in a field elsewhere is a command, whose change is drawn as one
  /// with no input is.
  bool inputBefore3D() const { return m_inputBefore3D; }
  qint64 now() const { return m_clock->now(); }
  /// Asks for a render of the 3-D view that goes on with the cast under way, as its next piece.
  void continue3D();
  /// The 3-D render being delivered goes on with a cast under way: no other request for the 3-D
  /// view came since `continue3D` asked for it, and the view's picture is of the same state.
  bool continues3D() const { return m_continues3D; }

  /// The turn of the wheel under way moves through something that the user follows, as the slices
  /// of a view: it is drawn at a drag's pace rather than held until it pauses, all but the renders
  /// of `held`, which wait until it pauses or ends.
  void followWheelTurn(Refreshes held = {});

  /// Calls `refresh` whenever one of `parts` is delivered, for as long as `owner` lives.
  void subscribe(Refreshes parts, const QObject* owner, std::function<void()> refresh);

  /// Takes the time from `clock` from now on, or from the steady clock again for null; `clock`
  /// must outlive the queue or the next call.
  void useClock(RefreshClock* clock);

 signals:
  void due(Refreshes parts);
  /// Before the renders are delivered, and before the loop passes on input other than a wheel
  /// step: what the input taken so far left to be done once, for all of it, is done now. What it
  /// asks for is delivered with the renders.
  void settling();

 protected:
  /// Watches the application's wheel and mouse buttons, which set the pace of the renders.
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  /// The steps of one turn of the wheel: its first render is drawn as soon as the renders before
  /// have had their frame, the next once it pauses, or a frame after the one before where the turn
  /// is followed.
  struct WheelTurn {
    /// Its latest step, by the input's own clock; none before the first or after the end.
    std::optional<qint64> lastStep;
    /// How far the queue's clock is ahead of the input's, at the least: a step that the loop took
    /// at once tells it, one that waited for a render is later by the wait.
    qint64 lateness = 0;
    /// Its render during the turn has been delivered.
    bool drawn = false;
    /// Its steps are to be seen as they come.
    bool followed = false;
    /// The renders that a followed turn leaves until it pauses.
    Refreshes held;
    /// When, by the queue's clock, the turn will have gone a pause without a step.
    qint64 pauseEnds = -1;
    /// The pause has come, and no step that the window system held back meanwhile came after it.
    bool paused = false;
  };

  static constexpr qint64 kLongAgo = std::numeric_limits<qint64>::min() / 2;

  void deliver(Refreshes parts);
  void wheelStepped(qint64 stamp, Qt::ScrollPhase phase);
  void endWheelTurn();
  /// A turn of the wheel is under way and has not yet paused.
  bool turnGoesOn() const;
  /// The turn of the wheel holds the renders back until it pauses.
  bool holdingRenders() const;
  /// The user's input goes on: a 3-D render now is drawn as a draft.
  bool inputGoesOn() const;
  /// How long a 3-D render in full would take now: by the view's estimate as it stands, or by the
  /// last where it gives none.
  qint64 fullCastMs() const;
  /// A 3-D render in full now would take longer than `kSlowCastEstimateMs`.
  bool slowCast() const;
  enum class InputKind {
    GoesOn,
    /// After it nothing is held or turning: the wheel's end.
    Ends,
    /// The mouse's button is released, or a modal dialog took the release: the input is over.
    Released,
    /// A move of the mouse with no button held.
    Hovers,
  };
  /// The loop took a mouse, wheel or key event stamped at `stamp` (0 for none), in one of the
  /// views or elsewhere.
  void inputTaken(qint64 stamp, InputKind kind, bool inAView);
  /// When the 3-D view shown in draft is to be drawn in full, if the input has paused by then.
  qint64 fullDrawAt() const { return m_lastInput + draftPauseMs(); }
  /// The renders that the followed turn under way leaves until it pauses.
  Refreshes heldRenders() const;
  /// Starts the frame for the renders now due, unless the wheel holds them, and asks the clock
  /// for the next moment that something falls due.
  void scheduleRenders();
  /// The clock has reached a moment asked for: the wheel's pause or the renders' frame.
  void wake();
  /// Wakes at the event loop's next turn, which takes the input that has arrived as well.
  void wakeOnNextTurn();
  /// The steps of the turn taken so far have paused: judges again once the loop has taken the
  /// steps that waited for a render meanwhile, and wakes then.
  void judgePause();

  Refreshes m_pending;
  /// The 3-D render pending was asked for by `continue3D` alone; and the one delivered.
  bool m_continue3DAsked = false;
  bool m_continues3D = false;
  bool m_turnPosted = false;
  bool m_wakePosted = false;
  bool m_pauseJudgePosted = false;
  bool m_flushing = false;
  /// When the renders that wait for their frame are due; negative while none wait.
  qint64 m_frameEnds = -1;
  /// When the renders were last delivered: during a drag the next begin a frame after it.
  qint64 m_lastRenders = kLongAgo;
  /// A mouse button is held: the moves are drawn as fast as the renders end.
  bool m_dragging = false;
  /// The time stamp of the last press, and that a modal dialog took it: its release never comes.
  qint64 m_pressStamp = 0;
  bool m_pressTakenByDialog = false;
  /// When the loop last took input, by the queue's clock.
  qint64 m_lastInput = kLongAgo;
  /// How far the queue's clock is ahead of the input's time stamps at the least, as for the wheel;
  /// none before the first stamped event.
  std::optional<qint64> m_inputAhead;
  /// Input waited for a render since the last 3-D render began, and no end came after it.
  bool m_inputWaited = false;
  /// Input was taken in the views since the last 3-D render began; and before the one being
  /// delivered.
  bool m_inputSince3D = false;
  bool m_inputBefore3D = false;
  /// The last input told its end: a release of the mouse or the end of a turn of the wheel; and
  /// it was a release.
  bool m_inputEnded = false;
  bool m_released = false;
  /// The last input was a step of the wheel: the turn goes on, for the 3-D view, until the input
  /// has rested as long as a cast in full takes, or twice as long as the steps came apart.
  bool m_steppedLast = false;
  /// When the last step of the wheel came, by the input's own time stamps (the queue's clock for
  /// one that the program made up); and how long after the step before it, 0 where that was longer
  /// ago than half `kLongestDraftPauseMs`, which begins a turn afresh.
  qint64 m_lastStepAt = kLongAgo;
  qint64 m_stepGapMs = 0;
  /// The 3-D render being delivered, and the 3-D view's latest picture, are drafts.
  bool m_drafting = false;
  bool m_draftShown = false;
  /// How long the last 3-D render in full took, by the queue's clock.
  qint64 m_fullCastMs = 0;
  QPointer<const QObject> m_estimateOwner;
  std::function<qint64()> m_estimateFullCast;
  WheelTurn m_wheel;
  std::unique_ptr<RefreshClock> m_steadyClock;
  RefreshClock* m_clock;
};
