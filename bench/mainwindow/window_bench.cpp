#include <benchmark/benchmark.h>

#include <QTest>

#include "mainwindow/main_window.h"
#include "planning/case/case_session.h"
#include "planning/refresh_queue.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "support/prompts/dialog_prompts.h"
#include "tests/support/bench_application.h"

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

}  // namespace
