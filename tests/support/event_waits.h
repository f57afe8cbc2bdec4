#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <limits>

namespace test {

/// How long a test waits for an event that must come before it takes the program for hung: far
/// beyond what the heaviest load makes of a sound run, and within what the test runner allows a
/// test, so that a wait that runs out still fails the test with its own message.
inline constexpr std::chrono::milliseconds kHung = std::chrono::minutes(10);
inline constexpr int kHungMs = static_cast<int>(kHung.count());

/// Turns the event loop until `done` holds, however busy the machine; false once the program is
/// taken for hung.
template <class Done>
bool waitUntil(Done done) {
  return QTest::qWaitFor(done, kHungMs);
}

/// Waits until the window system has shown `window`, however busy the machine.
inline bool waitExposed(QWidget* window) { return QTest::qWaitForWindowExposed(window, kHungMs); }
inline bool waitExposed(QWidget& window) { return waitExposed(&window); }

/// Turns the event loop until every timer that was started before with an interval of at most
/// `interval` has fired, however busy the machine: Qt fires timers in the order in which they
/// fall due, and a coarse timer is at most a twentieth late, so one of twice the interval that
/// starts now comes after them all. What a timer of the program would do within its interval has
/// been done by then, or never will be.
inline void awaitTimersDue(std::chrono::milliseconds interval) {
  bool due = false;
  QTimer sentinel;
  sentinel.setSingleShot(true);
  sentinel.setTimerType(Qt::PreciseTimer);
  QObject::connect(&sentinel, &QTimer::timeout, [&due] { due = true; });
  sentinel.start(2 * interval);
  while (!due) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

/// Gives a shown top-level window a new size and returns once the window system has given it and
/// its layouts have followed. A size outside the least and the most that the window's layout
/// allows fails at once: the window takes the nearest it can, and waiting for the one asked would
/// never end.
inline testing::AssertionResult resizeShown(QWidget& window, const QSize& size) {
  // Layouts post their requests, and a layout that changes may post another. The window's least
  // size follows its layout only as the layout is carried out.
  const auto settleLayouts = [] {
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::sendPostedEvents();
  };
  settleLayouts();
  const QSize least = window.minimumSize(), most = window.maximumSize();
  if (size.expandedTo(least).boundedTo(most) != size) {
    return testing::AssertionFailure()
           << "the window takes no size of " << size.width() << " x " << size.height()
           << ", only from " << least.width() << " x " << least.height() << " to " << most.width()
           << " x " << most.height();
  }
  window.resize(size);
  if (!waitUntil([&] { return window.size() == size; })) {
    return testing::AssertionFailure()
           << "the window system gave " << window.width() << " x " << window.height() << " for "
           << size.width() << " x " << size.height();
  }
  settleLayouts();
  return testing::AssertionSuccess();
}

/// While it lives, answers the first `most` windows of the type `Window` that open (menus,
/// dialogs), each once it is open, from within the event loop that the window runs: however late
/// one comes, nothing waits a fixed time for it, and one that never opens is told by `opened()`.
template <class Window>
class WindowAnswers : public QObject {
 public:
  static constexpr int kEvery = std::numeric_limits<int>::max();

  explicit WindowAnswers(std::function<void(Window&)> answer, int most = 1)
      : m_answer(std::move(answer)), m_most(most) {
    qApp->installEventFilter(this);
  }
  ~WindowAnswers() override { qApp->removeEventFilter(this); }

  /// How many have opened so far.
  int opened() const { return m_opened; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show) return false;
    auto* window = dynamic_cast<Window*>(watched);
    if (!window || !window->isWindow()) return false;
    if (++m_opened > m_most) return false;
    // The show comes before a menu is the active popup and before a dialog's loop runs.
    QMetaObject::invokeMethod(
        this,
        [this, shown = QPointer<Window>(window)] {
          if (shown) m_answer(*shown);
        },
        Qt::QueuedConnection);
    return false;
  }

 private:
  std::function<void(Window&)> m_answer;
  int m_most;
  int m_opened = 0;
};

}  // namespace test
