#include <gtest/gtest.h>

#include <iostream>

#include "tests/support/canal_trials.h"

namespace {

// Where along the left canal a point lies, from the mandibular foramen.
double along(const Point3d& point) {
  return phantom::alongCanal(true, {point[0], point[1], point[2]});
}

// Clicks on the canal's middle and up to two voxels off it.
std::vector<Vec3d> clickOffsets(double voxel) {
  return {{0, 0, 0}, {2 * voxel, 0, 0}, {0, -2 * voxel, voxel}};
}

// In voxels of 0.3 mm the wall's gaps of 1, 2 and 3 mm leave the path on the centre line, and the
// 5 mm where the lumen is as grey as the marrow are bridged by the smooth course and named. Before,
// the search turned away at the dark lumen, out of the mental foramen and round the jaw through
// the soft tissue, 17 mm off the canal, and the path was shown as the canal.
TEST(CanalGaps, KeepsToTheCentreLineThroughGapsAndNamesTheStretchThatCannotBeTold) {
  const std::vector<Point3d> line = test::leftCanalLine();
  for (const bool thin : {true, false}) {
    const auto volume = test::leftCanalVolume(0.3, thin);
    for (const Vec3d& off : clickOffsets(0.3)) {
      SCOPED_TRACE(testing::Message()
                   << (thin ? "thin walls" : "whole wall") << ", clicks off by " << off);
      const auto clicks = test::canalClicks(off);
      const NerveTrack track = trackNerveCanal(volume->getImageData(), clicks[0], clicks[1],
                                               volume->getSignificantRange());
      const test::CanalMiss miss = test::missOf(track.points, line);
      std::cout << (thin ? "thin" : "whole") << ": 95 % within " << miss.p95 << " mm, all within "
                << miss.farthest << " mm\n";
      EXPECT_LT(miss.p95, 0.3);
      EXPECT_LT(miss.farthest, 0.5);
      if (!thin) {
        EXPECT_TRUE(track.uncertain.empty());
        continue;
      }
      ASSERT_EQ(track.uncertain.size(), 1u);
      const UncertainStretch& named = track.uncertain.front();
      const double first = std::min(along(named.from), along(named.to));
      const double last = std::max(along(named.from), along(named.to));
      // The dark lumen spans 48 to 53 mm; the course begins where the walls close it again.
      EXPECT_GT(first, 44);
      EXPECT_LT(first, 49);
      EXPECT_GT(last, 52);
      EXPECT_LT(last, 57);
    }
  }
}

// In coarser voxels the canal is a few voxels across. Where the path still misses the centre line,
// the user is told where: no path strays unnamed. In 0.6 mm voxels two of these three still leave
// the canal where its lumen is as grey as the marrow.
TEST(CanalGaps, InCoarseVoxelsAPathIsNearTheLineOrItsStrayingIsNamed) {
  const std::vector<Point3d> line = test::leftCanalLine();
  const struct {
    double voxel, limit;
    int leastNear;
  } cases[] = {{0.6, 0.3, 1}, {1.0, 0.5, 3}};
  for (const auto& [voxel, limit, leastNear] : cases) {
    const auto volume = test::leftCanalVolume(voxel);
    int near = 0;
    for (const Vec3d& off : clickOffsets(voxel)) {
      SCOPED_TRACE(testing::Message() << voxel << " mm voxels, clicks off by " << off);
      const auto clicks = test::canalClicks(off);
      const NerveTrack track = trackNerveCanal(volume->getImageData(), clicks[0], clicks[1],
                                               volume->getSignificantRange());
      const test::CanalMiss miss = test::missOf(track.points, line);
      std::cout << voxel << " mm voxels: 95 % within " << miss.p95 << " mm, "
                << track.uncertain.size() << " stretches named\n";
      if (miss.p95 < limit) {
        ++near;
      } else {
        EXPECT_FALSE(track.uncertain.empty()) << miss.p95 << " mm off, unnamed";
      }
    }
    EXPECT_GE(near, leastNear) << voxel << " mm voxels";
  }
}

}  // namespace
