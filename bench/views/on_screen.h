#pragma once

#include <benchmark/benchmark.h>
#include <vtkCallbackCommand.h>
#include <vtkNew.h>
#include <vtkRenderWindow.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QOpenGLWidget>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "views/render_widget.h"
#include "views/view.h"

namespace bench {

/// When the pictures of some views reach the screen. A render leaves its picture to the window of
/// its view, which puts it on the screen as it takes the paint that the renders posted, each
/// view's window in turn: the user sees them then, not at the render's end. The renders of `views`
/// are counted and timed from the moment the event loop took the input that they draw (`mark`), and
/// so is the window's composition after the last of them, seen from `lead`, a view that stays on
/// the screen.
class OnScreen {
 public:
  OnScreen(const std::vector<CTarveluneView*>& views, CTarveluneView& lead) {
    m_clock.start();
    // The observers keep the timers' places.
    m_timers.reserve(views.size());
    for (CTarveluneView* view : views) {
      Timer& timer = m_timers.emplace_back(*this, view == &lead);
      timer.command->SetClientData(&timer);
      timer.command->SetCallback([](vtkObject*, unsigned long event, void* data, void*) {
        static_cast<Timer*>(data)->note(event);
      });
      vtkRenderWindow& window = *view->getRenderWindow();
      for (const auto event : {vtkCommand::StartEvent, vtkCommand::EndEvent}) {
        m_observed.emplace_back(&window, window.AddObserver(event, timer.command));
      }
    }
    m_composes = QObject::connect(lead.getRenderWidget(), &QOpenGLWidget::aboutToCompose, [this] {
      if (m_since.lastEnded >= 0) m_since.composing = now();
    });
    m_swaps = QObject::connect(lead.getRenderWidget(), &QOpenGLWidget::frameSwapped, [this] {
      swapped = now();
      // Each view that has a window of its own is put on the screen alone: the last of them.
      if (m_since.lastEnded >= 0) m_since.shown = swapped;
    });
  }
  ~OnScreen() {
    QObject::disconnect(m_swaps);
    QObject::disconnect(m_composes);
    for (const auto& [window, tag] : m_observed) window->RemoveObserver(tag);
  }
  OnScreen(const OnScreen&) = delete;
  OnScreen& operator=(const OnScreen&) = delete;

  /// Milliseconds since the timing began.
  double now() const { return double(m_clock.nsecsElapsed()) / 1e6; }
  const QElapsedTimer& clock() const { return m_clock; }

  /// The loop takes the input whose pictures are timed from now on.
  void mark() { m_since = Since{.taken = now()}; }

  /// Until the window has put the pictures of the renders on the screen. False where a view
  /// rendered since `mark` and the window has not composed since.
  bool show() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    return m_since.firstBegan < 0 || m_since.shown >= 0;
  }

  /// Where the time went from `mark` until the pictures were on the screen, summed over the
  /// iterations: the wait for the first render, the lead view's renders, the other views', and
  /// the window's putting them together, of which the paint that copies the lead view's picture
  /// into its widget comes before the window begins to compose.
  struct Breakdown {
    double waited = 0, lead = 0, others = 0, composed = 0, painted = 0;

    void add(const OnScreen& screen) {
      const Since& since = screen.m_since;
      if (since.firstBegan < 0) return;
      waited += since.firstBegan - since.taken;
      lead += since.lead;
      others += since.others;
      composed += since.shown - since.lastEnded;
      if (since.composing >= 0) painted += since.composing - since.lastEnded;
    }
    void report(benchmark::State& state, const std::string& wait, const std::string& render) const {
      using benchmark::Counter;
      state.counters[wait] = Counter(waited, Counter::kAvgIterations);
      state.counters[render] = Counter(lead, Counter::kAvgIterations);
      state.counters["otherRenders"] = Counter(others, Counter::kAvgIterations);
      state.counters["composed"] = Counter(composed, Counter::kAvgIterations);
      state.counters["painted"] = Counter(painted, Counter::kAvgIterations);
    }
  };

  /// Renders of the views, all told.
  int renders = 0;
  /// When the window last put its views on the screen.
  double swapped = 0;

 private:
  struct Since {
    double taken = 0;
    /// When the first render began and the last ended; negative until one has.
    double firstBegan = -1, lastEnded = -1;
    double lead = 0, others = 0;
    /// The window's last composition after the last render's end; negative until then.
    double shown = -1;
    /// When the window began to compose the lead view after the last render's end; negative
    /// until then.
    double composing = -1;
  };

  struct Timer {
    Timer(OnScreen& screen, bool lead) : screen(screen), lead(lead) {}

    OnScreen& screen;
    bool lead;
    double began = 0;
    vtkNew<vtkCallbackCommand> command;

    void note(unsigned long event) {
      Since& since = screen.m_since;
      if (event == vtkCommand::StartEvent) {
        began = screen.now();
        if (since.firstBegan < 0) since.firstBegan = began;
        return;
      }
      ++screen.renders;
      // A render that began before the mark is no part of what the mark times.
      if (since.firstBegan < 0) return;
      since.lastEnded = screen.now();
      (lead ? since.lead : since.others) += since.lastEnded - std::max(began, since.taken);
      since.shown = -1;
      since.composing = -1;
    }
  };

  QElapsedTimer m_clock;
  Since m_since;
  std::vector<Timer> m_timers;
  std::vector<std::pair<vtkRenderWindow*, unsigned long>> m_observed;
  QMetaObject::Connection m_swaps, m_composes;
};

}  // namespace bench
