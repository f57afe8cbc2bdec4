#include <benchmark/benchmark.h>
#include <vtkImageData.h>

#include <map>

#include "anatomy/jaw_split.h"
#include "bench/process_cpu_time.h"
#include "planning/alignment/other_jaw.h"
#include "registration/iso_level_fit.h"
#include "registration/line_probe.h"
#include "tests/support/fit_trials.h"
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

namespace {

// Beside it, what the window's fine fit works on where a patient's CBCT is 600 x 600 x 450 voxels
// of 0.2 mm: both jaws biting, the lower scan of 100,000 triangles, level search included, with
// the other jaw's plane not handed on, as where no split is found. From 8 mm and 15 degrees off
// (0), from where its passes do not come to rest (1), and from too far (2); each answer, landed
// or not, counts. Target: every one within 10 s in the window.
void FitOnLargeCt(benchmark::State& state) {
  static const ImagePointer image = test::imageOf(phantom::makeVolume(test::largeBiteCtOptions()));
  const phantom::ScanOptions options{.triangles = 100'000, .bite = true};
  static const CFlatMesh scan = test::meshOf(phantom::makeScan(options));
  const ON_Xform truth = test::xformOf(options.scanToVolume);
  const ON_Xform start = test::benchStart(scan, truth, static_cast<int>(state.range(0)));
  const GreyValueField field(*image);
  for (auto _ : state) {
    const auto fit = doFitMesh::fitting(scan, field, {.placement = start, .searchLevel = true});
    state.counters["fit_ok"] = fit.fitOK;
    state.counters["failure"] = static_cast<double>(fit.failure);
    state.counters["passes"] = fit.passes;
  }
  int* size = image->GetDimensions();
  state.counters["voxels_x"] = size[0];
  state.counters["voxels_y"] = size[1];
  state.counters["voxels_z"] = size[2];
}
BENCHMARK(FitOnLargeCt)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The same CT with the rows interlocking, the upper incisors 2 or 4 mm over the lower ones (the
// argument; 0: the rows raised to touch at one molar), and what the window does before its fine
// fit: the split looked for about an arch drawn on the lower teeth (0), then the fit from 8 mm
// and 15 degrees told where it parts the jaws (1). Target: both within 10 s.
const ImagePointer& largeBiteCt(double overbite) {
  static std::map<double, ImagePointer> made;
  auto& one = made[overbite];
  if (!one) one = test::imageOf(phantom::makeVolume(test::largeBiteCtOptions(overbite)));
  return one;
}

// As the window reads it from the arch's handles on 47, 41 and 37: across 10 mm beyond them, a
// crown and a root up and down.
Box3d splitRegionAbout(double overbite) {
  Box3d handles;
  for (const phantom::Tooth& tooth : phantom::biteTruth(overbite).teeth) {
    if (tooth.fdi == 47 || tooth.fdi == 41 || tooth.fdi == 37)
      handles.include(Point3d(tooth.cusp.data()));
  }
  const double middle = (handles.min[2] + handles.max[2]) / 2;
  handles.widen(10);
  return {Point3d(handles.min[0], handles.min[1], middle - 25),
          Point3d(handles.max[0], handles.max[1], middle + 25)};
}

void SplitAndFitOnLargeBiteCt(benchmark::State& state) {
  const double overbite = static_cast<double>(state.range(0));
  vtkImageData& image = *largeBiteCt(overbite);
  const Box3d region = splitRegionAbout(overbite);
  const phantom::ScanOptions options{.triangles = 100'000, .bite = true, .overbite = overbite};
  const CFlatMesh scan = test::meshOf(phantom::makeScan(options));
  const ON_Xform truth = test::xformOf(options.scanToVolume);
  const ON_Xform start = test::benchStart(scan, truth, 0);
  const GreyValueField field(image);
  for (auto _ : state) {
    const auto split = findJawSplit(image, region);
    state.counters["split"] = split ? (split->surface ? 2 : 1) : 0;
    if (state.range(1) == 0 || !split) continue;
    doFitMesh::Task task{.placement = start, .searchLevel = true};
    task.otherJaw = otherJawOf(*split, false);
    const auto fit = doFitMesh::fitting(scan, field, task);
    state.counters["fit_ok"] = fit.fitOK;
    state.counters["far_point_mm"] = test::farPointMiss(scan, fit.placement, truth);
  }
}
BENCHMARK(SplitAndFitOnLargeBiteCt)
    ->ArgsProduct({{0, 2, 4}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// What the window reads on a thread of its own, once for each CT, change of it and arch, before
// the arch's approval and the chart's first implant go on: where the rows part and whose tooth
// lies where, about the arch on the lower teeth. The window takes no clicks meanwhile. Target:
// within 10 s in the window, as the fit.
void RowsOfTeethOnLargeBiteCt(benchmark::State& state) {
  const double overbite = static_cast<double>(state.range(0));
  vtkImageData& image = *largeBiteCt(overbite);
  const Box3d region = splitRegionAbout(overbite);
  const ProcessCpuTime cpu(state);
  for (auto _ : state) {
    const RowsOfTeeth rows = readRowsOfTeeth(image, region);
    state.counters["split"] = rows.split ? (rows.split->surface ? 2 : 1) : 0;
    state.counters["rows"] = rows.teeth.has_value();
  }
}
BENCHMARK(RowsOfTeethOnLargeBiteCt)
    ->Arg(0)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
