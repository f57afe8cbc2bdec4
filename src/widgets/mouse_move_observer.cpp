/*
 * Runs the given work when a timer runs out that mouse moves keep pushing back while the button is
 * down. A press starts the timer and an application-wide event filter, and `buttonReleased` stops
 * both. Releases seen only by the filter go through `endDragLater`, which does nothing if the
 * normal release came first.
 */
#include "widgets/mouse_move_observer.h"

#include <vtkCommand.h>

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>

oxaMouseMoveObserver::oxaMouseMoveObserver(std::function<void()> onRest,
                                           std::chrono::milliseconds interval)
    : m_onRest(std::move(onRest)), m_interval(interval) {}

void oxaMouseMoveObserver::buttonPressed() {
  m_buttonDown = true;
  m_movedSinceRest = false;
  m_sinceLastMove.start();
  watchApplication(true);
  restart();
}

void oxaMouseMoveObserver::mouseMoved() {
  if (!m_buttonDown) return;
  m_movedSinceRest = true;
  // `restart` gives the time since the last move. At 750 ms, a move after 200 ms puts the work
  // off; one after 800 ms does not, so work already due still runs.
  if (m_sinceLastMove.restart() <= m_interval.count()) restart();
}

void oxaMouseMoveObserver::buttonReleased() {
  m_buttonDown = false;
  m_timer.stop();
  watchApplication(false);
}

void oxaMouseMoveObserver::handleEvent(unsigned long event) {
  if (event == vtkCommand::LeftButtonPressEvent) buttonPressed();
  if (event == vtkCommand::MouseMoveEvent) mouseMoved();
  if (event == vtkCommand::LeftButtonReleaseEvent) buttonReleased();
}

void oxaMouseMoveObserver::timerEvent(QTimerEvent*) {
  m_timer.stop();
  m_movedSinceRest = false;
  const QPointer alive(this);
  // A copy, because the work may destroy the observer and its `m_onRest` with it.
  const auto work = m_onRest;
  work();
  // The work may also have ended the drag; the timer must then stay off.
  if (!alive || !m_buttonDown) return;
  m_sinceLastMove.start();
  restart();
}

void oxaMouseMoveObserver::watchApplication(bool on) {
  QCoreApplication* application = QCoreApplication::instance();
  if (!application || on == m_watching) return;
  m_watching = on;
  on ? application->installEventFilter(this) : application->removeEventFilter(this);
}

bool oxaMouseMoveObserver::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonRelease:
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) endDragLater();
      break;
    case QEvent::WindowDeactivate:
    case QEvent::ApplicationDeactivate:
    case QEvent::WindowBlocked:
      endDragLater();
      break;
    default:
      break;
  }
  return false;
}

void oxaMouseMoveObserver::endDragLater() {
  // Queued on `this`, so Qt drops the call if the observer is destroyed first.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (!m_buttonDown) return;
        const bool unfinished = m_movedSinceRest;
        buttonReleased();
        const QPointer alive(this);
        if (unfinished) {
          const auto work = m_onRest;
          work();
        }
        if (alive && m_onLost) {
          const auto lost = m_onLost;
          lost();
        }
      },
      Qt::QueuedConnection);
}
