#include <benchmark/benchmark.h>

#include "tests/support/canal_trials.h"

namespace {

// The left canal of the phantom with gaps of 1, 2 and 3 mm in its wall and a lumen as dark as the
// marrow over 5 mm, tracked between clicks near its ends, on its middle and two voxels off it, in
// voxels of 0.2 to 1.0 mm: how far the path lies from the canal's centre line, and how long the
// tracking takes. Aim: 95 % of the path within 0.3 mm of the line, 0.5 mm at 1.0 mm voxels.
void TrackCanalWithThinWalls(benchmark::State& state) {
  const double voxel = static_cast<double>(state.range(0)) / 10;
  const auto volume = test::leftCanalVolume(voxel);
  const std::vector<Point3d> line = test::leftCanalLine();
  const Vec3d offs[] = {
      {0, 0, 0}, {2 * voxel, 0, 0}, {0, -2 * voxel, voxel}, {-voxel, voxel, 2 * voxel}};
  double p95 = 0, farthest = 0;
  int uncertain = 0;
  for (auto _ : state) {
    for (const Vec3d& off : offs) {
      const auto clicks = test::canalClicks(off);
      const NerveTrack track = trackNerveCanal(volume->getImageData(), clicks[0], clicks[1],
                                               volume->getSignificantRange());
      const test::CanalMiss miss = test::missOf(track.points, line);
      p95 = std::max(p95, miss.p95);
      farthest = std::max(farthest, miss.farthest);
      uncertain = std::max(uncertain, static_cast<int>(track.uncertain.size()));
    }
  }
  state.counters["p95_mm"] = p95;
  state.counters["farthest_mm"] = farthest;
  state.counters["uncertain_stretches"] = uncertain;
}
BENCHMARK(TrackCanalWithThinWalls)
    ->Arg(2)
    ->Arg(3)
    ->Arg(6)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
