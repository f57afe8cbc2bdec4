#include <benchmark/benchmark.h>

#include "registration/iso_level_fit.h"
#include "registration/line_probe.h"
#include "tests/support/phantom_data.h"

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

}  // namespace
