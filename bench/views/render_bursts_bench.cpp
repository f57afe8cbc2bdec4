// What a user waits for in the main window with a CT shown: the 3-D view casts the volume at each
// render, which takes seconds under a software renderer. Each figure runs until the pictures are on
// the screen and reports, beside its time, how many renders of the 3-D view it cost (one per burst
// is the aim, whatever the machine) and where the last pictures' time went.

#include <benchmark/benchmark.h>
#include <vtkActor.h>
#include <vtkCallbackCommand.h>
#include <vtkCamera.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkSphereSource.h>
#include <vtkVolume.h>
#include <vtkVolumeCollection.h>

#include <QElapsedTimer>
#include <QSplitter>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "anatomy/nerves/nerve.h"
#include "bench/views/on_screen.h"
#include "catalogue/catalogue.h"
#include "implants/implant.h"
#include "implants/implant_environment.h"
#include "mainwindow/main_window.h"
#include "mainwindow/view_grid.h"
#include "planning/account_settings.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_session.h"
#include "planning/display/display_state.h"
#include "planning/implants/implant_planner.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/views/volume_casts.h"
#include "planning/workflow/workflow.h"
#include "support/prompts/dialog_prompts.h"
#include "tests/support/bench_application.h"
#include "tests/support/imported_volume.h"
#include "tests/support/phantom_data.h"
#include "tests/support/render_requests.h"
#include "tests/support/sample_implant.h"
#include "tools/phantom/phantom.h"
#include "views/frames/slice_frames.h"
#include "views/frames/volume_frame.h"
#include "views/render_widget.h"
#include "volume/cast_volume_mapper.h"
#include "widgets/arch/occlusion_spline_widget.h"
#include "widgets/image/image_plane_widget.h"
#include "widgets/image/image_viewer.h"
#include "widgets/image/kept_plane_actor.h"
#include "widgets/objects/box_widget.h"
#include "widgets/objects/mesh_display.h"
#include "widgets/objects/widget_set.h"
#include "widgets/viewport.h"

namespace {

using enum oxaGuiCommand;
using bench::OnScreen;

/// The phantom's CT (1 mm voxels, 121 x 115 x 93) in the main window of 1600 x 1000 pixels.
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
  CTarveluneView& axial() { return window.viewGrid().axialView(); }
  QWidget& widget() { return *volume().getRenderWidget(); }
  QPoint middle() { return {widget().width() / 2, widget().height() / 2}; }
  /// The window's four views.
  std::vector<CTarveluneView*> views() {
    const ViewGrid& grid = window.viewGrid();
    return {&grid.volumeView(), &grid.axialView(), &grid.coronalView(), &grid.sagittalView()};
  }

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

  /// A step of the wheel over the middle of `view` (the 3-D view unless named), with the window
  /// system's time stamp where one is given.
  void wheel(bool forward, ulong stamp = 0, CTarveluneView* view = nullptr) {
    QWidget& over = view ? *view->getRenderWidget() : widget();
    std::unique_ptr<QWheelEvent> event = wheelEvent(over, forward, stamp);
    QCoreApplication::sendEvent(&over, event.get());
  }
  /// The same step left for the event loop to take, as the window system's queue holds it.
  void postWheel(bool forward, CTarveluneView* view = nullptr) {
    QWidget& over = view ? *view->getRenderWidget() : widget();
    QCoreApplication::postEvent(&over, wheelEvent(over, forward, 0).release());
  }
  static std::unique_ptr<QWheelEvent> wheelEvent(QWidget& over, bool forward, ulong stamp) {
    const QPoint at(over.width() / 2, over.height() / 2);
    auto event = std::make_unique<QWheelEvent>(at, over.mapToGlobal(at), QPoint(),
                                               QPoint(0, forward ? 120 : -120), Qt::NoButton,
                                               Qt::NoModifier, Qt::NoScrollPhase, false);
    event->setTimestamp(stamp);
    return event;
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

/// Counts the casts of a 3-D view's window in full and in draft, the window's rate at the start
/// of a render telling which, and keeps the longest, and the longest draft. With `pieces`, a cast
/// in full that goes in pieces, whose renders `full` counts each, is also counted once, as a whole
/// cast is, in `whole`.
class CastCounter {
 public:
  explicit CastCounter(vtkRenderWindow& window, const VolumeCasts* pieces = nullptr)
      : m_window(window), m_pieces(pieces) {
    m_clock.start();
    m_observer->SetClientData(this);
    m_observer->SetCallback([](vtkObject*, unsigned long event, void* data, void*) {
      static_cast<CastCounter*>(data)->observe(event);
    });
    for (const unsigned long event : {vtkCommand::StartEvent, vtkCommand::EndEvent})
      m_tags.push_back(m_window.AddObserver(event, m_observer));
  }
  ~CastCounter() {
    for (const unsigned long tag : m_tags) m_window.RemoveObserver(tag);
  }
  CastCounter(const CastCounter&) = delete;
  CastCounter& operator=(const CastCounter&) = delete;

  void restart() {
    full = drafts = whole = slowFull = 0, longest = longestDraft = 0, m_lastWasPiece = false;
  }

  int full = 0, drafts = 0, whole = 0;
  /// Renders in full, or pieces, that took longer than a cast from which the queue drafts.
  int slowFull = 0;
  double longest = 0, longestDraft = 0;

 private:
  void observe(unsigned long event) {
    const double now = double(m_clock.nsecsElapsed()) / 1e6;
    if (event == vtkCommand::StartEvent) {
      m_began = now;
      m_draft = m_window.GetDesiredUpdateRate() > m_window.GetInteractor()->GetStillUpdateRate();
      return;
    }
    longest = std::max(longest, now - m_began);
    ++(m_draft ? drafts : full);
    if (m_draft) longestDraft = std::max(longestDraft, now - m_began);
    slowFull += !m_draft && now - m_began > RefreshQueue::kSlowCastMs;
    // A piece's render ends while the casts still hold the row it began at, the last piece's too.
    const bool piece = !m_draft && m_pieces && m_pieces->castingInPieces();
    if (!m_draft && !(piece && m_lastWasPiece)) ++whole;
    m_lastWasPiece = piece;
  }

  vtkRenderWindow& m_window;
  const VolumeCasts* m_pieces;
  QElapsedTimer m_clock;
  vtkNew<vtkCallbackCommand> m_observer;
  std::vector<unsigned long> m_tags;
  double m_began = 0;
  bool m_draft = false, m_lastWasPiece = false;
};

void reportRenders(benchmark::State& state, const PlanningWindow& planning) {
  state.counters["renders"] =
      benchmark::Counter(planning.renders, benchmark::Counter::kAvgIterations);
}

/// The renders of the 3-D view counted by what they cast: drafts (`draftCasts`), and casts in full
/// (`wholeCasts`), one that goes in pieces counted once, where `renders` counts each piece.
void reportCasts(benchmark::State& state, const CastCounter& casts) {
  using benchmark::Counter;
  state.counters["draftCasts"] = Counter(casts.drafts, Counter::kAvgIterations);
  state.counters["wholeCasts"] = Counter(casts.whole, Counter::kAvgIterations);
}

/// The window settles, its pictures reach the screen, and where their time went is added to
/// `breakdown`. False, with the benchmark stopped, if they never did.
bool settleOnScreen(benchmark::State& state, PlanningWindow& planning, OnScreen& screen,
                    OnScreen::Breakdown& breakdown) {
  planning.settle();
  if (!screen.show()) {
    state.SkipWithError("the window did not put the last pictures on the screen");
    return false;
  }
  breakdown.add(screen);
  return true;
}

/// Waits until the wheel has rested, so that the next burst does not go on the one before, and
/// gives the way it turns: the other way than `forward`.
bool restTheWheel(bool forward) {
  QTest::qWait(RefreshQueue::kWheelPauseMs + 1);
  return !forward;
}

/// Times bursts of `steps` wheel steps, each on its own turn of the event loop as a user's wheel
/// sends them, until all is drawn and on the screen. Each burst begins after the wheel has
/// rested, or it would go on the one before, and turns the other way.
void timeWheelBursts(benchmark::State& state, PlanningWindow& planning, OnScreen& screen,
                     OnScreen::Breakdown& breakdown, int steps,
                     const std::function<void(bool forward)>& step) {
  bool forward = false;
  for (auto _ : state) {
    state.PauseTiming();
    forward = restTheWheel(forward);
    state.ResumeTiming();
    for (int each = 0; each < steps; ++each) {
      screen.mark();
      step(forward);
      test::turnWithoutWaiting();
    }
    if (!settleOnScreen(state, planning, screen, breakdown)) break;
  }
}

/// Times bursts of `steps` wheel steps that all wait in the event loop's queue when it next turns,
/// as a quick turn of the wheel leaves them behind a render, from when the loop takes them until
/// all is drawn and on the screen. Each burst begins after the wheel has rested, or it would go on
/// the one before, and turns the other way.
void timeQueuedBursts(benchmark::State& state, PlanningWindow& planning, OnScreen& screen,
                      OnScreen::Breakdown& breakdown, int steps,
                      const std::function<void(bool forward)>& post) {
  bool forward = false;
  for (auto _ : state) {
    state.PauseTiming();
    forward = restTheWheel(forward);
    for (int each = 0; each < steps; ++each) post(forward);
    state.ResumeTiming();
    screen.mark();
    if (!settleOnScreen(state, planning, screen, breakdown)) break;
  }
}

// Ten wheel steps over the 3-D view. The counters break the last step's time down: its wait for
// the cast (`frameWait`: a turn's first render waits a frame for the turn's other steps), the cast,
// the other views' renders, and the window's putting them together.
void WheelBurst(benchmark::State& state) {
  test::startQt();
  PlanningWindow planning;
  OnScreen screen(planning.views(), planning.volume());
  OnScreen::Breakdown breakdown;
  timeWheelBursts(state, planning, screen, breakdown, 10,
                  [&](bool forward) { planning.wheel(forward); });
  reportRenders(state, planning);
  breakdown.report(state, "frameWait", "cast");
}
BENCHMARK(WheelBurst)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

/// Calls `input(each)` on the window's thread for each of `first` to `last`, `each * apartMs` after
/// the start, as a user's hand sends input: a thread of its own posts each call at its time, so
/// that the input that comes while a render holds the event loop waits for it. Returns once the
/// loop has taken them all.
void postInTime(int first, int last, int apartMs, const std::function<void(int each)>& input) {
  std::atomic<int> taken = 0;
  std::thread user([&] {
    const auto start = std::chrono::steady_clock::now();
    for (int each = first; each <= last; ++each) {
      std::this_thread::sleep_until(start + std::chrono::milliseconds(each * apartMs));
      QMetaObject::invokeMethod(
          qApp,
          [&, each] {
            input(each);
            ++taken;
          },
          Qt::QueuedConnection);
    }
  });
  while (taken <= last - first) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  user.join();
}

/// `steps` wheel steps `apartMs` apart, as a turn of the wheel sends them: a thread of its own
/// posts each step at its time, so that the steps that come while a render holds the event loop
/// wait for it, with their own time stamps, as the window system keeps them. Each turn begins
/// after the wheel has rested and the 3-D view is drawn in full, and turns the other way; the time
/// runs from its first step until the queue has delivered all and its last pictures are on the
/// screen. Where a cast in full is slow, the 3-D view's last picture is then a draft: its cast in
/// full, once the input has rested, comes after that and is not timed. Reports `afterLast`, how
/// long after the last step that was, `lastTakenLate`, how late the loop took the last step (a
/// render held it), and `longestWait`, the latest it took any step; the breakdown runs from when
/// the last step was taken until the last pictures of the views timed were on the screen.
void timeSpacedTurns(benchmark::State& state, PlanningWindow& planning, OnScreen& screen,
                     OnScreen::Breakdown& breakdown, int apartMs,
                     const std::function<void(bool forward, ulong stamp)>& step, int steps = 10) {
  const int kSteps = steps;
  bool forward = false;
  double afterLast = 0, lastTakenLate = 0, longestWait = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The 3-D view shown in draft is drawn in full once the turn before has rested.
    while (planning.doc.ui().showsDraft()) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    planning.settle();
    forward = restTheWheel(forward);
    state.ResumeTiming();
    // The time stamps are a millisecond after their steps' times by the screen's clock.
    const qint64 begun = screen.clock().elapsed();
    const double lastStep = double(begun + (kSteps - 1) * apartMs);
    double lastTaken = 0;
    postInTime(0, kSteps - 1, apartMs, [&](int each) {
      screen.mark();
      lastTaken = screen.now();
      longestWait = std::max(longestWait, lastTaken - double(begun + each * apartMs));
      step(forward, ulong(1 + begun + each * apartMs));
    });
    if (!settleOnScreen(state, planning, screen, breakdown)) break;
    afterLast += screen.swapped - lastStep;
    lastTakenLate += lastTaken - lastStep;
  }
  using benchmark::Counter;
  state.counters["afterLast"] = Counter(afterLast, Counter::kAvgIterations);
  state.counters["lastTakenLate"] = Counter(lastTakenLate, Counter::kAvgIterations);
  state.counters["longestWait"] = longestWait;
}

// Ten wheel steps 50 ms apart over the maximised 3-D view, broken down as WheelBurst.
void SpacedWheelBurst(benchmark::State& state) {
  test::startQt();
  PlanningWindow planning;
  planning.maximiseVolumeView();
  OnScreen screen(planning.views(), planning.volume());
  OnScreen::Breakdown breakdown;
  CastCounter casts(*planning.volume().getRenderWindow(), &planning.doc.sliceViews().volumeCasts());
  timeSpacedTurns(state, planning, screen, breakdown, 50,
                  [&](bool forward, ulong stamp) { planning.wheel(forward, stamp); });
  reportRenders(state, planning);
  reportCasts(state, casts);
  breakdown.report(state, "castWait", "cast");
}
BENCHMARK(SpacedWheelBurst)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// A turn of 30 moves, the event loop running in full between them, then the release, until the
// picture after it is on the screen. The breakdown runs from the release.
void Rotate(benchmark::State& state) {
  test::startQt();
  PlanningWindow planning;
  OnScreen screen(planning.views(), planning.volume());
  OnScreen::Breakdown breakdown;
  const QPoint from = planning.middle();
  int direction = 1;
  for (auto _ : state) {
    direction = -direction;
    planning.send(planning.mouse(QEvent::MouseButtonPress, from));
    for (int step = 1; step <= 30; ++step) {
      planning.send(planning.mouse(QEvent::MouseMove, from + QPoint(direction * 4 * step, 0)));
      QCoreApplication::processEvents();
    }
    screen.mark();
    planning.send(planning.mouse(QEvent::MouseButtonRelease, from + QPoint(direction * 120, 0)));
    if (!settleOnScreen(state, planning, screen, breakdown)) break;
  }
  reportRenders(state, planning);
  breakdown.report(state, "castWait", "cast");
}
BENCHMARK(Rotate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Maximising the 3-D view and restoring it, each until its picture is on the screen. The
// breakdown gives both ways together, each from its command.
void MaximiseAndRestore(benchmark::State& state) {
  test::startQt();
  PlanningWindow planning;
  OnScreen screen(planning.views(), planning.volume());
  OnScreen::Breakdown breakdown;
  CastCounter casts(*planning.volume().getRenderWindow(), &planning.doc.sliceViews().volumeCasts());
  for (auto _ : state) {
    screen.mark();
    planning.doc.executeCommand(MaximizeVolumeView, kCommandOn);
    if (!settleOnScreen(state, planning, screen, breakdown)) break;
    screen.mark();
    planning.doc.executeCommand(MaximizeVolumeView, kCommandOff);
    if (!settleOnScreen(state, planning, screen, breakdown)) break;
  }
  reportRenders(state, planning);
  reportCasts(state, casts);
  breakdown.report(state, "castWait", "cast");
}
BENCHMARK(MaximiseAndRestore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// A drag of the arch's middle handle in the axial view: 30 moves, the event loop running in full
// between them, until the last is drawn and on the screen, broken down from the last move. The
// release, which lays the panorama anew, is not timed. The counters give the renders of the
// axial view during the moves beside those of the 3-D view.
void ArchHandleDrag(benchmark::State& state) {
  test::startQt();
  PlanningWindow planning;
  planning.doc.runGuiCommand(Occlusion, kCommandOn);
  CTarveluneView& axial = planning.axial();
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
  OnScreen screen(planning.views(), axial);
  OnScreen::Breakdown breakdown;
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
      screen.mark();
      send(QEvent::MouseMove, from + QPoint(0, direction * step));
      QCoreApplication::processEvents();
    }
    test::awaitDelivery(planning.doc.ui());
    if (!screen.show()) {
      state.SkipWithError("the window did not put the last pictures on the screen");
      break;
    }
    breakdown.add(screen);
    movesDrawn += axialRenders.count - before;
    state.PauseTiming();
    send(QEvent::MouseButtonRelease, from + QPoint(0, direction * 30));
    planning.settle();
    state.ResumeTiming();
  }
  reportRenders(state, planning);
  state.counters["axial renders"] =
      benchmark::Counter(movesDrawn, benchmark::Counter::kAvgIterations);
  breakdown.report(state, "axialWait", "axialRender");
}
BENCHMARK(ArchHandleDrag)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// A drag of a nerve marker in the axial view as a user's hand makes it: 60 moves 33 ms apart (two
// seconds), each posted by a thread of its own at its time so that moves that come while a render
// holds the event loop wait for it, then the release, timed from the press until the release's
// pictures are on the screen. The counters give the renders of the 3-D view during the drag
// (`drag3D`), of the axial view during it (`axial renders`), and `afterRelease`, how long after
// the release the last pictures were on the screen; the breakdown runs from the release.
void NerveMarkerDrag(benchmark::State& state) {
  test::startQt();
  PlanningWindow planning;
  oxaNerve& nerve = *planning.doc.nerves().getNerve(0);
  for (const Point3d& p : {Point3d(-10, -10, -20), Point3d(0, 0, -20), Point3d(10, 10, -20)})
    nerve.addMarkerPoint(p, true, false);
  planning.doc.display().setNerveShown(true, 0);
  planning.doc.nerves().refreshNerveWidgets();
  CTarveluneView& axial = planning.axial();
  planning.doc.sliceViews().moveSlicesThroughPoint(nerve.pointAt(1)->center(), ViewType::Coronal,
                                                   false);
  planning.doc.sliceViews().planesMoved();
  axial.centerOnPoint(nerve.pointAt(1)->center());
  planning.settle();
  QWidget& widget = *axial.getRenderWidget();
  const auto send = [&](QEvent::Type type, const QPoint& at) {
    QMouseEvent event(type, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
    QCoreApplication::sendEvent(&widget, &event);
  };
  const test::WindowRenders axialRenders{{axial.getRenderWindow()}};
  OnScreen screen(planning.views(), axial);
  OnScreen::Breakdown breakdown;
  constexpr int kMoves = 60, kApartMs = 33;
  int movesDrawn = 0, drag3D = 0;
  double afterRelease = 0;
  int direction = 1;
  planning.renders = 0;
  for (auto _ : state) {
    direction = -direction;
    const Point3d marker = worldToDisplay(*axial.getRenderer(), nerve.pointAt(1)->center());
    const QPoint from(static_cast<int>(marker.x()),
                      widget.height() - 1 - static_cast<int>(marker.y()));
    send(QEvent::MouseMove, from);
    planning.settle();
    const int axialBefore = axialRenders.count, before3D = planning.renders;
    send(QEvent::MouseButtonPress, from);
    double released = 0;
    postInTime(1, kMoves + 1, kApartMs, [&](int each) {
      const QPoint at = from + QPoint(0, direction * std::min(each, kMoves) / 2);
      if (each > kMoves) {
        drag3D += planning.renders - before3D;
        movesDrawn += axialRenders.count - axialBefore;
        screen.mark();
        released = screen.now();
        send(QEvent::MouseButtonRelease, at);
      } else {
        send(QEvent::MouseMove, at);
      }
    });
    if (!settleOnScreen(state, planning, screen, breakdown)) break;
    afterRelease += screen.swapped - released;
  }
  using benchmark::Counter;
  reportRenders(state, planning);
  state.counters["drag3D"] = Counter(drag3D, Counter::kAvgIterations);
  state.counters["axial renders"] = Counter(movesDrawn, Counter::kAvgIterations);
  state.counters["afterRelease"] = Counter(afterRelease, Counter::kAvgIterations);
  breakdown.report(state, "castWait", "axialRender");
}
BENCHMARK(NerveMarkerDrag)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

/// The sample catalogue's implant placed 5 mm below the phantom's first implant site, chosen, with
/// the slices through it and the axial view centred on it.
struct ImplantInWindow {
  explicit ImplantInWindow(PlanningWindow& planning) : planning(planning) {
    CTarveluneDoc& doc = planning.doc;
    catalogue = buildRepositories({}, planning.prompts, sampleCataloguePath());
    environment.catalogue = &catalogue;
    environment.prompts = &planning.prompts;
    doc.session().setMode(kEditingMode, false, false);
    doc.workflow().setGuiCommand(Implants);
    const phantom::ImplantSite& site = phantom::truth().implantSites.front();
    const Point3d crest(site.crest[0], site.crest[1], site.crest[2]);
    const Point3d at = crest - 5.0 * Point3d(site.axis[0], site.axis[1], site.axis[2]);
    implant = doc.implants().insertImplantFromDescription(
        site.fdi / 10, site.fdi % 10, kSampleImplant, ImplantPlanner::Standing::ByCaller, &at);
    if (!implant) return;
    doc.selection().activateObject(&implant->mesh, false, true);
    doc.sliceViews().moveSlicesThroughPoint(at, ViewType::Coronal, false);
    doc.sliceViews().planesMoved();
    planning.axial().centerOnPoint(at);
    planning.settle();
  }

  /// The implant's box in the axial view, where the user takes it.
  oxaBoxWidget* axialBox() const {
    return implant ? MeshDisplay::of(&implant->mesh)->widgets().findBoxWidget(ViewType::Axial)
                   : nullptr;
  }

  PlanningWindow& planning;
  Catalogue catalogue;
  ScopedImplantEnvironment environment;
  oxaImplant* implant = nullptr;
};

// An implant held in the axial view and moved a pixel at a time, each move timed from when the
// loop takes it until all that it drew is on the screen. The counters give the renders of each
// view a move (`axial`, `coronal`, `sagittal`, `volume`).
void ImplantDragMove(benchmark::State& state) {
  test::startQt();
  PlanningWindow planning;
  ImplantInWindow held(planning);
  oxaBoxWidget* box = held.axialBox();
  if (!held.implant) return state.SkipWithError("no implant made");
  if (!box) return state.SkipWithError("no implant in the axial view");
  CTarveluneView& axial = planning.axial();
  QWidget& widget = *axial.getRenderWidget();
  // Within the implant's body, off the slices' lines through its middle.
  const Point3d within = worldToDisplay(*axial.getRenderer(), box->getCenter() + Point3d(1, 1, 0));
  const QPoint from(qRound(within.x()), widget.height() - 1 - qRound(within.y()));
  const auto send = [&](QEvent::Type type, const QPoint& at) {
    QMouseEvent event(type, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
    QCoreApplication::sendEvent(&widget, &event);
  };
  send(QEvent::MouseMove, from);
  planning.settle();
  send(QEvent::MouseButtonPress, from);
  planning.settle();
  if (!box->isDragging()) return state.SkipWithError("the implant was not taken");
  const ViewGrid& grid = planning.window.viewGrid();
  const std::array<CTarveluneView*, 4> views{&grid.axialView(), &grid.coronalView(),
                                             &grid.sagittalView(), &grid.volumeView()};
  std::vector<std::unique_ptr<test::WindowRenders>> renders;
  for (CTarveluneView* view : views) {
    renders.push_back(std::make_unique<test::WindowRenders>(std::vector{view->getRenderWindow()}));
  }
  OnScreen screen(planning.views(), axial);
  OnScreen::Breakdown breakdown;
  int step = 0;
  for (auto _ : state) {
    ++step;
    screen.mark();
    send(QEvent::MouseMove, from + QPoint(step % 2 ? 1 : 0, 0));
    if (!settleOnScreen(state, planning, screen, breakdown)) break;
  }
  send(QEvent::MouseButtonRelease, from);
  using benchmark::Counter;
  const char* names[] = {"axial", "coronal", "sagittal", "volume"};
  for (std::size_t i = 0; i < views.size(); ++i)
    state.counters[names[i]] = Counter(renders[i]->count, Counter::kAvgIterations);
  breakdown.report(state, "renderWait", "axialRender");
}
BENCHMARK(ImplantDragMove)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

// A turn of the maximised 3-D view as a user's hand makes it: 60 moves 33 ms apart, each posted by
// a thread at its time so that the moves that come during a cast wait for it, then the release,
// timed until the loop has taken the release. The counters give the casts during the turn in full
// (`fullCasts`) and in draft (`draftCasts`), the longest of them, which is how long the window held
// the input at the most (`longestCast`), and the casts after the release, of them the drafts: the
// release ends the input, so one cast in full and no draft is the aim. Each piece of a cast in
// full that goes in pieces counts as a cast there; `wholeCastsAfterRelease` counts it once.
void TurnWhileCasting(benchmark::State& state) {
  test::startQt();
  PlanningWindow planning;
  planning.maximiseVolumeView();
  CastCounter casts(*planning.volume().getRenderWindow(), &planning.doc.sliceViews().volumeCasts());
  constexpr int kMoves = 60, kApartMs = 33;
  const QPoint from = planning.middle();
  int direction = 1, full = 0, drafts = 0, afterRelease = 0, draftsAfterRelease = 0,
      wholeAfterRelease = 0;
  double longest = 0;
  for (auto _ : state) {
    direction = -direction;
    planning.send(planning.mouse(QEvent::MouseButtonPress, from));
    casts.restart();
    postInTime(1, kMoves + 1, kApartMs, [&](int each) {
      const QPoint at = from + QPoint(direction * 3 * std::min(each, kMoves), 0);
      if (each > kMoves) {
        full += casts.full;
        drafts += casts.drafts;
        longest = std::max(longest, casts.longest);
        casts.restart();
        planning.send(planning.mouse(QEvent::MouseButtonRelease, at));
      } else {
        planning.send(planning.mouse(QEvent::MouseMove, at));
      }
    });
    state.PauseTiming();
    // Until the picture in full after the release is drawn: a draft still shown then is drawn in
    // full once the input has rested, which a loaded machine may take past the wait.
    QTest::qWait(RefreshQueue::kWheelPauseMs + 50);
    while (planning.doc.ui().showsDraft()) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    planning.settle();
    afterRelease += casts.full + casts.drafts;
    draftsAfterRelease += casts.drafts;
    wholeAfterRelease += casts.whole;
    state.ResumeTiming();
  }
  using benchmark::Counter;
  state.counters["fullCasts"] = Counter(full, Counter::kAvgIterations);
  state.counters["draftCasts"] = Counter(drafts, Counter::kAvgIterations);
  state.counters["longestCast"] = longest;
  state.counters["castsAfterRelease"] = Counter(afterRelease, Counter::kAvgIterations);
  state.counters["draftsAfterRelease"] = Counter(draftsAfterRelease, Counter::kAvgIterations);
  state.counters["wholeCastsAfterRelease"] = Counter(wholeAfterRelease, Counter::kAvgIterations);
}
BENCHMARK(TurnWhileCasting)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A turn of the wheel over the maximised 3-D view, 30 steps `apart` ms apart, broken down as
// SpacedWheelBurst, with the casts of the 3-D view in full (`fullCasts`) and in draft
// (`draftCasts`) counted from the first step until the 3-D view is drawn in full after the last
// turn, and the longest of them. At 33 ms the steps come faster than a cast; at 150 ms each is
// drawn, in draft while the turn goes on.
void WheelWhileCasting(benchmark::State& state) {
  test::startQt();
  PlanningWindow planning;
  planning.maximiseVolumeView();
  OnScreen screen(planning.views(), planning.volume());
  OnScreen::Breakdown breakdown;
  CastCounter casts(*planning.volume().getRenderWindow());
  // A cast in full before the first turn, as after the opening of a case.
  planning.volume().renderView(true);
  planning.settle();
  casts.restart();
  timeSpacedTurns(
      state, planning, screen, breakdown, static_cast<int>(state.range(0)),
      [&](bool forward, ulong stamp) { planning.wheel(forward, stamp); }, 30);
  // The last turn's cast in full, once it has rested.
  while (planning.doc.ui().showsDraft()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  planning.settle();
  using benchmark::Counter;
  state.counters["fullCasts"] = Counter(casts.full, Counter::kAvgIterations);
  state.counters["draftCasts"] = Counter(casts.drafts, Counter::kAvgIterations);
  state.counters["longestCast"] = casts.longest;
  breakdown.report(state, "castWait", "cast");
}
BENCHMARK(WheelWhileCasting)
    ->Arg(33)
    ->Arg(150)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// Turns of four steps 50 ms apart over the maximised 3-D view, each turn after the one before
// paused, its first step `range(0)` ms after that pause: `longestWait` is the latest that the loop
// took a turn's first step, `meanWait` their mean.
void WheelOnAfterPause(benchmark::State& state) {
  test::startQt();
  PlanningWindow planning;
  planning.maximiseVolumeView();
  OnScreen screen(planning.views(), planning.volume());
  CastCounter casts(*planning.volume().getRenderWindow());
  planning.volume().renderView(true);
  planning.settle();
  casts.restart();
  constexpr int kTurns = 6, kSteps = 4, kApart = 50;
  const int turnMs = (kSteps - 1) * kApart + RefreshQueue::kWheelPauseMs + int(state.range(0));
  double longest = 0, total = 0;
  int firsts = 0;
  for (auto _ : state) {
    while (planning.doc.ui().showsDraft()) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    planning.settle();
    QTest::qWait(1100);
    const qint64 begun = screen.clock().elapsed();
    std::atomic<int> taken = 0;
    constexpr int kAll = kTurns * kSteps;
    std::thread user([&] {
      const auto start = std::chrono::steady_clock::now();
      for (int each = 0; each < kAll; ++each) {
        const int turn = each / kSteps, step = each % kSteps;
        const int at = turn * turnMs + step * kApart;
        std::this_thread::sleep_until(start + std::chrono::milliseconds(at));
        QMetaObject::invokeMethod(
            qApp,
            [&, at, turn, step] {
              const double wait = double(screen.clock().elapsed() - (begun + at));
              if (step == 0 && turn > 0) {
                longest = std::max(longest, wait);
                total += wait;
                ++firsts;
              }
              planning.wheel(turn % 2 == 0, ulong(1 + begun + at));
              ++taken;
            },
            Qt::QueuedConnection);
      }
    });
    while (taken < kAll) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    user.join();
  }
  state.counters["longestWait"] = longest;
  state.counters["meanWait"] = firsts ? total / firsts : 0;
  state.counters["fullCasts"] = benchmark::Counter(casts.full, benchmark::Counter::kAvgIterations);
  state.counters["draftCasts"] =
      benchmark::Counter(casts.drafts, benchmark::Counter::kAvgIterations);
  state.counters["longestCast"] = casts.longest;
}
BENCHMARK(WheelOnAfterPause)
    ->Arg(20)
    ->Arg(60)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// One render of the maximised 3-D view, to set the figures above beside, until it is on the
// screen: the cast and the composition apart.
void RenderMaximised(benchmark::State& state) {
  test::startQt();
  PlanningWindow planning;
  planning.maximiseVolumeView();
  OnScreen screen(planning.views(), planning.volume());
  OnScreen::Breakdown breakdown;
  for (auto _ : state) {
    screen.mark();
    planning.volume().renderView(true);
    if (!screen.show()) {
      state.SkipWithError("the window did not put the picture on the screen");
      break;
    }
    breakdown.add(screen);
  }
  reportRenders(state, planning);
  breakdown.report(state, "castWait", "cast");
}
BENCHMARK(RenderMaximised)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The 3-D view zoomed by `zoom` into the CT, in a window of 1920 x 1080 whose 3-D view has its
// place in the grid, turned a little with no input and drawn by the queue until it rests, timed
// until then. `longestCast` is how long one render held the window at the most, `casts` how many
// renders it took, `castAtOnce` how long the view takes to render whole, `draftAtOnce` its draft as
// the queue casts one while input goes on, each the least of `kTimedTurns` taken in turns,
// `draftShare` the draft's share of the cast at once and
// `draftDistance` the draft's rays' distance in pixels, `width` and `height` the view's in pixels.
// Through a mesh, a translucent ball about the focal point makes the view peel its layers.
constexpr int kTimedTurns = 3;
void castZoomedIn(benchmark::State& state, bool throughAMesh) {
  test::startQt();
  PlanningWindow planning;
  planning.window.resize(1920, 1080);
  planning.settle();
  CTarveluneView& volume = planning.volume();
  vtkRenderer& renderer = *volume.getRenderer();
  vtkCamera& camera = *renderer.GetActiveCamera();
  vtkNew<vtkSphereSource> ball;
  vtkNew<vtkPolyDataMapper> ballMapper;
  vtkNew<vtkActor> mesh;
  if (throughAMesh) {
    const double* bounds = renderer.GetVolumes()->GetLastProp()->GetBounds();
    ball->SetRadius((bounds[1] - bounds[0]) / 4);
    ball->SetThetaResolution(48);
    ball->SetPhiResolution(48);
    ballMapper->SetInputConnection(ball->GetOutputPort());
    mesh->SetMapper(ballMapper);
    mesh->GetProperty()->SetOpacity(0.4);
    mesh->SetPosition(camera.GetFocalPoint());
    renderer.AddActor(mesh);
  }
  camera.Zoom(double(state.range(0)));
  vtkRenderWindow& window = *volume.getRenderWindow();
  CastCounter casts(window);
  volume.renderView(true);
  if (throughAMesh && !renderer.GetLastRenderingUsedDepthPeeling()) {
    state.SkipWithError("the view did not peel the mesh");
    return;
  }
  // A cast before, which tells the queue what one costs, its shaders built.
  volume.renderView(true);
  planning.doc.ui().request(Refresh::Render3D);
  planning.settle();
  double longest = 0;
  int count = 0;
  for (auto _ : state) {
    casts.restart();
    camera.Azimuth(2);
    planning.doc.ui().request(Refresh::Render3D);
    planning.settle();
    longest = std::max(longest, casts.longest);
    count += casts.full + casts.drafts;
  }
  // Then a draft at once, its rays as far apart as the queue's while the input goes on, the part
  // that every render repeats and the coarse rays' cost over the rays in full a tenth of the cast;
  // in turns with a cast at once, the least of each, so that a render that the machine held up
  // counts for neither.
  const float draftDistance = planning.doc.sliceViews().volumeCasts().draftImageSampleDistance();
  auto* mapper = CastVolumeMapper::SafeDownCast(
      vtkVolume::SafeDownCast(renderer.GetVolumes()->GetLastProp())->GetMapper());
  const auto timed = [&](bool draft) {
    const double rate = window.GetDesiredUpdateRate();
    if (draft) window.SetDesiredUpdateRate(window.GetInteractor()->GetDesiredUpdateRate());
    mapper->setDraft(draft, draft ? draftDistance : 1.0f);
    casts.restart();
    volume.renderView(true);
    mapper->setDraft(false);
    window.SetDesiredUpdateRate(rate);
    return casts.longest;
  };
  double atOnce = std::numeric_limits<double>::max(), draftAtOnce = atOnce;
  for (int turn = 0; turn < kTimedTurns; ++turn) {
    atOnce = std::min(atOnce, timed(false));
    draftAtOnce = std::min(draftAtOnce, timed(true));
  }
  state.counters["longestCast"] = longest;
  state.counters["castAtOnce"] = atOnce;
  state.counters["draftAtOnce"] = draftAtOnce;
  state.counters["draftShare"] = draftAtOnce / atOnce;
  state.counters["draftDistance"] = draftDistance;
  state.counters["casts"] = benchmark::Counter(count, benchmark::Counter::kAvgIterations);
  state.counters["width"] = window.GetSize()[0];
  state.counters["height"] = window.GetSize()[1];
}
void CastZoomedIn(benchmark::State& state) { castZoomedIn(state, false); }
void CastZoomedInThroughAMesh(benchmark::State& state) { castZoomedIn(state, true); }
BENCHMARK(CastZoomedIn)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK(CastZoomedInThroughAMesh)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

// Random use of the maximised 3-D view: 200 events that reached the window while a render held it
// up, all waiting at once, and the time until the window is at rest again with its last picture on
// the screen. The breakdown runs from when the loop took the last of the events.
void RandomUseBacklog(benchmark::State& state) {
  test::startQt();
  PlanningWindow planning;
  planning.maximiseVolumeView();
  OnScreen screen(planning.views(), planning.volume());
  OnScreen::Breakdown breakdown;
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
    // Posted after the events, so taken after them.
    QMetaObject::invokeMethod(
        qApp, [&] { screen.mark(); }, Qt::QueuedConnection);
    if (!settleOnScreen(state, planning, screen, breakdown)) break;
  }
  reportRenders(state, planning);
  breakdown.report(state, "castWait", "cast");
}
BENCHMARK(RandomUseBacklog)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

/// The axial view with the wheel stepping through its slices, as "useSurfWheelStyle" has it do,
/// and the renders of the three slice views counted and timed until they are on the screen.
struct SliceScrolling {
  explicit SliceScrolling(PlanningWindow& planning)
      : planning(planning),
        axial(planning.axial()),
        screen(planning.doc.sliceViews().group().sliceViews(), axial) {
    planning.doc.account().settings.values["useSurfWheelStyle"] = "1";
    for (CTarveluneView* view : planning.doc.sliceViews().group().sliceViews()) {
      keptAtStart[view] = oxaKeptPlaneActor::SafeDownCast(
                              view->getImageViewer()->GetImagePlaneWidget()->GetTexturePlaneActor())
                              ->keptDraws();
    }
  }

  void step(bool forward, ulong stamp = 0) { planning.wheel(forward, stamp, &axial); }
  void post(bool forward) { planning.postWheel(forward, &axial); }

  void report(benchmark::State& state) const {
    reportRenders(state, planning);
    state.counters["slice renders"] =
        benchmark::Counter(screen.renders, benchmark::Counter::kAvgIterations);
    // How many of the slices were drawn from the pictures they kept.
    int kept = 0;
    for (CTarveluneView* view : planning.doc.sliceViews().group().sliceViews()) {
      const auto* slice = oxaKeptPlaneActor::SafeDownCast(
          view->getImageViewer()->GetImagePlaneWidget()->GetTexturePlaneActor());
      kept += slice->keptDraws() - keptAtStart.at(view);
    }
    state.counters["kept slices"] = benchmark::Counter(kept, benchmark::Counter::kAvgIterations);
  }

  PlanningWindow& planning;
  CTarveluneView& axial;
  OnScreen screen;
  OnScreen::Breakdown breakdown;
  std::map<CTarveluneView*, int> keptAtStart;
};

// Wheel steps through the axial slices, from when the loop takes them until all is drawn and on
// the screen: one step, and ten that wait for the loop together, as a quick turn of the wheel
// leaves them. Each burst begins after the wheel has rested. The counters break the time down:
// the wait for the first render (`frameWait`), the renders, and the window's putting them
// together; `slice renders` counts the renders of the three slice views.
void ScrollStepByWheel(benchmark::State& state, int steps) {
  test::startQt();
  PlanningWindow planning;
  SliceScrolling scrolling(planning);
  timeQueuedBursts(state, planning, scrolling.screen, scrolling.breakdown, steps,
                   [&](bool forward) { scrolling.post(forward); });
  scrolling.report(state);
  scrolling.breakdown.report(state, "frameWait", "axialRender");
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
// planes in the 3-D view. `axial renders` is how many slices the user saw go by. The breakdown
// runs until the last slices were on the screen: `axialWait` is how long the last step waited
// for the axial view's render to begin. With the planes shown, the 3-D view's cast at the pause
// comes after these, in `afterLast` only.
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
  timeSpacedTurns(state, planning, scrolling.screen, scrolling.breakdown, 30,
                  [&](bool forward, ulong stamp) { scrolling.step(forward, stamp); });
  scrolling.report(state);
  state.counters["axial renders"] =
      benchmark::Counter(axialRenders.count, benchmark::Counter::kAvgIterations);
  scrolling.breakdown.report(state, "axialWait", "axialRender");
}
BENCHMARK_CAPTURE(SpacedSliceBurst, planesHidden, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(SpacedSliceBurst, planesShown, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// The 3-D view of 945 x 491 in a window of 1920 x 1080, cast in full by the queue as the case
// shows it, then zoomed by `zoom` as the wheel zooms it, with no cast between: `estimateMs` is how
// long the view's estimate says that a cast in full takes now, `castAtOnce` how long one takes,
// the least of `kTimedTurns`, and `estimateShare` the one over the other; `countMs` is how long
// the estimate took to count its rays' samples. The queue drafts the view and casts it in pieces
// by that estimate.
void CastEstimateZoomedIn(benchmark::State& state) {
  test::startQt();
  PlanningWindow planning;
  planning.window.resize(1920, 1080);
  planning.settle();
  CTarveluneView& volume = planning.volume();
  vtkCamera& camera = *volume.getRenderer()->GetActiveCamera();
  CastCounter casts(*volume.getRenderWindow());
  // Its shaders built first, then the cast in full that tells the queue what one costs.
  volume.renderView(true);
  planning.doc.ui().request(Refresh::Render3D);
  planning.settle();
  const double scale = camera.GetParallelScale();
  const double zoom = double(state.range(0));
  double estimate = 0, atOnce = std::numeric_limits<double>::max(), countMs = 0;
  for (auto _ : state) {
    camera.SetParallelScale(scale / zoom);
    QElapsedTimer counting;
    counting.start();
    estimate = double(planning.doc.sliceViews().volumeCasts().fullCastEstimateMs(volume));
    countMs = double(counting.nsecsElapsed()) / 1e6;
    for (int turn = 0; turn < kTimedTurns; ++turn) {
      casts.restart();
      volume.renderView(true);
      atOnce = std::min(atOnce, casts.longest);
    }
    camera.SetParallelScale(scale);
  }
  state.counters["estimateMs"] = estimate;
  state.counters["castAtOnce"] = atOnce;
  state.counters["estimateShare"] = estimate / atOnce;
  state.counters["countMs"] = countMs;
}
BENCHMARK(CastEstimateZoomedIn)
    ->Arg(2)
    ->Arg(4)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The 3-D view zoomed by `zoom` into the CT, as CastZoomedIn zooms it, in a window of 1920 x 1080
// (`screen` 0) or 1366 x 768 (1), resized as a user resizes it: maximised and restored by the
// command, the window made smaller and larger again, and the splitter beside the view dragged, the
// button held: to the left by two fifths of the row, which leaves the view narrow and quick to
// cast, to the right by twice that, which widens it past where it was, and back, each 30 moves
// 33 ms apart posted at their time, so that the moves that come during a render wait for it. Each
// way is timed until the view rests in full. `longestCast` is how long one render held the window
// at the most, of each way `longestMaximise`, `longestWindow` and `longestDrag`;
// `draftsDuringDrag` counts the drafts that began while the button was held, and
// `slowFullDuringDrag` the renders in full then that took longer than the bound for a cast in
// full during input (`RefreshQueue::kSlowCastMs`, which the queue drafts from a tenth under), a
// piece each; `castAtOnce` is a cast of the view at its
// widest, timed at once after the drag that widened it, and `draftShare` the longest draft of
// that drag over it.
void ResizeZoomedIn(benchmark::State& state) {
  test::startQt();
  PlanningWindow planning;
  const QSize windowSize = state.range(0) == 0 ? QSize(1920, 1080) : QSize(1366, 768);
  planning.window.resize(windowSize);
  planning.settle();
  CTarveluneView& volume = planning.volume();
  volume.getRenderer()->GetActiveCamera()->Zoom(double(state.range(1)));
  vtkRenderWindow& window = *volume.getRenderWindow();
  const VolumeCasts& pieces = planning.doc.sliceViews().volumeCasts();
  CastCounter casts(window, &pieces);
  // Its shaders built, then a cast by the queue, which tells it what one costs.
  volume.renderView(true);
  planning.doc.ui().request(Refresh::Render3D);
  planning.settle();
  const auto rest = [&] {
    planning.settle();
    while (planning.doc.ui().showsDraft() || pieces.castingInPieces()) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      planning.settle();
    }
  };
  // The splitter between the 3-D view and the view beside it.
  QSplitter* row = nullptr;
  for (auto* splitter : planning.window.viewGrid().findChildren<QSplitter*>()) {
    if (splitter->orientation() == Qt::Horizontal && splitter->isAncestorOf(&planning.widget()))
      row = splitter;
  }
  if (!row || row->count() < 2) {
    state.SkipWithError("no splitter beside the 3-D view");
    return;
  }
  double longest = 0, longestMaximise = 0, longestWindow = 0, longestDrag = 0, atOnce = 0,
         draftShare = 0;
  int drafts = 0, slowFull = 0;
  const auto timed = [&](double& kept, const std::function<void()>& change) {
    casts.restart();
    change();
    rest();
    kept = std::max(kept, casts.longest);
    longest = std::max(longest, casts.longest);
  };
  const auto drag = [&](int by) {
    QSplitterHandle& handle = *row->handle(1);
    const QPoint from = handle.mapToGlobal(QPoint(handle.width() / 2, handle.height() / 2));
    const auto mouse = [&](QEvent::Type type, QPoint global) {
      QMouseEvent event(type, handle.mapFromGlobal(global), global, Qt::LeftButton,
                        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                        Qt::NoModifier);
      QCoreApplication::sendEvent(&handle, &event);
    };
    double longestDraft = 0;
    timed(longestDrag, [&] {
      mouse(QEvent::MouseButtonPress, from);
      constexpr int kMoves = 30, kApartMs = 33;
      postInTime(1, kMoves + 1, kApartMs, [&](int each) {
        const QPoint at = from + QPoint(by * std::min(each, kMoves) / kMoves, 0);
        if (each <= kMoves) return mouse(QEvent::MouseMove, at);
        drafts += casts.drafts;
        slowFull += casts.slowFull;
        longestDraft = casts.longestDraft;
        mouse(QEvent::MouseButtonRelease, at);
      });
    });
    if (by <= 0) return;
    // The view at its widest: a cast at once, to set the drafts beside.
    casts.restart();
    volume.renderView(true);
    atOnce = std::max(atOnce, casts.longest);
    draftShare = std::max(draftShare, longestDraft / casts.longest);
  };
  for (auto _ : state) {
    timed(longestMaximise, [&] { planning.doc.executeCommand(MaximizeVolumeView, kCommandOn); });
    timed(longestMaximise, [&] { planning.doc.executeCommand(MaximizeVolumeView, kCommandOff); });
    timed(longestWindow, [&] { planning.window.resize(windowSize * 2 / 3); });
    timed(longestWindow, [&] { planning.window.resize(windowSize); });
    const int reach = row->width() * 2 / 5;
    for (const int by : {-reach, 2 * reach, -reach}) drag(by);
  }
  using benchmark::Counter;
  state.counters["longestCast"] = longest;
  state.counters["longestMaximise"] = longestMaximise;
  state.counters["longestWindow"] = longestWindow;
  state.counters["longestDrag"] = longestDrag;
  state.counters["castAtOnce"] = atOnce;
  state.counters["draftShare"] = draftShare;
  state.counters["draftsDuringDrag"] = Counter(drafts, Counter::kAvgIterations);
  state.counters["slowFullDuringDrag"] = Counter(slowFull, Counter::kAvgIterations);
}
BENCHMARK(ResizeZoomedIn)
    ->ArgsProduct({{0, 1}, {1, 4, 16}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
