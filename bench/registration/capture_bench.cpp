#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "tests/support/bite_fit_case.h"
#include "tests/support/fit_trials.h"
#include "tests/support/phantom_data.h"

namespace {

// What the user waits for after a rough match from three picked pairs left a 200,000-triangle
// scan 8 mm and 15 degrees off, in a CT of 0.3 mm voxels, level search included. Target: 1 s.
void FitScanFromFarStart(benchmark::State& state) {
  const phantom::ScanOptions options{.triangles = 200'000, .holes = 3};
  const CFlatMesh scan = test::meshOf(phantom::makeScan(options));
  const auto image = test::imageOf(
      phantom::makeVolume({.voxelSize = 0.3, .low = {-50, -50, -34}, .high = {50, 42, 16}}));
  const GreyValueField volume(*image);
  const ON_Xform truth = test::xformOf(options.scanToVolume);
  std::mt19937 random(5);
  int succeeded = 0, fits = 0;
  double farPoint = 0;
  for (auto _ : state) {
    const ON_Xform start = test::startOff(scan, truth, 8, 15, random);
    const auto fit = doFitMesh::fitting(scan, volume, {.placement = start, .searchLevel = true});
    ++fits;
    if (!fit.fitOK) continue;
    ++succeeded;
    farPoint = std::max(farPoint, test::farPointMiss(scan, fit.placement, truth));
  }
  state.counters["succeeded"] = succeeded;
  state.counters["fits"] = fits;
  state.counters["far_point_mm"] = farPoint;
}
BENCHMARK(FitScanFromFarStart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

// 24 seeded starts each 2 to 8 mm and, in proportion, up to 15 degrees off a 30,000-triangle
// scan with holes and loose patches, in a CT of 0.4 mm voxels: how many come home, how well, and
// whether a failure ever moved the scan or a success lies off.
void FitCaptureTable(benchmark::State& state) {
  const phantom::ScanOptions options{.triangles = 30'000, .holes = 3, .islands = 3};
  const CFlatMesh scan = test::meshOf(phantom::makeScan(options));
  const auto image = test::imageOf(
      phantom::makeVolume({.voxelSize = 0.4, .low = {-50, -50, -34}, .high = {50, 42, 16}}));
  const GreyValueField volume(*image);
  for (auto _ : state) {
    const auto trials = test::runFitTrials(scan, volume, test::xformOf(options.scanToVolume),
                                           static_cast<double>(state.range(0)), 24);
    state.counters["succeeded"] = trials.succeeded;
    state.counters["false_successes"] = trials.falseSuccesses;
    state.counters["moved_failures"] = trials.movedFailures;
    state.counters["far_point_mm"] = trials.worstFarPoint;
  }
}
BENCHMARK(FitCaptureTable)->DenseRange(2, 8, 2)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same in a CT of 1 mm voxels and 1 mm blur, with the scan made from that CT's own grey
// values above the middle of the enamel's edge, shaken by 0.05 mm, with a hole: the fit must find
// the level on which the scan lies.
void FitCaptureCoarseTable(benchmark::State& state) {
  const auto image = test::imageOf(phantom::makeVolume(
      {.voxelSize = 1.0, .low = {-50, -50, -34}, .high = {50, 42, 16}, .blur = 1.0}));
  const GreyValueField volume(*image);
  const auto [low, high] = test::crownBox();
  const CFlatMesh scan = test::isoSurfaceScan(volume, low, high, 1500, 0.4, 0.05);
  for (auto _ : state) {
    const auto trials = test::runFitTrials(scan, volume, ON_Xform::Identity(),
                                           static_cast<double>(state.range(0)), 24);
    state.counters["triangles"] = static_cast<double>(scan.getNumberOfTriangles());
    state.counters["succeeded"] = trials.succeeded;
    state.counters["false_successes"] = trials.falseSuccesses;
    state.counters["moved_failures"] = trials.movedFailures;
    state.counters["far_point_mm"] = trials.worstFarPoint;
  }
}
BENCHMARK(FitCaptureCoarseTable)->DenseRange(2, 8, 2)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

namespace {

// The same on the CT of a patient who bites, with the scan of the lower jaw (0) or of the upper
// (1): the other row's crowns stand between the scan's cusps, and blurred the two rows run
// together. Shifts of 2 to 10 mm.
void BiteFitCaptureTable(benchmark::State& state) {
  const bool upper = state.range(1) == 1;
  const phantom::ScanOptions options{
      .triangles = 30'000, .holes = 3, .islands = 3, .bite = true, .upper = upper};
  const CFlatMesh scan = test::meshOf(phantom::makeScan(options));
  const test::BiteFitCase bite = test::biteFitCase(upper);
  const GreyValueField field(*bite.image);
  const auto& otherJaw = bite.otherJaw;
  for (auto _ : state) {
    const auto trials =
        test::runFitTrials(scan, field, test::xformOf(options.scanToVolume),
                           static_cast<double>(state.range(0)), 24, 1, std::nullopt, otherJaw);
    state.counters["succeeded"] = trials.succeeded;
    state.counters["false_successes"] = trials.falseSuccesses;
    state.counters["moved_failures"] = trials.movedFailures;
    state.counters["far_point_mm"] = trials.worstFarPoint;
    state.counters["split_z"] = otherJaw ? otherJaw->origin[2] - 0.5 * otherJaw->normal[2] : -1e3;
  }
}
BENCHMARK(BiteFitCaptureTable)
    ->ArgsProduct({{2, 4, 6, 8, 10}, {0, 1}})
    ->ArgNames({"mm", "upper"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
