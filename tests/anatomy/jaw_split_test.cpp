#include "anatomy/jaw_split.h"

#include <gmock/gmock.h>

#include "tests/support/phantom_data.h"

namespace {

// Where the two rows of teeth meet in a CT of both jaws, closed or open, and that a CT of one jaw
// has no such place, not even between its crowns and its roots.
TEST(MatchingViews, TheJawsSplitWhereTheirRowsOfTeethMeetAndNowhereInACtOfOne) {
  double top = -1e9;
  for (const phantom::Tooth& tooth : phantom::truth().teeth) top = std::max(top, tooth.cusp[2]);
  constexpr double kVoxel = 0.5;
  // Its last slice lies just below the highest cusps.
  const phantom::Volume lower = phantom::makeVolume(
      {.voxelSize = kVoxel, .low = {-42, -42, -26}, .high = {42, 34, top - 0.5}});
  const double mirror = lower.origin[2] + (lower.size[2] - 0.5) * kVoxel;
  const Box3d everywhere(Point3d(-1e3, -1e3, -1e3), Point3d(1e3, 1e3, 1e3));

  EXPECT_FALSE(findJawSplit(*test::imageOf(lower), everywhere));
  struct Case {
    int gap;
    double meeting;
  };
  for (const auto& [gap, meeting] : {Case{0, mirror}, Case{8, mirror + 4 * kVoxel}}) {
    const auto split = findJawSplit(*test::withMirroredJaw(lower, gap), everywhere);
    ASSERT_TRUE(split) << gap;
    EXPECT_NEAR(split->z, meeting, 1.0) << gap;
    // The rows' teeth lie on their own sides, across the arch's width.
    EXPECT_LT(split->lowerTeeth.max.z(), split->z + 1e-9) << gap;
    EXPECT_GT(split->upperTeeth.min.z(), split->z - 1e-9) << gap;
    for (const phantom::Tooth& tooth : phantom::truth().teeth) {
      if (!tooth.present) continue;
      EXPECT_TRUE(
          split->lowerTeeth.contains({tooth.cusp[0], tooth.cusp[1], split->lowerTeeth.min.z()}))
          << gap << ' ' << tooth.fdi;
    }
  }
}

}  // namespace
