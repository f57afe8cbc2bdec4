/*
 * Times slicing a CT-sized volume and contouring a mesh as the plane scrolls, with VTK's own
 * filters beside the project's. The volume and the mesh are each built once, on first use, and
 * shared. Filters are set up outside the timed loop; inside it, each iteration moves the slice by
 * scrollPosition, then asks for the result.
 */
#include <benchmark/benchmark.h>
#include <vtkCutter.h>
#include <vtkPlane.h>
#include <vtkPlaneSource.h>
#include <vtkSphereSource.h>

#include "slicing/image_reslice.h"
#include "slicing/planar_intersection_filter.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/slice_scenes.h"

namespace {

vtkImageData* ctVolume() {
  static const auto volume =
      test::volumeOf<short>({-51, -51, -40}, {0.2, 0.2, 0.2}, {512, 512, 400},
                            [](const Point3d& p) { return p.squaredLength() - 1000; });
  return volume;
}

/// 500,000 triangles.
vtkPolyData* scan() {
  static const vtkNew<vtkSphereSource> sphere;
  // A sphere has 2 * theta * (phi - 2) triangles, here 2 * 500 * 500. Setting equal values again
  // modifies nothing, so later calls rebuild nothing.
  sphere->SetRadius(30);
  sphere->SetThetaResolution(500);
  sphere->SetPhiResolution(502);
  sphere->Update();
  return sphere->GetOutput();
}

// Step 199 gives 4.95 and step 200 wraps to -5. Successive steps always differ; with an unchanged
// position, Update would have nothing to do.
double scrollPosition(int step) { return step % 200 * 0.05 - 5; }

// Target: within 1.2 times VTK's own filter.
template <class Reslice>
void ObliqueCubicSlice(benchmark::State& state) {
  vtkNew<Reslice> reslice;
  reslice->SetInputData(ctVolume());
  reslice->SetInterpolationModeToCubic();
  // Three unit vectors at right angles: a tilt of about 16 degrees around y, so the slice follows
  // no voxel plane.
  reslice->SetResliceAxesDirectionCosines(0.96, 0, 0.28, 0, 1, 0, -0.28, 0, 0.96);
  reslice->SetOutputSpacing(0.1, 0.1, 1);
  reslice->SetOutputOrigin(-51, -51, 0);
  reslice->SetOutputExtent(0, 1023, 0, 1023, 0, 0);
  int step = 0;
  for (auto _ : state) {
    reslice->SetResliceAxesOrigin(0, 0, scrollPosition(++step));
    reslice->Update();
  }
}
// Wall-clock time, since the reslice spreads its work over threads that the main thread's CPU time
// would leave out.
BENCHMARK(ObliqueCubicSlice<vtkImageReslice>)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ObliqueCubicSlice<oxaImageReslice>)->Unit(benchmark::kMillisecond)->UseRealTime();

// Target: under 50 ms.
void CubicPanorama(benchmark::State& state) {
  const test::CapturedDiagnostics diagnostics;
  const test::HalfCircle arch(40);
  vtkNew<oxaImageReslice> reslice;
  reslice->SetInputData(ctVolume());
  reslice->SetInterpolationModeToCubic();
  reslice->SetOutputExtent(0, 1023, 0, 511, 0, 0);
  reslice->setCurve(&arch);
  reslice->setPanoramaHeights(-40, 40);
  int step = 0;
  for (auto _ : state) {
    reslice->setSliceOffset(scrollPosition(++step));
    reslice->Update();
  }
}
BENCHMARK(CubicPanorama)->Unit(benchmark::kMillisecond)->UseRealTime();

void ContourByVtkCutter(benchmark::State& state) {
  vtkNew<vtkPlane> plane;
  vtkNew<vtkCutter> cutter;
  cutter->SetInputData(scan());
  cutter->SetCutFunction(plane);
  int step = 0;
  for (auto _ : state) {
    // The cutter counts its cut function's modification time as its own, so moving the plane makes
    // Update cut again.
    plane->SetOrigin(0, 0, scrollPosition(++step));
    cutter->Update();
  }
}
BENCHMARK(ContourByVtkCutter)->Unit(benchmark::kMillisecond)->UseRealTime();

// Target: a quarter of vtkCutter's time.
void ContourScrollStep(benchmark::State& state) {
  vtkNew<vtkPlaneSource> plane;
  vtkNew<oxaPlanarIntersectionFilter> filter;
  filter->SetInputData(scan());
  filter->SetPlaneSource(plane);
  int step = 0;
  for (auto _ : state) {
    plane->SetCenter(0, 0, scrollPosition(++step));
    benchmark::DoNotOptimize(filter->GetContour());
  }
}
BENCHMARK(ContourScrollStep)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
