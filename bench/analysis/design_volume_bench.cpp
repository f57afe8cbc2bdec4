#include <benchmark/benchmark.h>
#include <vtkPolyData.h>
#include <vtkSphereSource.h>

#include "analysis/design_volume.h"
#include "casefile/meshes/mesh_conversions.h"
#include "kernel/mesh/flat_mesh.h"
#include "tests/support/sphere_contours.h"

namespace {

// A ball of radius 10 as a designer draws it: `planes` circles of 40 points across it.
oxaPointCloud drawnBall(int planes) {
  oxaPointCloud cloud;
  test::drawSphereContours(cloud, {0, 0, 0}, 10, planes);
  return cloud;
}

// The final volume through 20 contours. Target under 3 s.
void finalVolumeOfTwentyContours(benchmark::State& state) {
  const oxaPointCloud cloud = drawnBall(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const DesignVolumeBuild build = buildDesignVolume(cloud, false);
    if (!build.mesh) state.SkipWithError("no volume");
    benchmark::DoNotOptimize(build.volume);
  }
}
BENCHMARK(finalVolumeOfTwentyContours)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// The longest diameter's 2,810 line hits on a ball of about 200,000 triangles. Target under
// 0.5 s.
void longestDiameterOfAFineBall(benchmark::State& state) {
  vtkNew<vtkSphereSource> ball;
  ball->SetRadius(10);
  ball->SetThetaResolution(static_cast<int>(state.range(0)));
  ball->SetPhiResolution(static_cast<int>(state.range(0)));
  ball->Update();
  const std::unique_ptr<CFlatMesh> mesh = polyDataToFlatMesh(ball->GetOutput());
  for (auto _ : state) benchmark::DoNotOptimize(computeLongestDiameter(*mesh));
  state.counters["triangles"] = mesh->getNumberOfPolygons();
}
BENCHMARK(longestDiameterOfAFineBall)->Arg(317)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
