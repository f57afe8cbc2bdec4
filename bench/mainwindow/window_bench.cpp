#include <benchmark/benchmark.h>

#include <QTest>
#include <optional>

#include "bench/views/on_screen.h"
#include "dialogs/dicom/dicom_dialog.h"
#include "mainwindow/main_window.h"
#include "mainwindow/view_grid.h"
#include "planning/case/case_session.h"
#include "planning/import/volume_import.h"
#include "planning/refresh_queue.h"
#include "planning/storage/case_storage.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "support/prompts/dialog_prompts.h"
#include "tests/support/bench_application.h"
#include "tests/support/large_case.h"
#include "tests/support/no_prompts.h"
#include "tests/support/render_requests.h"
#include "tests/support/test_files.h"
#include "tools/phantom/phantom.h"
#include "views/frames/slice_frames.h"
#include "views/frames/volume_frame.h"
#include "volume/dicom/series_search.h"

namespace {

struct ShownWindow {
  ShownWindow() {
    window.show();
    if (QTest::qWaitForWindowExposed(&window)) QCoreApplication::processEvents();
  }

  DialogPrompts prompts;
  CTarveluneDoc doc{prompts};
  MainWindow window{doc, doc.sliceViews().group()};
};

// Once only: a second window finds the graphics driver loaded.
void windowComesUp(benchmark::State& state) {
  test::startQt();
  std::optional<ShownWindow> shown;
  for (auto _ : state) shown.emplace();
}
BENCHMARK(windowComesUp)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void refreshAfterACommand(benchmark::State& state) {
  test::startQt();
  ShownWindow shown;
  shown.doc.session().setMode(kEditingMode, false, true);
  for (auto _ : state) {
    shown.doc.ui().request(Refresh::TopToolbar | Refresh::MiddleToolbars | Refresh::BottomToolbar |
                           Refresh::ViewButtons | Refresh::Title);
    shown.doc.ui().flush();
  }
}
BENCHMARK(refreshAfterACommand)->Unit(benchmark::kMillisecond);

/// Until the window has drawn what it was asked and put the four views on the screen; false if
/// one of them was never drawn.
bool drawnOnScreen(ShownWindow& shown, bench::OnScreen& screen) {
  test::awaitDelivery(shown.doc.ui());
  while (!screen.show()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  return screen.renders >= 4;
}

/// The four views of a window of 1600 x 1000 that has just come up, as the program opens each
/// case in a window of its own.
bench::OnScreen viewsOf(ShownWindow& shown) {
  shown.window.resize(1600, 1000);
  test::awaitDelivery(shown.doc.ui());
  const ViewGrid& grid = shown.window.viewGrid();
  return bench::OnScreen(
      {&grid.volumeView(), &grid.axialView(), &grid.coronalView(), &grid.sagittalView()},
      grid.volumeView());
}

/// Runs `open(shown, screen)` in a window of 1600 x 1000 that has just come up, and waits until its
/// four views are on the screen; the window's coming up and going are not timed. Gives the time
/// from `open`'s end until then, or nothing when `open` (which says why) or the drawing failed.
template <class Open>
std::optional<double> timedUntilDrawn(benchmark::State& state, Open&& open) {
  state.PauseTiming();
  std::optional<ShownWindow> shown(std::in_place);
  bench::OnScreen screen = viewsOf(*shown);
  state.ResumeTiming();
  screen.mark();
  if (!open(*shown, screen)) return std::nullopt;
  const double opened = screen.now();
  if (!drawnOnScreen(*shown, screen)) {
    state.SkipWithError("the views were not all drawn");
    return std::nullopt;
  }
  const double untilDrawn = screen.now() - opened;
  state.PauseTiming();
  shown.reset();
  state.ResumeTiming();
  return untilDrawn;
}

// A new case from a folder of the phantom's DICOM files (0.3 mm voxels, 400 x 380 x 307, as the
// demo's), read behind the import's progress until the four views are on the screen.
void newCaseFromAFolder(benchmark::State& state) {
  test::startQt();
  static const test::ScratchFolder folder;
  static const std::string series = [] {
    phantom::writeDicomSeries(phantom::makeVolume({.voxelSize = 0.3}), folder.path());
    const auto found = findDicomSeries(folder.path());
    return found && !found->series.empty() ? found->series.front().uid : std::string();
  }();
  const auto importSeries = [&](ShownWindow& shown, bench::OnScreen&) {
    const oxaVolumeData* ct = importVolumeFromDicomDialog(
        shown.doc, {.folder = QString::fromStdString(folder.path()), .requestedSeriesId = series});
    if (!ct) {
      state.SkipWithError("the series could not be read");
      return false;
    }
    initViewsForNewVolume(shown.doc, *ct);
    return true;
  };
  for (auto _ : state) {
    if (!timedUntilDrawn(state, importSeries)) break;
  }
}
BENCHMARK(newCaseFromAFolder)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

// A saved case as large as a user's, opened in a window of 1600 x 1000 that has just come up, as
// the program opens each case in a window of its own, until its four views are on the screen.
// `read` is the case's reading and the views' setting up; `untilDrawn` the wait from there.
void caseOpensInTheWindow(benchmark::State& state) {
  test::startQt();
  static test::NoPrompts noPrompts;
  static const test::ScratchFolder folder;
  static const QString file = test::saveLargeCase(folder.path(), noPrompts);
  double read = 0, drawn = 0;
  for (auto _ : state) {
    double opened = 0;
    const auto untilDrawn =
        timedUntilDrawn(state, [&](ShownWindow& shown, bench::OnScreen& screen) {
          if (!shown.doc.storage().openCase(file)) {
            state.SkipWithError("the case could not be opened");
            return false;
          }
          opened = screen.now();
          return true;
        });
    if (!untilDrawn) break;
    read += opened;
    drawn += *untilDrawn;
  }
  using benchmark::Counter;
  state.counters["read"] = Counter(read, Counter::kAvgIterations);
  state.counters["untilDrawn"] = Counter(drawn, Counter::kAvgIterations);
}
BENCHMARK(caseOpensInTheWindow)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
