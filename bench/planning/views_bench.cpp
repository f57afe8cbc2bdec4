// What the planning does before anything is drawn: the views have a size but are not shown.

#include <benchmark/benchmark.h>
#include <sched.h>
#include <vtkImageMapToColors.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkSphereSource.h>

#include <filesystem>
#include <optional>
#include <string>

#include "bench/planning/offscreen_case.h"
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

/// Keeps every thread of the process, and those that it starts, on one core while it lives, as on
/// a laptop whose other cores are busy.
class OnOneCore {
 public:
  OnOneCore() {
    sched_getaffinity(0, sizeof(m_allowed), &m_allowed);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (!CPU_ISSET(cpu, &m_allowed)) continue;
      CPU_SET(cpu, &one);
      break;
    }
    setForAllThreads(one);
  }
  ~OnOneCore() { setForAllThreads(m_allowed); }

 private:
  static void setForAllThreads(const cpu_set_t& cpus) {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
      sched_setaffinity(std::stoi(task.path().filename()), sizeof(cpus), &cpus);
    }
  }

  cpu_set_t m_allowed;
};

// Should stay under 16 ms, on one core too.
void ScrollStep(benchmark::State& state, bool oneCore) {
  Planning planning;
  planning.cutSlices();
  const int middle = planning.axial.getImageViewer()->getCurrentSlice();
  std::optional<OnOneCore> pinned;
  if (oneCore) pinned.emplace();
  int step = 0;
  for (auto _ : state) {
    planning.views.showSlice(planning.axial, middle + 20 * (++step % 50));
    planning.cutSlices();
  }
}
BENCHMARK_CAPTURE(ScrollStep, allCores, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ScrollStep, oneCore, true)->Unit(benchmark::kMillisecond)->UseRealTime();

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
