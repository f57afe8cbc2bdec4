// The waits of a user in the window over a CT of full size, 600 x 600 x 450 voxels of 0.2 mm,
// imported from its DICOM series into a window of 1920 x 1080: the fine fit of a scan, the fit
// that first looks for where the rows of teeth part, the rows read at the arch's approval, and a
// canal tracked from its second click. Each is timed from the user's action until the window has
// put the result on the screen and takes input again. Run it under a screen of that size.
#include <benchmark/benchmark.h>
#include <vtkImageData.h>
#include <vtkPolyData.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QProgressDialog>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "anatomy/nerves/nerve.h"
#include "bench/views/on_screen.h"
#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/poly_data.h"
#include "dialogs/dicom/dicom_dialog.h"
#include "dialogs/registration/fit_control_dialog.h"
#include "mainwindow/main_window.h"
#include "mainwindow/view_grid.h"
#include "planning/alignment/best_fit_thread.h"
#include "planning/alignment/scan_alignment.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/display/display_state.h"
#include "planning/import/volume_import.h"
#include "planning/objects/case_objects.h"
#include "planning/refresh_queue.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/workflow/step_approval.h"
#include "planning/workflow/workflow.h"
#include "support/prompts/user_prompts.h"
#include "tests/support/bench_application.h"
#include "tests/support/canal_trials.h"
#include "tests/support/fit_trials.h"
#include "tests/support/phantom_data.h"
#include "tests/support/render_requests.h"
#include "tests/support/test_files.h"
#include "tools/phantom/phantom.h"
#include "views/frames/slice_frames.h"
#include "views/frames/volume_frame.h"
#include "views/render_widget.h"
#include "volume/dicom/series_search.h"
#include "volume/volume_data.h"
#include "widgets/arch/bite_plane_widget.h"
#include "widgets/viewport.h"

namespace {

using enum oxaGuiCommand;

/// What the user would see, answered as a user who reads it: OK, or No to a question. Notes when
/// the first box came up, which is where a wait that ends in a message ends.
struct WatchedPrompts final : UserPrompts {
  PromptAnswer show(const Prompt& prompt) override {
    if (!firstShown) firstShown = clock->nsecsElapsed() / 1e6;
    texts << prompt.text;
    return {.button = prompt.buttons == QMessageBox::Ok ? QMessageBox::Ok : QMessageBox::No};
  }
  QStringList chooseFiles(const FileRequest&) override { return {}; }

  const QElapsedTimer* clock = nullptr;
  std::optional<double> firstShown;
  QStringList texts;
};

/// While a wait lasts, whether the window showed a sign of it: a progress dialog, which is also
/// where the user cancels, or a busy cursor. Where TARVELUNE_BENCH_SHOTS names a folder, the
/// screen as the user sees it a quarter of a second into the wait goes there as `name`.png.
class BusySigns {
 public:
  explicit BusySigns(const QString& name) {
    if (const char* folder = std::getenv("TARVELUNE_BENCH_SHOTS")) {
      QTimer::singleShot(250, &m_timer, [path = QString(folder) + '/' + name + ".png"] {
        QGuiApplication::primaryScreen()->grabWindow(0).save(path);
      });
    }
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      if (QApplication::overrideCursor()) busyCursor = true;
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QProgressDialog*>(widget); dialog && dialog->isVisible())
          progress = true;
      }
    });
    m_timer.start(20);
  }
  bool progress = false, busyCursor = false;

 private:
  QTimer m_timer;
};

/// A window of 1920 x 1080 on the screen with a CT that it imported from a DICOM series.
struct LargeCtWindow {
  explicit LargeCtWindow(const phantom::VolumeOptions& options) {
    window.setGeometry(0, 0, 1920, 1080);
    window.show();
    if (QTest::qWaitForWindowExposed(&window)) QCoreApplication::processEvents();
    const ViewGrid& grid = window.viewGrid();
    screen.emplace(std::vector<CTarveluneView*>{&grid.volumeView(), &grid.axialView(),
                                                &grid.coronalView(), &grid.sagittalView()},
                   grid.volumeView());
    prompts.clock = &screen->clock();
    const test::ScratchFolder folder;
    phantom::writeDicomSeries(phantom::makeVolume(options), folder.path());
    const auto found = findDicomSeries(folder.path());
    if (!found || found->series.empty()) return;
    ct = importVolumeFromDicomDialog(doc, {.folder = QString::fromStdString(folder.path()),
                                           .requestedSeriesId = found->series.front().uid});
    if (!ct) return;
    initViewsForNewVolume(doc, *ct);
    drawn();
  }

  /// Until the window has drawn what it was asked and put the views on the screen.
  void drawn() {
    test::awaitDelivery(doc.ui());
    while (!screen->show()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    QCoreApplication::processEvents();
  }

  /// Starts the clock at the user's action.
  void mark() {
    prompts.firstShown.reset();
    prompts.texts.clear();
    screen->mark();
    began = screen->now();
    rendersBefore = screen->renders;
  }
  /// Milliseconds since `mark`: until the first message, if one came, else until now.
  double untilShown() const { return prompts.firstShown.value_or(screen->now()) - began; }
  /// Times the wait, and with `drawn_ms` until the views show the result after any message; and
  /// where the renders of the views took the time meanwhile, the 3-D view's and the slices'.
  void timed(benchmark::State& state) {
    state.SetIterationTime(untilShown() / 1000);
    average(state, "drawn_ms", screen->now() - began);
    bench::OnScreen::Breakdown breakdown;
    breakdown.add(*screen);
    average(state, "volume_renders_ms", breakdown.lead);
    average(state, "slice_renders_ms", breakdown.others);
    average(state, "renders", screen->renders - rendersBefore);
  }

  static void average(benchmark::State& state, const std::string& name, double value) {
    benchmark::Counter& counter = state.counters[name];
    counter.value += value;
    counter.flags = benchmark::Counter::kAvgIterations;
  }

  // Before any widget.
  bool started = (test::startQt(), true);
  WatchedPrompts prompts;
  CTarveluneDoc doc{prompts};
  MainWindow window{doc, doc.sliceViews().group()};
  std::optional<bench::OnScreen> screen;
  oxaVolumeData* ct = nullptr;
  double began = 0;
  int rendersBefore = 0;
};

void countVoxels(benchmark::State& state, const LargeCtWindow& shown) {
  int size[3];
  shown.ct->getImageData()->GetDimensions(size);
  state.counters["ct_voxels_millions"] = size[0] * size[1] * size[2] / 1e6;
}

/// The lower scan of 100,000 triangles of the patient who bites, at `start`.
oxaPolyData* addScan(LargeCtWindow& shown, const CFlatMesh& mesh, const ON_Xform& start) {
  oxaPolyData* scan =
      shown.doc.objects().addPolyData(meshToPolyData(&mesh), getModelObjectName(kLowerJaw));
  shown.doc.executeCommand(PRCommon, 1);
  shown.doc.objects().setObjectTransform(scan, start, ViewType::Unassigned, true);
  shown.drawn();
  return scan;
}

/// The fine fit of the scan, as its button starts it, until the window shows where it ended.
/// False where it did not start.
bool timeFit(benchmark::State& state, LargeCtWindow& shown, oxaPolyData* scan,
             const QString& name) {
  const BusySigns signs(name);
  shown.mark();
  if (!shown.doc.alignment().fineFitSurface(scan)) {
    state.SkipWithError("the fit did not start");
    return false;
  }
  CBestFitThread& fit = *shown.doc.alignment().currentFit();
  // When the fit's thread ends, seen beside the window's loop, which may be drawing then.
  std::atomic<double> threadEnded = 0;
  std::thread watch([&] {
    while (!fit.workerFinished()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    threadEnded = shown.screen->now() - shown.began;
  });
  while (!fit.workerFinished() || fit.isRunning())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  watch.join();
  shown.drawn();
  shown.timed(state);
  // Where the fit's thread ended before the window's loop saw it, the wait for the window's
  // drawing.
  LargeCtWindow::average(state, "fit_thread_ms", threadEnded);
  state.counters["fit_ok"] = fit.fitOK();
  state.counters["passes"] = fit.passesRun();
  state.counters["passes_shown"] = fit.pacer().shownCount();
  state.counters["dialog_shown"] = fit.dialog().isVisible();
  fit.dialog().accept();
  // The fit goes with the deletion that the dialog's close posted.
  if (!QTest::qWaitFor([&] { return !shown.doc.alignment().currentFit(); }, 600'000)) {
    state.SkipWithError("the fit stayed after its dialog closed");
    return false;
  }
  return true;
}

/// The fine fits of `mesh` from `start`, each as `timeFit` times it, and the CT's size.
void timeFitsFrom(benchmark::State& state, LargeCtWindow& shown, const CFlatMesh& mesh,
                  const ON_Xform& start, const QString& name) {
  oxaPolyData* scan = addScan(shown, mesh, start);
  for (auto _ : state) {
    shown.doc.objects().setObjectTransform(scan, start, ViewType::Unassigned, true);
    shown.drawn();
    if (!timeFit(state, shown, scan, name)) break;
  }
  countVoxels(state, shown);
}

// As the fit bench of the registration: from 8 mm and 15 degrees (0), from the seeded start whose
// passes do not come to rest (1), and from 22 mm off (2). In the window the fit first looks for
// where the rows part about the scan's teeth. Target: within 10 s, landed or not.
void FitOnLargeCtInTheWindow(benchmark::State& state) {
  LargeCtWindow shown(test::largeBiteCtOptions());
  if (!shown.ct) return state.SkipWithError("the series was not imported");
  const phantom::ScanOptions options{.triangles = 100'000, .bite = true};
  const CFlatMesh mesh = test::meshOf(phantom::makeScan(options));
  const ON_Xform truth = test::xformOf(options.scanToVolume);
  const ON_Xform start = test::benchStart(mesh, truth, static_cast<int>(state.range(0)));
  timeFitsFrom(state, shown, mesh, start, QString("fit-%1").arg(state.range(0)));
}
BENCHMARK(FitOnLargeCtInTheWindow)
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

/// An arch laid on the lower teeth, its handles on 47, 41 and 37, in a slice through their crowns
/// 3 mm below their cusps, raised by `raised` mm.
bool placeLowerArch(LargeCtWindow& shown, double overbite, double raised = 0) {
  std::map<int, Point3d> cusps;
  for (const phantom::Tooth& tooth : phantom::biteTruth(overbite).teeth)
    cusps[tooth.fdi] = Point3d(tooth.cusp.data());
  if (!cusps.contains(47) || !cusps.contains(41) || !cusps.contains(37)) return false;
  const double z = (cusps[47][2] + cusps[41][2] + cusps[37][2]) / 3 - 3 + raised;
  JawAnatomy& anatomy = shown.doc.anatomy();
  anatomy.showJawWidgets(kLowerJaw, false);
  oxaImplicitPlaneWidget* plane = anatomy.getBitePlaneWidget(kLowerJaw);
  if (!plane) return false;
  Point3d origin = plane->origin();
  origin[2] = z;
  plane->SetOrigin(origin.data());
  plane->updatePlaneSource();
  std::ostringstream text;
  text << "LowerJaw " << kLowerJaw;
  for (const int fdi : {47, 41, 37})
    text << ' ' << cusps[fdi][0] << ' ' << cusps[fdi][1] << ' ' << z;
  text << " -1";
  if (!anatomy.applyRemoteBiteSpline(text.str())) return false;
  anatomy.setArchPlaced(kLowerJaw, true);
  shown.drawn();
  return true;
}

/// The bite CTs' benches: each overbite of 0, 2 and 4 mm, two runs timed by the bench itself.
void eachOverbiteTwiceByHand(benchmark::internal::Benchmark* bench) {
  bench->Arg(0)->Arg(2)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
}

// The CT with the rows raised to touch (0) or interlocking, the upper incisors 2 or 4 mm over the
// lower ones, an arch on the lower teeth, and the fit from 8 mm and 15 degrees, which first looks
// for where the rows part about the arch. Target: within 10 s.
void SplitAndFitOnLargeBiteCtInTheWindow(benchmark::State& state) {
  const double overbite = static_cast<double>(state.range(0));
  LargeCtWindow shown(test::largeBiteCtOptions(overbite));
  if (!shown.ct) return state.SkipWithError("the series was not imported");
  if (!placeLowerArch(shown, overbite)) return state.SkipWithError("the arch was not placed");
  const phantom::ScanOptions options{.triangles = 100'000, .bite = true, .overbite = overbite};
  const CFlatMesh mesh = test::meshOf(phantom::makeScan(options));
  const ON_Xform truth = test::xformOf(options.scanToVolume);
  timeFitsFrom(state, shown, mesh, test::benchStart(mesh, truth, 0),
               QString("split-and-fit-%1").arg(state.range(0)));
}
BENCHMARK(SplitAndFitOnLargeBiteCtInTheWindow)->Apply(eachOverbiteTwiceByHand);

// The same CTs and arch: the arch's approval, which first reads where the rows part and whose
// tooth lies where, until its question is on the screen. The first approval of each CT reads
// them; the window takes no clicks meanwhile. Target: within 10 s.
void RowsOfTeethOnLargeBiteCtInTheWindow(benchmark::State& state) {
  const double overbite = static_cast<double>(state.range(0));
  LargeCtWindow shown(test::largeBiteCtOptions(overbite));
  if (!shown.ct) return state.SkipWithError("the series was not imported");
  if (!placeLowerArch(shown, overbite)) return state.SkipWithError("the arch was not placed");
  int changes = 0;
  for (auto _ : state) {
    const BusySigns signs(QString("rows-%1").arg(state.range(0)));
    shown.mark();
    askStepApproval(shown.doc, Occlusion, true);
    if (!shown.prompts.firstShown) {
      state.SkipWithError("the approval asked nothing");
      break;
    }
    shown.drawn();
    shown.timed(state);
    state.counters["progress_shown"] = signs.progress;
    state.counters["busy_cursor"] = signs.busyCursor;
    // The next approval reads the rows anew, after a change of the arch.
    placeLowerArch(shown, overbite, ++changes % 2 * 0.2);
  }
  countVoxels(state, shown);
}
BENCHMARK(RowsOfTeethOnLargeBiteCtInTheWindow)->Apply(eachOverbiteTwiceByHand);

/// A click of the left button on the point, in the axial slice through it.
void clickInAxial(LargeCtWindow& shown, const Point3d& point, bool timed) {
  CTarveluneView& axial = shown.window.viewGrid().axialView();
  shown.doc.sliceViews().moveSlicesThroughPoint(point, ViewType::Coronal, false);
  shown.doc.sliceViews().planesMoved();
  axial.centerOnPoint(point);
  shown.drawn();
  const Point3d display = worldToDisplay(*axial.getRenderer(), point);
  const QPoint at =
      QPointF(display.x(), axial.getRenderWidget()->height() - 1 - display.y()).toPoint();
  const auto send = [&](QEvent::Type type, const QPoint& where) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, where, button,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {});
    QCoreApplication::sendEvent(axial.getRenderWidget(), &event);
  };
  send(QEvent::MouseMove, at + QPoint(1, 0));
  send(QEvent::MouseMove, at);
  shown.drawn();
  if (timed) shown.mark();
  send(QEvent::MouseButtonPress, at);
  send(QEvent::MouseButtonRelease, at);
}

// The left canal of the full-size CT through grey marrow, clicked a tenth of the way in from
// either foramen with the left nerve's tool on; from the second click until the canal, or the
// message that names where it could not be told, is on the screen. Target: under 5 s.
void TrackOneCanalInAFullSizeCtInTheWindow(benchmark::State& state) {
  LargeCtWindow shown(test::fullSizeCtOptions(25));
  if (!shown.ct) return state.SkipWithError("the series was not imported");
  shown.doc.session().setCurrentJaw(kLowerJaw);
  shown.doc.workflow().setGuiCommand(NerveDetection);
  shown.doc.runGuiCommand(NerveLeftDetection, kCommandOn);
  shown.drawn();
  const std::vector<Point3d> line = test::leftCanalLine();
  const std::size_t n = line.size();
  oxaNerve* nerve = shown.doc.nerves().getNerve(0);
  for (auto _ : state) {
    clickInAxial(shown, line[n / 10], false);
    if (!nerve || nerve->markerCount() != 1) {
      state.SkipWithError("the first click set no marker");
      break;
    }
    const BusySigns signs("canal");
    clickInAxial(shown, line[n - 1 - n / 10], true);
    shown.drawn();
    shown.timed(state);
    state.counters["markers"] = nerve->markerCount();
    state.counters["uncertain_stretches"] = static_cast<double>(nerve->uncertainStretches().size());
    state.counters["progress_shown"] = signs.progress;
    // The tracking is one step, which takes both clicks back.
    shown.doc.workflow().getUndoStack().undo();
    shown.drawn();
  }
  countVoxels(state, shown);
}
BENCHMARK(TrackOneCanalInAFullSizeCtInTheWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
