#include <benchmark/benchmark.h>

#include "tests/support/canal_trials.h"

namespace {

// The left canal of the phantom with gaps of 1, 2 and 3 mm in its wall and a lumen as dark as the
// marrow over 5 mm, tracked between clicks near its ends, on its middle and up to two voxels off
// it (the click set), in voxels of 0.2 to 1.0 mm: how far the path lies from the canal's centre
// line, and how long one tracking takes. Aim: 95 % of the path within 0.3 mm of the line, 0.5 mm
// at 1.0 mm voxels.
void TrackCanalWithThinWalls(benchmark::State& state) {
  const double voxel = static_cast<double>(state.range(0)) / 10;
  const auto volume = test::leftCanalVolume(voxel);
  const std::vector<Point3d> line = test::leftCanalLine();
  const auto clicks = test::canalClicks(test::clickOffsets(voxel).at(state.range(1)));
  NerveTrack track;
  int steps = 0;
  for (auto _ : state) {
    track = trackNerveCanal(volume->getImageData(), clicks[0], clicks[1],
                            volume->getSignificantRange(), [&steps](int done) {
                              steps = done;
                              return true;
                            });
  }
  const test::CanalMiss miss = test::missOf(track.points, line);
  state.counters["p95_mm"] = miss.p95;
  state.counters["farthest_mm"] = miss.farthest;
  state.counters["uncertain_stretches"] = static_cast<double>(track.uncertain.size());
  state.counters["search_steps"] = steps;
}
BENCHMARK(TrackCanalWithThinWalls)
    ->ArgsProduct({{2, 3, 6, 10}, {0, 1, 2, 3}})
    ->ArgNames({"voxel_tenths_mm", "click_set"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
