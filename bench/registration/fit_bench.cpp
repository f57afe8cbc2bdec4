#include <benchmark/benchmark.h>

#include "registration/iso_level_fit.h"
#include "registration/line_probe.h"
#include "tests/support/phantom_data.h"
#include "tools/sample_meshes/sample_meshes.h"

namespace {

// 250,000 triangles to 512 x 512 x 400 voxels, level search included. Target: under 2 s.
void FitScanToVolume(benchmark::State& state) {
  const auto image = test::imageOf(phantom::makeVolume(
      {.voxelSize = 0.2, .low = {-51.1, -50, -50}, .high = {51.1, 52.2, 29.8}}));
  const CFlatMesh scan =
      test::meshOf(phantom::makeScan({.triangles = 250'000, .scanToVolume = {}}));
  const ON_Xform start =
      test::xformOf(phantom::Pose::fromAxisAngle({1, 2, 3}, 2, {0.6, -0.5, 0.4}));
  for (auto _ : state) {
    const auto fit =
        doFitMesh::fitting(scan, GreyValueField(*image), {.placement = start, .searchLevel = true});
    state.counters["error_mm"] = test::rmsBetween(scan, fit.placement, ON_Xform::Identity());
  }
}
BENCHMARK(FitScanToVolume)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The sample brick from 4 mm and the insertion's upright turn off its image in a CT of 0.3 mm
// voxels, level search included: what the user waits for after "Calculate new position".
void FitBrickToVolume(benchmark::State& state) {
  const auto image = test::imageOf(phantom::makeVolume(
      {.voxelSize = 0.3, .low = {-40, -52, -20}, .high = {40, 20, 24}, .brick = true}));
  const CFlatMesh brick = sampleBrick(true);
  const ON_Xform truth = test::xformOf(phantom::truth().brick);
  const ON_3dPoint origin = truth * ON_3dPoint(0, 0, 0);
  const ON_Xform start = ON_Xform::Translation(ON_3dVector(origin) + ON_3dVector(2.5, -2.4, 2.0));
  for (auto _ : state) {
    const auto fit =
        doFitMesh::fitting(brick, GreyValueField(*image),
                           {.placement = start, .searchLevel = true, .wholeBody = true});
    state.counters["fit_ok"] = fit.fitOK;
    state.counters["share_on_level"] = fit.shareOnLevel;
  }
}
BENCHMARK(FitBrickToVolume)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
