#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "tests/support/marrow_canal.h"

namespace {

constexpr int kRuns = 24;

struct Tally {
  std::vector<double> distances;
  double farthest = 0;
  int within = 0;  ///< Runs whose 95th percentile lies within 0.3 mm.
  int silent = 0;
  int strayed = 0;  ///< Runs farther from the clicks' line than the canal by over 2 mm.
};

Tally runAll(test::CanalWall wall) {
  Tally tally;
  for (int seed = 0; seed < kRuns; ++seed) {
    const test::MarrowCanal canal(wall, static_cast<std::uint32_t>(seed));
    const NerveTrack track = canal.track();
    const test::CanalRun run = test::measureRun(track, canal.line(), test::MarrowCanal::kRadius,
                                                canal.clicks(), canal.courseOffChord());
    tally.distances.insert(tally.distances.end(), run.distances.begin(), run.distances.end());
    tally.farthest = std::max(tally.farthest, run.farthest());
    tally.within += run.p95() <= 0.3;
    tally.silent += run.silent;
    tally.strayed += run.offChord > run.courseOffChord + 2;
    std::printf(
        "%s seed %2d (%.2f mm): p95 %.2f, max %5.2f, off the chord %5.2f (canal %.2f), %zu "
        "named%s\n",
        test::nameOf(wall), seed, canal.voxel(), run.p95(), run.farthest(), run.offChord,
        run.courseOffChord, track.uncertain.size(), run.silent ? ", silent" : "");
  }
  std::ranges::sort(tally.distances);
  const double mean = std::accumulate(tally.distances.begin(), tally.distances.end(), 0.0) /
                      static_cast<double>(tally.distances.size());
  std::printf("| %s | %.2f | %.2f | %.2f | %d/%d | %d | %d |\n", test::nameOf(wall), mean,
              tally.distances[static_cast<std::size_t>(0.95 * (tally.distances.size() - 1))],
              tally.farthest, tally.within, kRuns, tally.silent, tally.strayed);
  return tally;
}

class CanalThroughMarrow : public testing::TestWithParam<test::CanalWall> {};

// Every point of a tracked canal that lies off the canal lies in a stretch that is named, and no
// path wanders farther from the line between the clicks than the canal itself does. Before, where
// the marrow about the canal was as dark as its lumen, the search found its way round the marrow
// through the bone above it, 7 mm off the canal over 40 mm, and the path was kept as found: a
// stretch that long was not joined across. Where the wall shows, the path keeps to the middle.
TEST_P(CanalThroughMarrow, NoRunLeavesTheCanalUnnamed) {
  const Tally tally = runAll(GetParam());
  EXPECT_EQ(tally.silent, 0);
  EXPECT_EQ(tally.strayed, 0);
  if (GetParam() != test::CanalWall::Marrow) {
    EXPECT_EQ(tally.within, kRuns);
  }
}

INSTANTIATE_TEST_SUITE_P(, CanalThroughMarrow,
                         testing::Values(test::CanalWall::Walled, test::CanalWall::Gaps,
                                         test::CanalWall::Marrow),
                         [](const auto& info) { return std::string(test::nameOf(info.param)); });

}  // namespace
