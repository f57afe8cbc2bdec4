#include <gtest/gtest.h>

#include "anatomy/nerves/nerve_tracking.h"
#include "tests/support/canal_trials.h"
#include "tests/support/marrow_canal.h"
#include "tests/support/phantom_data.h"
#include "volume/volume_data.h"

namespace {

// A cone-beam CT of full size, 600 x 600 x 450 voxels of 0.2 mm, its bone trabecular and 15 mm of
// each canal without a lining, through marrow as grey as the lumen; the left canal clicked a
// tenth of the way in from either foramen. In the window the tracking took over two minutes
// there: after the first search, whose path could not be told through the marrow, it ran twice
// more at bands below the lumen's own, which held only the lumen's darker voxels and the marrow
// darker still. Where the canal spans many voxels the first band is the lumen's, and no band tells
// the marrow: one search is enough, whose steps the progress dialog counts.
TEST(LargeCtCanal, OneSearchFollowsTheCanalOfAFullSizeCtAndNamesTheMarrow) {
  const auto ct = test::fullSizeCtThroughGreyMarrow();
  const oxaVolumeData& volume = *ct;
  int size[3];
  volume.getImageData()->GetDimensions(size);
  ASSERT_EQ(size[0] * size[1] * size[2], 600 * 600 * 450);

  std::vector<Point3d> line;
  for (const auto& point : phantom::truth().leftCanal) line.emplace_back(point.data());
  const std::size_t n = line.size();
  const std::array<Point3d, 2> clicks{line[n / 10], line[n - 1 - n / 10]};
  int steps = 0;
  const NerveTrack track = trackNerveCanal(volume.getImageData(), clicks[0], clicks[1],
                                           volume.getSignificantRange(), [&steps](int done) {
                                             steps = done;
                                             return true;
                                           });
  const test::CanalRun run = test::measureRun(track, line, phantom::truth().canalRadius, clicks, 0);
  std::printf("full-size CT: %d steps, p95 %.2f, max %.2f mm, %zu named\n", steps, run.p95(),
              run.farthest(), track.uncertain.size());
  // The label of the progress dialog counts tenths of the steps allowed: the canal is found
  // before its second.
  EXPECT_LT(steps, kMaxNerveTrackSteps / 5);
  EXPECT_GT(track.voxelCount, 100);
  EXPECT_FALSE(run.silent);
  EXPECT_FALSE(track.uncertain.empty());
  EXPECT_LT(run.p95(), 0.5);
}

}  // namespace
