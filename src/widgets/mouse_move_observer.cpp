#include "widgets/mouse_move_observer.h"

#include <vtkCommand.h>

#include <QPointer>

oxaMouseMoveObserver::oxaMouseMoveObserver(std::function<void()> onRest,
                                           std::chrono::milliseconds interval)
    : m_onRest(std::move(onRest)), m_interval(interval) {}

void oxaMouseMoveObserver::buttonPressed() {
  m_buttonDown = true;
  m_sinceLastMove.start();
  restart();
}

void oxaMouseMoveObserver::mouseMoved() {
  if (!m_buttonDown) return;
  if (m_sinceLastMove.restart() <= m_interval.count()) restart();
}

void oxaMouseMoveObserver::buttonReleased() {
  m_buttonDown = false;
  m_timer.stop();
}

void oxaMouseMoveObserver::handleEvent(unsigned long event) {
  if (event == vtkCommand::LeftButtonPressEvent) buttonPressed();
  if (event == vtkCommand::MouseMoveEvent) mouseMoved();
  if (event == vtkCommand::LeftButtonReleaseEvent) buttonReleased();
}

void oxaMouseMoveObserver::timerEvent(QTimerEvent*) {
  m_timer.stop();
  const QPointer alive(this);
  const auto work = m_onRest;
  work();
  if (!alive || !m_buttonDown) return;
  m_sinceLastMove.start();
  restart();
}
