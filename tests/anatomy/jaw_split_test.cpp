#include "anatomy/jaw_split.h"

#include <gmock/gmock.h>

#include "tests/support/phantom_data.h"

namespace {

// `jaw` beneath the two tables of a skull, each 4 mm of bone as bright as dentine, with 3 mm of
// spongy bone between them, the lower one `above` mm over the CT's top.
ImagePointer underASkull(const phantom::Volume& jaw, double above) {
  namespace hu = phantom::hounsfield;
  const double voxel = jaw.voxelSize;
  const int table = static_cast<int>(std::lround(4 / voxel));
  const int diploe = static_cast<int>(std::lround(3 / voxel));
  const int first = jaw.size[2] + static_cast<int>(std::lround(above / voxel));
  const VoxelGrid grid{
      {jaw.size[0], jaw.size[1], first + 2 * table + diploe}, {voxel, voxel, voxel}, jaw.origin};
  return makeImage(grid, [&](int i, int j, int k) -> std::int16_t {
    if (k < jaw.size[2])
      return jaw.voxels[(static_cast<std::size_t>(k) * grid.size[1] + j) * grid.size[0] + i];
    if (k < first) return hu::kAir;
    const int within = k - first;
    return within >= table && within < table + diploe ? hu::kSpongyBone : 1800;
  });
}

// Where the two rows of teeth meet in a CT of both jaws, closed or open, and that a CT of one jaw
// has no such place, not even between its crowns and its roots, nor in the skull above them.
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
  // Layers of bone with less between them, far from the teeth, are no second row: cut there, the
  // view of the case's jaw would lose its teeth.
  EXPECT_FALSE(findJawSplit(*underASkull(lower, 40), everywhere));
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
