#pragma once

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QObject>
#include <chrono>
#include <functional>

/// Puts the costly part of a drag off until the mouse rests. While the button stays down, the work
/// is repeated after each further interval.
class oxaMouseMoveObserver : public QObject {
 public:
  static constexpr std::chrono::milliseconds kRestTime{750};

  /// The work may destroy the observer.
  explicit oxaMouseMoveObserver(std::function<void()> onRest,
                                std::chrono::milliseconds interval = kRestTime);

  void buttonPressed();
  void mouseMoved();
  void buttonReleased();
  /// Whichever of the three a VTK event stands for.
  void handleEvent(unsigned long event);
  bool isButtonDown() const { return m_buttonDown; }

 protected:
  void timerEvent(QTimerEvent*) override;

 private:
  void restart() { m_timer.start(static_cast<int>(m_interval.count()), this); }

  std::function<void()> m_onRest;
  std::chrono::milliseconds m_interval;
  QBasicTimer m_timer;
  QElapsedTimer m_sinceLastMove;
  bool m_buttonDown = false;
};
