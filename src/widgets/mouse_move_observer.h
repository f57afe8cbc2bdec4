#pragma once

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QObject>
#include <chrono>
#include <functional>

/// Puts the costly part of a drag off until the mouse rests. While the button stays down, the work
/// is repeated after each further interval.
///
/// A drag also ends when its release goes elsewhere (the button let go outside the view), when the
/// window loses the focus and when a dialog opens over it: the release may never come to the
/// widget then, and the work would be repeated for good. A drag that ends so gets its work once
/// more if the mouse moved since the last rest.
class oxaMouseMoveObserver : public QObject {
 public:
  static constexpr std::chrono::milliseconds kRestTime{750};

  /// The work may destroy the observer.
  explicit oxaMouseMoveObserver(std::function<void()> onRest,
                                std::chrono::milliseconds interval = kRestTime);

  /// Called, after the work, when a drag ends without its release reaching the widget, so that
  /// the widget can end its drag too: else the mouse would go on dragging with the button up.
  void setOnLost(std::function<void()> onLost) { m_onLost = std::move(onLost); }

  void buttonPressed();
  void mouseMoved();
  void buttonReleased();
  /// Whichever of the three a VTK event stands for.
  void handleEvent(unsigned long event);
  bool isButtonDown() const { return m_buttonDown; }

 protected:
  void timerEvent(QTimerEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void restart() { m_timer.start(static_cast<int>(m_interval.count()), this); }
  void watchApplication(bool on);
  /// Ends a drag whose release did not come here; after the events at hand, which may still bring
  /// it.
  void endDragLater();

  std::function<void()> m_onRest;
  std::function<void()> m_onLost;
  std::chrono::milliseconds m_interval;
  QBasicTimer m_timer;
  QElapsedTimer m_sinceLastMove;
  bool m_buttonDown = false;
  bool m_movedSinceRest = false;
  bool m_watching = false;
};
