#include "planning/refresh_queue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLWidget>
#include <QScopedValueRollback>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <utility>

#include "support/gui/posted_call.h"

namespace {

const Refreshes kRenders = Refresh::RenderAll;
const auto kWakeEvent = QEvent::Type(QEvent::registerEventType());

/// Qt's monotonic clock, and one precise timer.
class SteadyClock : public RefreshClock {
 public:
  SteadyClock() {
    m_started.start();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      if (due) due();
    });
  }

  qint64 now() const override { return m_started.elapsed(); }

  void callAt(qint64 at) override {
    if (at < 0) return m_timer.stop();
    m_timer.start(int(std::max<qint64>(0, at - now())));
  }

 private:
  QElapsedTimer m_started;
  QTimer m_timer;
};

}  // namespace

RefreshQueue::RefreshQueue()
    : m_steadyClock(std::make_unique<SteadyClock>()), m_clock(m_steadyClock.get()) {
  m_clock->due = [this] { wake(); };
  if (QCoreApplication* application = QCoreApplication::instance()) {
    application->installEventFilter(this);
  }
}

RefreshQueue::~RefreshQueue() {
  m_clock->callAt(-1);
  m_clock->due = {};
  if (QCoreApplication* application = QCoreApplication::instance()) {
    application->removeEventFilter(this);
  }
}

void RefreshQueue::useClock(RefreshClock* clock) {
  m_clock->callAt(-1);
  m_clock->due = {};
  m_clock = clock ? clock : m_steadyClock.get();
  m_clock->due = [this] { wake(); };
  // Moments and spans on the clock before mean nothing on this one.
  m_wheel = {};
  m_frameEnds = -1;
  m_lastRenders = m_lastInput = m_lastStepAt = kLongAgo;
  m_stepGapMs = 0;
  m_fullCastMs = 0;
  // The input's time stamps are measured against this clock afresh.
  m_inputAhead.reset();
  m_inputWaited = false;
  scheduleRenders();
}

void RefreshQueue::request(Refreshes parts) {
  if (parts.testFlag(Refresh::ClearMiddleToolbars))
    m_pending.setFlag(Refresh::MiddleToolbars, false);
  m_pending |= parts;
  if (parts.testFlag(Refresh::Render3D)) m_continue3DAsked = false;
  scheduleRenders();
  if (m_pending & ~kRenders) postOnce(this, m_turnPosted, [this] { flushBeforeRenders(); });
}

void RefreshQueue::continue3D() {
  request(Refresh::Render3D);
  m_continue3DAsked = true;
}

void RefreshQueue::flush() {
  m_frameEnds = -1;
  deliver(~Refreshes());
}

void RefreshQueue::flushBeforeRenders() { deliver(~kRenders); }

void RefreshQueue::deliver(Refreshes parts) {
  if (m_flushing) return;
  {
    const QScopedValueRollback flushing(m_flushing, true);
    if (parts & kRenders) emit settling();
    // Taken one after the other, so that a part which asks for a render does not cause a second.
    const Refreshes clear = Refresh::ClearMiddleToolbars;
    for (const Refreshes phase : {clear, ~(clear | kRenders), kRenders}) {
      const Refreshes stale = m_pending & phase & parts;
      m_pending &= ~stale;
      if (!stale) continue;
      if (stale & kRenders) {
        m_lastRenders = m_clock->now();
        if (m_wheel.lastStep && m_lastRenders < m_wheel.pauseEnds) m_wheel.drawn = true;
      }
      const bool threeD = stale.testFlag(Refresh::Render3D);
      if (threeD) {
        m_drafting = m_draftShown = inputGoesOn() && slowCast();
        m_inputWaited = false;
        m_inputBefore3D = std::exchange(m_inputSince3D, false);
        m_continues3D = std::exchange(m_continue3DAsked, false);
      }
      emit due(stale);
      m_drafting = m_continues3D = m_inputBefore3D = false;
    }
  }
  // A listener that turned the event loop may have used up the posted delivery or the frame.
  request({});
}

void RefreshQueue::scheduleRenders() {
  if (!(m_pending & kRenders)) {
    m_frameEnds = -1;
    // A draft is drawn in full after a pause of the input; not while a button is held.
    return m_clock->callAt(m_draftShown && !m_dragging ? fullDrawAt() : -1);
  }
  const qint64 now = m_clock->now();
  if (!(m_pending & kRenders & ~heldRenders())) {
    // Only what the turn holds waits: it is drawn as the turn pauses.
    m_frameEnds = m_wheel.pauseEnds;
  } else if (holdingRenders()) {
    m_frameEnds = m_wheel.pauseEnds;
  } else {
    // The frame starts with the first render of a burst and is not pushed back by the others. A
    // drag's frame, a turn's first step and a followed turn's later ones are counted from the last
    // renders, so that a step which reaches a window at rest, and the input which waited for a
    // render, are drawn as soon as they are taken; the steps that come meanwhile join them.
    const bool paced = m_dragging || turnGoesOn();
    const qint64 frameEnds = paced ? std::max(now, m_lastRenders + kFrameMs) : now + kFrameMs;
    if (m_frameEnds < 0 || m_frameEnds > frameEnds) m_frameEnds = frameEnds;
  }
  // A turn's step that its pace lets through now is drawn at the loop's next turn, after the input
  // that has arrived: the loop runs a timer only once nothing else is ready, which under load takes
  // a frame or more.
  if (turnGoesOn() && m_frameEnds <= now) {
    m_clock->callAt(-1);
    return wakeOnNextTurn();
  }
  m_clock->callAt(m_frameEnds);
}

qint64 RefreshQueue::fullCastMs() const {
  // The estimate starts from the last cast in full and follows the view since, as a zoom: by the
  // last alone, a first cast slowed by what the view set up for it, or one before a zoom out, left
  // each step drawn in draft, and the draft held for as long as the slow cast, after the input
  // rested.
  const qint64 estimate = m_estimateOwner && m_estimateFullCast ? m_estimateFullCast() : 0;
  return estimate > 0 ? estimate : m_fullCastMs;
}

bool RefreshQueue::slowCast() const {
  // Nothing is known of a cast on this clock before one was measured on it.
  return m_fullCastMs != 0 && fullCastMs() > kSlowCastEstimateMs;
}

void RefreshQueue::estimateFullCasts(const QObject* owner, std::function<qint64()> estimate) {
  m_estimateOwner = owner;
  m_estimateFullCast = std::move(estimate);
}

bool RefreshQueue::turnGoesOn() const { return m_wheel.lastStep && !m_wheel.paused; }

bool RefreshQueue::holdingRenders() const {
  return m_wheel.drawn && !m_wheel.followed && turnGoesOn();
}

Refreshes RefreshQueue::heldRenders() const {
  return m_wheel.followed && turnGoesOn() ? m_wheel.held : Refreshes();
}

bool RefreshQueue::inputGoesOn() const {
  return m_dragging ||
         ((turnGoesOn() || m_inputWaited || m_steppedLast) && m_clock->now() < fullDrawAt());
}

qint64 RefreshQueue::draftPauseMs() const {
  if (m_released) return 0;
  if (m_inputEnded) return kWheelPauseMs;
  qint64 pause = m_fullCastMs == 0 ? 0 : fullCastMs();
  if (m_steppedLast) pause = std::max(pause, 2 * (m_stepGapMs > 0 ? m_stepGapMs : kWheelPauseMs));
  return std::clamp<qint64>(pause, kWheelPauseMs, kLongestDraftPauseMs);
}

void RefreshQueue::inputTaken(qint64 stamp, InputKind kind, bool inAView) {
  const qint64 now = m_clock->now();
  bool waited = false;
  if (stamp > 0) {
    if (!m_inputAhead || now - stamp < *m_inputAhead) m_inputAhead = now - stamp;
    waited = now - stamp - *m_inputAhead > kFrameMs;
  }
  // The mouse moved with no button held: nothing that the 3-D view is drawn in draft for goes on
  // or ends with it.
  if (kind == InputKind::Hovers) return;
  m_lastInput = now;
  m_inputSince3D = m_inputSince3D || inAView;
  m_released = kind == InputKind::Released;
  m_inputEnded = kind == InputKind::Ends || m_released;
  m_steppedLast = false;
  // An end ends the input however long it waited for a render.
  if (m_inputEnded) {
    m_inputWaited = false;
  } else if (waited) {
    m_inputWaited = true;
  }
  if (m_draftShown && !(m_pending & kRenders)) scheduleRenders();
}

void RefreshQueue::wake() {
  if (m_frameEnds < 0 && m_draftShown) {
    // The 3-D view shows a draft: in full once the input has paused.
    if (m_dragging || m_clock->now() < fullDrawAt()) return scheduleRenders();
    m_draftShown = false;
    return request(Refresh::Render3D);
  }
  if (m_frameEnds < 0 || m_clock->now() < m_frameEnds) return scheduleRenders();
  // The steps taken so far have paused, but the loop may have fired this moment before it took
  // the steps that waited behind a render: the pause is judged once it has taken them.
  if (turnGoesOn() && m_clock->now() >= m_wheel.pauseEnds) return judgePause();
  m_frameEnds = -1;
  deliver(kRenders & ~heldRenders());
}

void RefreshQueue::wakeOnNextTurn() {
  // Ahead of the other events posted meanwhile, as the window's repaint for the labels that the
  // step changed: the step is drawn first, and the window composes its views once after.
  if (std::exchange(m_wakePosted, true)) return;
  QCoreApplication::postEvent(this, new QEvent(kWakeEvent), Qt::HighEventPriority);
}

bool RefreshQueue::event(QEvent* event) {
  if (event->type() != kWakeEvent) return QObject::event(event);
  m_wakePosted = false;
  wake();
  return true;
}

void RefreshQueue::judgePause() {
  // Posted from a turn of the loop that began with the waiting input ready, so that it comes
  // after the loop has taken it.
  postOnce(this, m_pauseJudgePosted, [this] {
    if (turnGoesOn() && m_clock->now() >= m_wheel.pauseEnds) {
      m_wheel.paused = true;
      // The steps that waited for a render have been taken: the input has paused.
      m_inputWaited = false;
      // The steps joined since the turn's render are drawn once, as the wheel's end draws them:
      // the 3-D view in full. Drawn in draft, as input that may go on, it was cast in full once
      // more after a rest.
      if (m_pending.testFlag(Refresh::Render3D)) {
        m_inputEnded = true;
        m_steppedLast = false;
      }
    }
    wake();
  });
}

void RefreshQueue::wheelStepped(qint64 stamp, Qt::ScrollPhase phase) {
  if (phase == Qt::ScrollEnd) return endWheelTurn();
  const qint64 now = m_clock->now();
  // By the input's own time stamps, which steps that waited behind a long render still carry;
  // events made up by the program have none.
  const qint64 at = stamp > 0 ? stamp : now;
  // The same step passed on to a parent widget tells nothing of the hand's pace.
  if (at != m_lastStepAt) {
    const qint64 gap = at - m_lastStepAt;
    m_stepGapMs = gap > 0 && gap <= kLongestDraftPauseMs / 2 ? gap : 0;
    m_lastStepAt = at;
  }
  const bool sameTurn = m_wheel.lastStep && phase != Qt::ScrollBegin && at >= *m_wheel.lastStep &&
                        at - *m_wheel.lastStep <= kWheelPauseMs;
  if (!sameTurn) {
    m_wheel = {};
  } else if (at != *m_wheel.lastStep) {
    // Each step tells again whether it goes through the slices: Ctrl pressed while the wheel
    // turns makes the rest of the turn a zoom. The same step passed on to a parent widget does not.
    m_wheel.followed = false;
  }
  m_wheel.lateness = sameTurn ? std::min(m_wheel.lateness, now - at) : now - at;
  m_wheel.lastStep = at;
  m_wheel.paused = false;
  // Counted from the step itself: a turn whose last steps waited for a render has paused already.
  m_wheel.pauseEnds = at + m_wheel.lateness + kWheelPauseMs;
  scheduleRenders();
}

void RefreshQueue::followWheelTurn(Refreshes held) {
  held &= kRenders;
  if (!m_wheel.lastStep || (m_wheel.followed && m_wheel.held == held)) return;
  m_wheel.followed = true;
  m_wheel.held = held;
  scheduleRenders();
}

void RefreshQueue::endWheelTurn() {
  m_wheel = {};
  scheduleRenders();
}

bool RefreshQueue::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // The views are the program's only GL widgets; a button, a menu or a dialog's field is not one.
  const bool inAView = qobject_cast<const QOpenGLWidget*>(watched) != nullptr;
  if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
      type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove ||
      type == QEvent::KeyPress || type == QEvent::KeyRelease) {
    emit settling();
  }
  switch (type) {
    case QEvent::Wheel: {
      const auto* wheel = static_cast<const QWheelEvent*>(event);
      inputTaken(qint64(wheel->timestamp()),
                 wheel->phase() == Qt::ScrollEnd ? InputKind::Ends : InputKind::GoesOn, inAView);
      m_steppedLast = wheel->phase() != Qt::ScrollEnd;
      wheelStepped(qint64(wheel->timestamp()), wheel->phase());
      break;
    }
    case QEvent::MouseButtonPress:
      // A drag or a click: the turn of the wheel is over.
      if (m_wheel.lastStep) endWheelTurn();
      [[fallthrough]];
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
      const auto* mouse = static_cast<const QMouseEvent*>(event);
      const qint64 stamp = qint64(mouse->timestamp());
      // The press that a modal dialog took goes on to the parents of its widget once the dialog
      // has closed, as one that the widget let pass does: it begins no drag again.
      if (std::exchange(m_pressTakenByDialog, false) && type == QEvent::MouseButtonPress &&
          stamp > 0 && stamp == m_pressStamp) {
        m_pressTakenByDialog = true;
        break;
      }
      if (type == QEvent::MouseButtonPress) m_pressStamp = stamp;
      m_dragging = mouse->buttons() != Qt::NoButton;
      const InputKind kind = event->type() == QEvent::MouseButtonRelease ? InputKind::Released
                             : m_dragging || event->type() != QEvent::MouseMove ? InputKind::GoesOn
                                                                                : InputKind::Hovers;
      inputTaken(stamp, kind, inAView);
      break;
    }
    case QEvent::KeyPress:
      inputTaken(qint64(static_cast<const QKeyEvent*>(event)->timestamp()), InputKind::GoesOn,
                 inAView);
      break;
    case QEvent::WindowBlocked:
      // A modal dialog that a press opened, as a toolbar's button does, takes the release, which
      // the window never sees: the press's input has ended. Taken for a drag that went on, it left
      // the 3-D view in draft for as long as the dialog stood and after it.
      if (m_dragging) {
        m_dragging = false;
        m_pressTakenByDialog = true;
        inputTaken(0, InputKind::Released, false);
      }
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void RefreshQueue::subscribe(Refreshes parts, const QObject* owner, std::function<void()> refresh) {
  connect(this, &RefreshQueue::due, owner, [parts, refresh = std::move(refresh)](Refreshes stale) {
    if (stale & parts) refresh();
  });
}
