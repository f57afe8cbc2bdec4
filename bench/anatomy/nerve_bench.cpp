#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "anatomy/nerves/canal_centring.h"
#include "anatomy/nerves/nerve.h"
#include "anatomy/nerves/nerve_tracking.h"
#include "bench/process_cpu_time.h"
#include "tests/support/canal_trials.h"
#include "tests/support/phantom_data.h"
#include "volume/volume_data.h"

namespace {

// One canal of the phantom in 0.3 mm voxels, clicked a tenth of the way in from either foramen,
// and its markers from the path. Target: under 1 s.
void TrackOneCanal(benchmark::State& state) {
  oxaVolumeData volume;
  volume.setImage(test::imageOf(phantom::makeVolume({.voxelSize = 0.3})));
  volume.computeHistogram();
  const auto& canal = phantom::truth().leftCanal;
  const std::size_t n = canal.size();
  const Point3d start(canal[n / 10].data()), end(canal[n - 1 - n / 10].data());
  for (auto _ : state) {
    const NerveTrack track =
        trackNerveCanal(volume.getImageData(), start, end, volume.getSignificantRange());
    CDataPointList path;
    for (const Point3d& p : track.points) path.append(CDataPoint(Vector(p), Vector{0, 0}));
    oxaNerve nerve(0);
    nerve.setMarkersFromPath(path, 1.5, false);
    state.counters["voxels"] = track.voxelCount;
    state.counters["markers"] = nerve.markerCount();
  }
}
BENCHMARK(TrackOneCanal)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The left canal's clicks a tenth of the way in from either foramen, each moved `beside` mm across
// the canal towards `side`: by default the tongue, into the bone of the jaw's body.
std::array<Point3d, 2> clicksBeside(double beside, const Vec3d& side = {-1, 0, 0}) {
  const std::vector<Point3d> line = test::leftCanalLine();
  const std::size_t n = line.size();
  std::array<Point3d, 2> clicks;
  for (int end = 0; end < 2; ++end) {
    const std::size_t at = end == 0 ? n / 10 : n - 1 - n / 10;
    const Vec3d along = Vec3d(line[at + 1] - line[at - 1]).normalized();
    clicks[end] = line[at] + beside * (side - dot(side, along) * along).normalized();
  }
  return clicks;
}

// Where TARVELUNE_BENCH_PATHS names a folder, writes the canal's points there, one a line in full
// precision, in a file named after the CT and the clicks: two builds' canals are then compared
// point by point.
void writePath(const std::string& name, const NerveTrack& track) {
  const char* folder = std::getenv("TARVELUNE_BENCH_PATHS");
  if (!folder) return;
  if (FILE* file = std::fopen((std::string(folder) + "/" + name + ".txt").c_str(), "w")) {
    for (const Point3d& p : track.points)
      std::fprintf(file, "%.17g %.17g %.17g\n", p.x(), p.y(), p.z());
    for (const UncertainStretch& named : track.uncertain)
      std::fprintf(file, "uncertain %.17g %.17g %.17g to %.17g %.17g %.17g, %.17g mm\n",
                   named.from.x(), named.from.y(), named.from.z(), named.to.x(), named.to.y(),
                   named.to.z(), named.length);
    std::fclose(file);
  }
}

// One canal of the phantom in a cone-beam CT of full size, 600 x 600 x 450 voxels of 0.2 mm, in
// an uncalibrated scanner's grey values, clicked a tenth of the way in from either foramen; its
// bone trabecular and the canal without a lining anywhere, through marrow as grey as its lumen.
// The search's work is that of the canal, not of the CT's size. Target: under 5 s.
void trackInAFullSizeCt(benchmark::State& state, double noise, double beside = 0,
                        const Vec3d& side = {-1, 0, 0}) {
  static std::map<double, std::unique_ptr<oxaVolumeData>> cts;
  auto& ct = cts[noise];
  if (!ct) ct = test::fullSizeCtThroughGreyMarrow(noise);
  const oxaVolumeData& volume = *ct;
  const auto [start, end] = clicksBeside(beside, side);
  int steps = 0;
  const ProcessCpuTime cpu(state);
  for (auto _ : state) {
    const NerveTrack track = trackNerveCanal(volume.getImageData(), start, end,
                                             volume.getSignificantRange(), [&steps](int done) {
                                               steps = done;
                                               return true;
                                             });
    state.counters["voxels"] = track.voxelCount;
    state.counters["uncertain_stretches"] = static_cast<double>(track.uncertain.size());
    state.counters["refused_in_marrow"] = track.inTheMarrow ? 1 : 0;
    writePath("noise" + std::to_string(static_cast<int>(noise)) + "-beside" +
                  std::to_string(static_cast<int>(beside)) + "-side" +
                  std::to_string(static_cast<int>(side.x())) +
                  std::to_string(static_cast<int>(side.z())),
              track);
  }
  state.counters["search_steps"] = steps;
  int size[3];
  volume.getImageData()->GetDimensions(size);
  state.counters["ct_voxels_millions"] = size[0] * size[1] * size[2] / 1e6;
}

void TrackOneCanalInAFullSizeCt(benchmark::State& state) { trackInAFullSizeCt(state, 25); }
BENCHMARK(TrackOneCanalInAFullSizeCt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The same with a cone-beam CT's noise, 70, which the tracking first smooths out of the block about
// the clicks. Target: under 5 s.
void TrackOneCanalInANoisyFullSizeCt(benchmark::State& state) { trackInAFullSizeCt(state, 70); }
BENCHMARK(TrackOneCanalInANoisyFullSizeCt)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The same noisy CT clicked 6 mm beside the canal, in the bone on the tongue's side of it, where no
// canal lies within the reach of a click: a search from there wanders the marrow. Target: under
// 5 s, tracked or refused.
void ClickBesideTheCanalInANoisyFullSizeCt(benchmark::State& state) {
  trackInAFullSizeCt(state, 70, 6);
}
BENCHMARK(ClickBesideTheCanalInANoisyFullSizeCt)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The same noisy CT clicked 6 mm below the canal: one click's middle passes for a canal's lumen,
// the other lies in the soft tissue under the jaw, and the searches wander the marrow, some
// 460,000 of the 500,000 steps allowed. Target: under 5 s, tracked or refused.
void ClickBelowTheCanalInANoisyFullSizeCt(benchmark::State& state) {
  trackInAFullSizeCt(state, 70, 6, {0, 0, -1});
}
BENCHMARK(ClickBelowTheCanalInANoisyFullSizeCt)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The CT with less noise clicked 4 mm beside the canal on the tongue's side: both middles pass for
// a canal's lumen, and the searches wander the marrow, some 460,000 of the 500,000 steps allowed.
// Target: under 5 s, tracked or refused.
void ClickBesideTheCanalInAFullSizeCt(benchmark::State& state) { trackInAFullSizeCt(state, 25, 4); }
BENCHMARK(ClickBesideTheCanalInAFullSizeCt)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The canal's middle near a click beside it, before the search, in voxels of 0.1 and 0.075 mm,
// the finest that scanners give: the reach of 1.5 mm then holds up to 33,000 voxels, each judged
// over some 4,000. A click waits for it twice. Target: under 0.15 s.
void FindTheMiddleNearAClick(benchmark::State& state) {
  const double voxel = state.range(0) / 1000.0;
  const int size = static_cast<int>(8 / voxel);
  const ImagePointer image = makeImage(
      {{size, size, size}, {voxel, voxel, voxel}, {-4, -4, -4}}, [voxel](int, int j, int k) {
        const double r = std::hypot(-4 + j * voxel, -4 + k * voxel);
        return static_cast<std::int16_t>(r < 1.4 ? 40 : 1000);
      });
  for (auto _ : state) {
    benchmark::DoNotOptimize(darkestCoreNear(image, {0, 0.9, 0}, {-1024, 1750}));
  }
}
BENCHMARK(FindTheMiddleNearAClick)->Arg(100)->Arg(75)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
