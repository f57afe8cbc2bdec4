// What the planning does before anything is drawn: the views have a size but are not shown.

#include <benchmark/benchmark.h>
#include <vtkImageMapToColors.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkSphereSource.h>

#include <filesystem>
#include <optional>
#include <string>

#include "bench/planning/offscreen_case.h"
#include "bench/planning/one_core_process.h"
#include "casefile/objects/poly_data.h"
#include "planning/objects/case_objects.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "tests/support/imported_volume.h"
#include "volume/volume_data.h"
#include "widgets/image/image_plane_widget.h"
#include "widgets/image/image_viewer.h"
#include "widgets/objects/box_widget.h"
#include "widgets/viewport.h"

namespace {

/// A volume of 512 x 512 x 400 voxels in four views.
struct Planning : bench::OffscreenViews {
  Planning() {
    sizeSliceViews(950, 450);
    test::showImported(
        doc, makeImage({{512, 512, 400}, {0.2, 0.2, 0.2}, {}},
                       [](int i, int j, int k) { return toVoxel(i * j / 100 + k - 1000); }));
  }

  void cutSlices() {
    doc.ui().flush();
    for (CTarveluneView* view : views.group().sliceViews()) {
      view->getImageViewer()->GetImagePlaneWidget()->GetColorMap()->Update();
    }
  }
};

// Should stay under 16 ms, on one core too: there the whole process, with every thread that it
// starts, shares the core from its start, as on a laptop whose other cores are busy.
void ScrollStep(benchmark::State& state) {
  Planning planning;
  planning.cutSlices();
  const int middle = planning.axial.getImageViewer()->getCurrentSlice();
  int step = 0;
  for (auto _ : state) {
    planning.views.showSlice(planning.axial, middle + 20 * (++step % 50));
    planning.cutSlices();
  }
}
BENCHMARK(ScrollStep)->Name("ScrollStep/allCores")->Unit(benchmark::kMillisecond)->UseRealTime();

void ScrollStepOnOneCore(benchmark::State& state) {
  if (bench::startedOnOneCore()) return ScrollStep(state);
  bench::runOnOneCore(state, "ScrollStep/oneCore");
}
benchmark::internal::Benchmark* const scrollStepOnOneCore = [] {
  auto* const registered = benchmark::RegisterBenchmark("ScrollStep/oneCore", ScrollStepOnOneCore)
                               ->Unit(benchmark::kMillisecond);
  return bench::startedOnOneCore() ? registered->UseRealTime()
                                   : registered->UseManualTime()->Iterations(1);
}();

// Should stay under 10 ms.
void DisplayCommand(benchmark::State& state) {
  Planning planning;
  planning.cutSlices();
  for (auto _ : state) {
    planning.doc.runGuiCommand(oxaGuiCommand::ShowOrientation);
    planning.cutSlices();
  }
}
BENCHMARK(DisplayCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {

// The mouse over a scan of a million triangles that the case shows, through the case's own
// answers to its widgets. Should stay under 5 ms.
void MouseOverCaseScan(benchmark::State& state) {
  Planning planning;
  vtkNew<vtkSphereSource> sphere;
  const Point3d centre = planning.axial.getSliceCrossing()->point;
  sphere->SetCenter(centre.data());
  sphere->SetRadius(30);
  sphere->SetThetaResolution(708);
  sphere->SetPhiResolution(709);
  sphere->Update();
  oxaPolyData* scan = planning.doc.objects().addPolyData(sphere->GetOutput(), "scan");
  planning.doc.selection().activateModelObject(scan, false, false);
  planning.cutSlices();
  oxaBoxWidget* box = planning.doc.selection().getObjectWidgets(ViewType::Axial, scan).front();
  box->refresh();
  if (!box->hasContour()) state.SkipWithError("no contour");
  vtkRenderWindowInteractor& mouse = *planning.axial.getInteractor();
  int step = 0;
  for (auto _ : state) {
    const double angle = ++step * 0.01;
    const Point3d at =
        worldToDisplay(*planning.axial.getRenderer(),
                       centre + Vec3d(30 * std::cos(angle), 30 * std::sin(angle), 0));
    mouse.SetEventInformation(qRound(at.x()), qRound(at.y()));
    mouse.InvokeEvent(vtkCommand::MouseMoveEvent);
    box->refresh();
  }
}
BENCHMARK(MouseOverCaseScan)->Unit(benchmark::kMillisecond)->Iterations(300)->UseRealTime();

}  // namespace
