#include <benchmark/benchmark.h>

#include <QTest>
#include <optional>

#include "bench/views/on_screen.h"
#include "mainwindow/main_window.h"
#include "mainwindow/view_grid.h"
#include "planning/case/case_session.h"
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
#include "views/frames/slice_frames.h"
#include "views/frames/volume_frame.h"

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
    state.PauseTiming();
    std::optional<ShownWindow> shown(std::in_place);
    shown->window.resize(1600, 1000);
    test::awaitDelivery(shown->doc.ui());
    const ViewGrid& grid = shown->window.viewGrid();
    bench::OnScreen screen(
        {&grid.volumeView(), &grid.axialView(), &grid.coronalView(), &grid.sagittalView()},
        grid.volumeView());
    state.ResumeTiming();
    screen.mark();
    if (!shown->doc.storage().openCase(file)) {
      state.SkipWithError("the case could not be opened");
      break;
    }
    const double opened = screen.now();
    test::awaitDelivery(shown->doc.ui());
    while (!screen.show()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    if (screen.renders < 4) {
      state.SkipWithError("the views were not all drawn");
      break;
    }
    read += opened;
    drawn += screen.now() - opened;
    state.PauseTiming();
    shown.reset();
    state.ResumeTiming();
  }
  using benchmark::Counter;
  state.counters["read"] = Counter(read, Counter::kAvgIterations);
  state.counters["untilDrawn"] = Counter(drawn, Counter::kAvgIterations);
}
BENCHMARK(caseOpensInTheWindow)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
