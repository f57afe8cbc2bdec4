#pragma once

#include <vtkCallbackCommand.h>
#include <vtkNew.h>
#include <vtkRenderWindow.h>
#include <vtkSmartPointer.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "planning/refresh_queue.h"

namespace test {

/// Has the queue deliver what it was asked for so far, and whatever that delivery asks for in
/// turn, waiting for the queue's own events (its renders wait a frame) and nothing else.
inline void awaitDelivery(const RefreshQueue& queue) {
  QCoreApplication::sendPostedEvents();
  while (queue.isPending()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

/// The event loop turns once without waiting, as between two events that reach the window
/// apart: posted events are sent, timers do not fire.
inline void turnWithoutWaiting() { QCoreApplication::sendPostedEvents(); }

/// The renders that the program asks of its refresh queue, counted as the queue delivers them.
/// Paints that the window system asks for, which a loaded machine adds at any time, are not
/// among them, nor the later pieces of a cast of the 3-D view in pieces, which a loaded machine
/// may cast so.
class RenderRequests {
 public:
  explicit RenderRequests(RefreshQueue& queue)
      : m_queue(queue),
        m_connection(QObject::connect(&queue, &RefreshQueue::due, [this](Refreshes parts) {
          const bool threeDParts = parts.testFlag(Refresh::Render3D);
          threeD += threeDParts && !m_queue.continues3D();
          threeDPieces += threeDParts && m_queue.continues3D();
          slices += bool(parts & Refresh::RenderSlices);
          axial += parts.testFlag(Refresh::RenderAxial);
          coronal += parts.testFlag(Refresh::RenderCoronal);
          sagittal += parts.testFlag(Refresh::RenderSagittal);
        })) {}
  ~RenderRequests() { QObject::disconnect(m_connection); }
  RenderRequests(const RenderRequests&) = delete;
  RenderRequests& operator=(const RenderRequests&) = delete;

  void deliver() const { awaitDelivery(m_queue); }
  void reset() { threeD = threeDPieces = slices = axial = coronal = sagittal = 0; }

  int threeD = 0;
  /// The deliveries that went on with a cast of the 3-D view under way.
  int threeDPieces = 0;
  /// Deliveries that rendered one slice view or more; and those of each view.
  int slices = 0;
  int axial = 0, coronal = 0, sagittal = 0;

 private:
  const RefreshQueue& m_queue;
  QMetaObject::Connection m_connection;
};

/// Every render of some render windows, whoever asks for it. Counted while events are sent, before
/// the event loop turns and could paint, they are the renders that bypass the queue.
class WindowRenders {
 public:
  explicit WindowRenders(const std::vector<vtkRenderWindow*>& windows) {
    m_counter->SetClientData(&count);
    m_counter->SetCallback(
        [](vtkObject*, unsigned long, void* count, void*) { ++*static_cast<int*>(count); });
    for (vtkRenderWindow* window : windows) {
      m_observed.emplace_back(window, window->AddObserver(vtkCommand::EndEvent, m_counter));
    }
  }
  ~WindowRenders() {
    for (const auto& [window, tag] : m_observed) window->RemoveObserver(tag);
  }
  WindowRenders(const WindowRenders&) = delete;
  WindowRenders& operator=(const WindowRenders&) = delete;

  int count = 0;

 private:
  vtkNew<vtkCallbackCommand> m_counter;
  std::vector<std::pair<vtkSmartPointer<vtkRenderWindow>, unsigned long>> m_observed;
};

/// What a test's events render: through the queue, and in all, in the views of those windows.
struct ViewRenders {
  ViewRenders(RefreshQueue& queue, const std::vector<vtkRenderWindow*>& windows)
      : requests(queue), renders(windows) {}

  /// What was asked for so far is done, and the counts start from zero.
  void settle() {
    requests.deliver();
    requests.reset();
    renders.count = 0;
  }

  RenderRequests requests;
  WindowRenders renders;
};

/// The refresh queue's time, turned by hand: a render or the window system's input takes as long
/// as a test says, whatever the machine.
class HandClock : public RefreshClock {
 public:
  explicit HandClock(RefreshQueue& queue) : m_queue(queue) { queue.useClock(this); }
  ~HandClock() override { m_queue.useClock(nullptr); }
  HandClock(const HandClock&) = delete;
  HandClock& operator=(const HandClock&) = delete;

  qint64 now() const override { return m_now; }
  void callAt(qint64 at) override { m_wake = at; }

  /// Time goes by inside what the program is doing, as in a render: nothing else runs meanwhile.
  void pass(qint64 ms) { m_now += ms; }

  /// An input event, made at `at` on this clock and sent with that time stamp.
  struct Input {
    qint64 at;
    std::function<void(ulong stamp)> send;
  };

  /// Plays `inputs` (in order of time) to the window as its event loop takes them: input that
  /// came while a render held the loop waits for it, keeping its time stamp. Each turn of the loop
  /// takes what was ready as it began, as the window system's loop does: posted events, then the
  /// moment that the queue asked for, if it had come, then the input that had arrived. So a moment
  /// that came during a render fires before the input that waited for the same render. Returns
  /// once nothing more is due.
  void play(const std::vector<Input>& inputs) {
    auto next = inputs.begin();
    // Turns of the loop that only sent posted events: a queue that is still pending after many
    // has nothing coming and is stuck.
    int postedTurns = 0;
    for (;;) {
      QCoreApplication::sendPostedEvents();
      const bool woken = m_wake >= 0 && m_wake <= m_now;
      const bool arrived = next != inputs.end() && next->at <= m_now;
      if (woken) {
        m_wake = -1;
        due();
      }
      // All that has arrived by now, a render's time included.
      for (; arrived && next != inputs.end() && next->at <= m_now; ++next) {
        next->send(ulong(next->at));
      }
      if (woken || arrived) {
        postedTurns = 0;
        continue;
      }
      // What the queue posted for the loop's next turn.
      if (m_wake < 0 && m_queue.isPending() && ++postedTurns < 8) continue;
      // Idle: the loop waits for the next moment asked for or the next input.
      if (m_wake < 0 && next == inputs.end()) return;
      m_now = m_wake >= 0 && (next == inputs.end() || m_wake <= next->at) ? std::max(m_now, m_wake)
                                                                          : next->at;
    }
  }

 private:
  RefreshQueue& m_queue;
  /// Above zero, as the window system's time stamps are.
  qint64 m_now = 1000;
  qint64 m_wake = -1;
};

}  // namespace test
