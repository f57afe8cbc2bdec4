// What a user waits for in the main window with a CT shown: the 3-D view casts the volume at each
// render, which takes seconds under a software renderer. Each figure reports, beside its time, how
// many renders of the 3-D view it cost; one per burst is the aim, whatever the machine.

#include <benchmark/benchmark.h>
#include <vtkCallbackCommand.h>
#include <vtkRenderWindow.h>

#include <QElapsedTimer>
#include <QOpenGLWidget>
#include <QTest>
#include <QWheelEvent>
#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <thread>
#include <tuple>
#include <vector>

#include "mainwindow/main_window.h"
#include "mainwindow/view_grid.h"
#include "planning/account_settings.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_session.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "support/prompts/dialog_prompts.h"
#include "tests/support/bench_application.h"
#include "tests/support/imported_volume.h"
#include "tests/support/phantom_data.h"
#include "tests/support/render_requests.h"
#include "views/frames/slice_frames.h"
#include "views/frames/volume_frame.h"
#include "views/render_widget.h"
#include "widgets/arch/occlusion_spline_widget.h"
#include "widgets/viewport.h"

namespace {

using enum oxaGuiCommand;

/// The phantom's CT (512 x 512 x 400) in the main window of 1600 x 1000 pixels.
struct PlanningWindow {
  PlanningWindow() {
    window.resize(1600, 1000);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return;
    doc.session().setCurrentJaw(kLowerJaw);
    doc.session().setMode(kEditingMode, false, true);
    static const ImagePointer image = test::imageOf(phantom::makeVolume());
    test::showImported(doc, image);
    settle();
    counter->SetClientData(&renders);
    counter->SetCallback(
        [](vtkObject*, unsigned long, void* count, void*) { ++*static_cast<int*>(count); });
    volume().getRenderWindow()->AddObserver(vtkCommand::EndEvent, counter);
    renders = 0;
  }
  ~PlanningWindow() { volume().getRenderWindow()->RemoveObserver(counter); }

  CTarveluneView& volume() { return window.viewGrid().volumeView(); }
  QWidget& widget() { return *volume().getRenderWidget(); }
  QPoint middle() { return {widget().width() / 2, widget().height() / 2}; }

  /// The 3-D view fills the window, and the renders are counted from there.
  void maximiseVolumeView() {
    doc.executeCommand(MaximizeVolumeView, kCommandOn);
    settle();
    renders = 0;
  }

  /// Until the window has done what it was asked and nothing more is due.
  void settle() {
    for (int turn = 0; turn < 5; ++turn) test::turnWithoutWaiting();
    test::awaitDelivery(doc.ui());
  }

  /// A step of the wheel, with the window system's time stamp where one is given.
  void wheel(bool forward, ulong stamp = 0) {
    QWheelEvent event(middle(), widget().mapToGlobal(middle()), {}, {0, forward ? 120 : -120},
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    event.setTimestamp(stamp);
    QCoreApplication::sendEvent(&widget(), &event);
  }
  QMouseEvent* mouse(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    return new QMouseEvent(type, at, type == QEvent::MouseMove ? Qt::NoButton : button,
                           type == QEvent::MouseButtonRelease ? Qt::NoButton : button, {});
  }
  void send(QEvent* event) {
    QCoreApplication::sendEvent(&widget(), event);
    delete event;
  }

  DialogPrompts prompts;
  CTarveluneDoc doc{prompts};
  MainWindow window{doc, doc.sliceViews().group()};
  vtkNew<vtkCallbackCommand> counter;
  int renders = 0;
};

void reportRenders(benchmark::State& state, const PlanningWindow& planning) {
  state.counters["renders"] =
      benchmark::Counter(planning.renders, benchmark::Counter::kAvgIterations);
}

/// Times bursts of `steps` wheel steps, each on its own turn of the event loop as a user's wheel
/// sends them, until all is drawn and then `drawn` is done. Each burst begins after the wheel has
/// rested, or it would go on the one before, and turns the other way.
void timeWheelBursts(benchmark::State& state, PlanningWindow& planning, int steps,
                     const std::function<void(bool forward)>& step,
                     const std::function<void()>& drawn = {}) {
  bool forward = false;
  for (auto _ : state) {
    state.PauseTiming();
    QTest::qWait(RefreshQueue::kWheelPauseMs + 1);
    state.ResumeTiming();
    forward = !forward;
    for (int each = 0; each < steps; ++each) {
      step(forward);
      test::turnWithoutWaiting();
    }
    planning.settle();
    if (drawn) drawn();
  }
}

// Ten wheel steps over the 3-D view.
void WheelBurst(benchmark::State& state) {
  test::startQt();
  PlanningWindow planning;
  timeWheelBursts(state, planning, 10, [&](bool forward) { planning.wheel(forward); });
  reportRenders(state, planning);
}
BENCHMARK(WheelBurst)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

/// Ten wheel steps `apartMs` apart, as a quick turn of the wheel sends them: a thread of its own
/// posts each step at its time, so that the steps that come while a render holds the event loop
/// wait for it, with their own time stamps, as the window system keeps them. Returns how long the
/// last step waited for all to be drawn.
qint64 playSpacedTurn(PlanningWindow& planning, const QElapsedTimer& clock, int apartMs,
                      const std::function<void(ulong stamp)>& step) {
  constexpr int kSteps = 10;
  const qint64 begun = clock.elapsed();
  std::atomic<int> taken = 0;
  std::thread user([&] {
    const auto start = std::chrono::steady_clock::now();
    for (int each = 0; each < kSteps; ++each) {
      std::this_thread::sleep_until(start + std::chrono::milliseconds(each * apartMs));
      const auto stamp = ulong(1 + begun + each * apartMs);
      QMetaObject::invokeMethod(
          qApp,
          [&, stamp] {
            step(stamp);
            ++taken;
          },
          Qt::QueuedConnection);
    }
  });
  while (taken < kSteps) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  user.join();
  planning.settle();
  return clock.elapsed() - (begun + (kSteps - 1) * apartMs);
}

// Ten wheel steps 50 ms apart over the maximised 3-D view. The time runs from the first step until
// all is drawn; `afterLast` is how long the last step waited for its picture.
void SpacedWheelBurst(benchmark::State& state) {
  test::startQt();
  PlanningWindow planning;
  planning.maximiseVolumeView();
  QElapsedTimer clock;
  clock.start();
  bool forward = false;
  double afterLast = 0;
  for (auto _ : state) {
    forward = !forward;
    afterLast += double(
        playSpacedTurn(planning, clock, 50, [&](ulong stamp) { planning.wheel(forward, stamp); }));
  }
  reportRenders(state, planning);
  state.counters["afterLast"] = benchmark::Counter(afterLast, benchmark::Counter::kAvgIterations);
}
BENCHMARK(SpacedWheelBurst)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// A turn of 30 moves, the event loop running in full between them, then the release.
void Rotate(benchmark::State& state) {
  test::startQt();
  PlanningWindow planning;
  const QPoint from = planning.middle();
  int direction = 1;
  for (auto _ : state) {
    direction = -direction;
    planning.send(planning.mouse(QEvent::MouseButtonPress, from));
    for (int step = 1; step <= 30; ++step) {
      planning.send(planning.mouse(QEvent::MouseMove, from + QPoint(direction * 4 * step, 0)));
      QCoreApplication::processEvents();
    }
    planning.send(planning.mouse(QEvent::MouseButtonRelease, from + QPoint(direction * 120, 0)));
    planning.settle();
  }
  reportRenders(state, planning);
}
BENCHMARK(Rotate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void MaximiseAndRestore(benchmark::State& state) {
  test::startQt();
  PlanningWindow planning;
  for (auto _ : state) {
    planning.doc.executeCommand(MaximizeVolumeView, kCommandOn);
    planning.settle();
    planning.doc.executeCommand(MaximizeVolumeView, kCommandOff);
    planning.settle();
  }
  reportRenders(state, planning);
}
BENCHMARK(MaximiseAndRestore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// A drag of the arch's middle handle in the axial view: 30 moves, the event loop running in full
// between them, until the last is drawn. The release, which lays the panorama anew, is not timed.
// The counters give the renders of the axial view during the moves beside those of the 3-D view.
void ArchHandleDrag(benchmark::State& state) {
  test::startQt();
  PlanningWindow planning;
  planning.doc.runGuiCommand(Occlusion, kCommandOn);
  CTarveluneView& axial = planning.window.viewGrid().axialView();
  oxaSplineWidgetOcclusion& spline = *planning.doc.anatomy().getAxialOcclusionSplineWidget();
  axial.centerOnPoint(spline.handle(1));
  planning.settle();
  QWidget& widget = *axial.getRenderWidget();
  const auto send = [&](QEvent::Type type, const QPoint& at) {
    QMouseEvent event(type, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
    QCoreApplication::sendEvent(&widget, &event);
  };
  const test::WindowRenders axialRenders{{axial.getRenderWindow()}};
  int movesDrawn = 0;
  planning.renders = 0;
  int direction = 1;
  for (auto _ : state) {
    direction = -direction;
    const Point3d handle = worldToDisplay(*axial.getRenderer(), spline.handle(1));
    const QPoint from(static_cast<int>(handle.x()),
                      widget.height() - 1 - static_cast<int>(handle.y()));
    send(QEvent::MouseMove, from);
    const int before = axialRenders.count;
    send(QEvent::MouseButtonPress, from);
    for (int step = 1; step <= 30; ++step) {
      send(QEvent::MouseMove, from + QPoint(0, direction * step));
      QCoreApplication::processEvents();
    }
    test::awaitDelivery(planning.doc.ui());
    movesDrawn += axialRenders.count - before;
    state.PauseTiming();
    send(QEvent::MouseButtonRelease, from + QPoint(0, direction * 30));
    planning.settle();
    state.ResumeTiming();
  }
  reportRenders(state, planning);
  state.counters["axial renders"] =
      benchmark::Counter(movesDrawn, benchmark::Counter::kAvgIterations);
}
BENCHMARK(ArchHandleDrag)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// One render of the maximised 3-D view, to set the figures above beside.
void RenderMaximised(benchmark::State& state) {
  test::startQt();
  PlanningWindow planning;
  planning.maximiseVolumeView();
  for (auto _ : state) planning.volume().renderView(true);
  reportRenders(state, planning);
}
BENCHMARK(RenderMaximised)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Random use of the maximised 3-D view: 200 events that reached the window while a render held it
// up, all waiting at once, and the time until the window is at rest again.
void RandomUseBacklog(benchmark::State& state) {
  test::startQt();
  PlanningWindow planning;
  planning.maximiseVolumeView();
  std::mt19937 random(54);
  const QPoint middle = planning.middle();
  for (auto _ : state) {
    std::uniform_int_distribution<int> kind(0, 3), offset(-150, 150);
    bool pressed = false;
    Qt::MouseButton button = Qt::LeftButton;
    for (int event = 0; event < 200; ++event) {
      const QPoint at = middle + QPoint(offset(random), offset(random));
      switch (kind(random)) {
        case 0:
          QCoreApplication::postEvent(&planning.widget(),
                                      new QWheelEvent(at, planning.widget().mapToGlobal(at), {},
                                                      {0, event % 2 ? 120 : -120}, Qt::NoButton,
                                                      Qt::NoModifier, Qt::NoScrollPhase, false));
          break;
        case 1:
          if (!pressed) button = event % 3 ? Qt::LeftButton : Qt::MiddleButton;
          QCoreApplication::postEvent(
              &planning.widget(),
              planning.mouse(pressed ? QEvent::MouseButtonRelease : QEvent::MouseButtonPress, at,
                             button));
          pressed = !pressed;
          break;
        default:
          QCoreApplication::postEvent(
              &planning.widget(),
              planning.mouse(QEvent::MouseMove, at, pressed ? button : Qt::NoButton));
      }
    }
    if (pressed) {
      QCoreApplication::postEvent(&planning.widget(),
                                  planning.mouse(QEvent::MouseButtonRelease, middle, button));
    }
    planning.settle();
  }
  reportRenders(state, planning);
}
BENCHMARK(RandomUseBacklog)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

/// The axial view with the wheel stepping through its slices, as "useSurfWheelStyle" has it do,
/// and the renders of the three slice views counted and timed. A render leaves its picture to the
/// window, which puts the pictures of all its views together on the screen as it takes the paint
/// that the renders posted: the user sees the slice then.
struct SliceScrolling {
  /// When a slice view last began and ended a render, in milliseconds by `clock`.
  struct Render {
    SliceScrolling& scrolling;
    double began = 0, ended = 0;
  };

  explicit SliceScrolling(PlanningWindow& planning)
      : planning(planning), axial(*planning.doc.sliceViews().getAxialView()) {
    clock.start();
    planning.doc.account().settings.values["useSurfWheelStyle"] = "1";
    counter->SetClientData(&renders);
    counter->SetCallback(
        [](vtkObject*, unsigned long, void* count, void*) { ++*static_cast<int*>(count); });
    const auto noteTime = [](vtkObject*, unsigned long event, void* render, void*) {
      auto& view = *static_cast<Render*>(render);
      if (event == vtkCommand::StartEvent) {
        view.began = view.scrolling.now();
      } else {
        view.ended = view.scrolling.now();
        view.scrolling.shown = -1;
      }
    };
    const std::vector<CTarveluneView*> views = planning.doc.sliceViews().group().sliceViews();
    // The observers keep the moments' places.
    last.reserve(views.size());
    for (CTarveluneView* view : views) {
      vtkRenderWindow& window = *view->getRenderWindow();
      Render& render = last.emplace_back(Render{*this});
      timers.emplace_back();
      timers.back()->SetClientData(&render);
      timers.back()->SetCallback(noteTime);
      observed.emplace_back(&window, window.AddObserver(vtkCommand::EndEvent, counter));
      for (const auto event : {vtkCommand::StartEvent, vtkCommand::EndEvent}) {
        observed.emplace_back(&window, window.AddObserver(event, timers.back()));
      }
    }
    swaps = QObject::connect(axial.getRenderWidget(), &QOpenGLWidget::frameSwapped, [this] {
      swapped = now();
      if (shown < 0) shown = swapped;
    });
  }
  ~SliceScrolling() {
    QObject::disconnect(swaps);
    for (const auto& [window, tag] : observed) window->RemoveObserver(tag);
  }

  double now() const { return double(clock.nsecsElapsed()) / 1e6; }

  void step(bool forward, ulong stamp = 0) {
    QWidget& widget = *axial.getRenderWidget();
    const QPoint middle(widget.width() / 2, widget.height() / 2);
    QWheelEvent event(middle, widget.mapToGlobal(middle), {}, {0, forward ? 120 : -120},
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    event.setTimestamp(stamp);
    QCoreApplication::sendEvent(&widget, &event);
  }

  /// Until the window has put the pictures of the renders on the screen.
  void show() { QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest); }

  /// Where the last renders' time went, from `taken` (when the loop took the step that they
  /// draw) until their pictures were on the screen, summed over the iterations: the wait for the
  /// first render, the axial view's render, the other two views', and the window's putting them
  /// together.
  struct Breakdown {
    double waited = 0, axial = 0, others = 0, composed = 0;

    void add(const SliceScrolling& scrolling, double taken) {
      const std::vector<Render>& views = scrolling.last;
      waited += views.front().began - taken;
      axial += views.front().ended - views.front().began;
      others += views.back().ended - views.front().ended;
      composed += scrolling.shown - views.back().ended;
    }
    void report(benchmark::State& state, const char* wait) const {
      using benchmark::Counter;
      state.counters[wait] = Counter(waited, Counter::kAvgIterations);
      state.counters["axialRender"] = Counter(axial, Counter::kAvgIterations);
      state.counters["otherRenders"] = Counter(others, Counter::kAvgIterations);
      state.counters["composed"] = Counter(composed, Counter::kAvgIterations);
    }
  };

  void report(benchmark::State& state) const {
    reportRenders(state, planning);
    state.counters["slice renders"] =
        benchmark::Counter(renders, benchmark::Counter::kAvgIterations);
  }

  PlanningWindow& planning;
  CTarveluneView& axial;
  QElapsedTimer clock;
  /// The axial, coronal and sagittal views' last renders.
  std::vector<Render> last;
  /// When the window last put its views on the screen, and when it first did so after the
  /// latest render of a slice view; negative until it has.
  double swapped = 0, shown = 0;
  QMetaObject::Connection swaps;
  std::vector<vtkNew<vtkCallbackCommand>> timers;
  vtkNew<vtkCallbackCommand> counter;
  std::vector<std::pair<vtkRenderWindow*, unsigned long>> observed;
  int renders = 0;
};

// Wheel steps through the axial slices until all is drawn and on the screen: one step, and ten
// each on its own turn of the loop, all reaching the window at once. Each burst begins after the
// wheel has rested. The counters break the last step's time down: the frame for which a turn's
// first render waits for the turn's other steps (`frameWait`), the renders, and the window's
// putting them together.
void ScrollStepByWheel(benchmark::State& state, int steps) {
  test::startQt();
  PlanningWindow planning;
  SliceScrolling scrolling(planning);
  SliceScrolling::Breakdown breakdown;
  double taken = 0;
  timeWheelBursts(
      state, planning, steps,
      [&](bool forward) {
        taken = scrolling.now();
        scrolling.step(forward);
      },
      [&] {
        scrolling.show();
        breakdown.add(scrolling, taken);
      });
  scrolling.report(state);
  breakdown.report(state, "frameWait");
}
BENCHMARK_CAPTURE(ScrollStepByWheel, oneStep, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);
BENCHMARK_CAPTURE(ScrollStepByWheel, tenSteps, 10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

// Ten steps through the axial slices 30 ms apart, played as above, with or without the slices'
// planes in the 3-D view. The time runs from the first step until all is drawn and on the screen;
// `afterLast` is how long after the last step that was, and `axial renders` how many slices the
// user saw go by. The rest breaks down the time until the last slices were on the screen:
// `lastTakenLate` is how late the loop took the last step (a render held it), `axialWait` how
// long it then waited for the axial view's render to begin, then the renders and the window's
// putting them together. With the planes shown, the 3-D view's cast at the pause comes after
// these, in `afterLast` only.
void SpacedSliceBurst(benchmark::State& state, bool planesShown) {
  test::startQt();
  PlanningWindow planning;
  SliceScrolling scrolling(planning);
  if (planesShown) {
    planning.doc.executeCommand(ShowAxialPlane, kCommandOn);
    planning.settle();
    planning.renders = 0;
  }
  const test::WindowRenders axialRenders{{scrolling.axial.getRenderWindow()}};
  SliceScrolling::Breakdown breakdown;
  bool forward = false;
  double afterLast = 0, lastTakenLate = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QTest::qWait(RefreshQueue::kWheelPauseMs + 1);
    state.ResumeTiming();
    forward = !forward;
    // The last step's time stamp is a millisecond after its time by the scrolling's clock.
    double lastStep = 0, lastTaken = 0;
    playSpacedTurn(planning, scrolling.clock, 30, [&](ulong stamp) {
      lastStep = double(stamp - 1);
      lastTaken = scrolling.now();
      scrolling.step(forward, stamp);
    });
    scrolling.show();
    afterLast += scrolling.swapped - lastStep;
    lastTakenLate += lastTaken - lastStep;
    breakdown.add(scrolling, lastTaken);
  }
  scrolling.report(state);
  using benchmark::Counter;
  state.counters["axial renders"] = Counter(axialRenders.count, Counter::kAvgIterations);
  state.counters["afterLast"] = Counter(afterLast, Counter::kAvgIterations);
  state.counters["lastTakenLate"] = Counter(lastTakenLate, Counter::kAvgIterations);
  breakdown.report(state, "axialWait");
}
BENCHMARK_CAPTURE(SpacedSliceBurst, planesHidden, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(SpacedSliceBurst, planesShown, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace
