#include <gtest/gtest.h>

#include <cmath>

#include "anatomy/ridge/bone_ridge.h"
#include "volume/voxels.h"

namespace {

/// Soft tissue (0) below z = 0 and air above; a jaw 12 mm across from z = -34 up to its crest at
/// z = -8, whose base below z = -20 is bright (1000, with a cortex of 1200), and whose ridge above
/// it reads `ridge` with a cortex of `cortex` 1.5 mm thick; beside it, 10 mm out, a root-like rod
/// of 1000. The grey values are no scanner's: only their contrast counts.
ImagePointer jawWithAFaintRidge(double ridge, double cortex) {
  const VoxelGrid grid{{81, 41, 101}, {0.5, 0.5, 0.5}, {-20, -10, -45}};
  return makeImage(grid, [&](int i, int j, int k) -> std::int16_t {
    const double x = grid.origin[0] + i * 0.5, z = grid.origin[2] + k * 0.5;
    (void)j;
    if (z > 0) return -1000;
    if (std::abs(x - 13) <= 1.5 && z >= -32 && z <= -18) return 1000;
    if (std::abs(x) > 6 || z < -34 || z > -8) return 0;
    const bool wall = std::abs(x) > 4.5 || z > -9.5;
    if (z < -20) return wall || z < -32.5 ? 1200 : 1000;
    return static_cast<std::int16_t>(wall ? cortex : ridge);
  });
}

RidgeQuery queryAt(double boneLevel) {
  return {.point = {0, 0, 0},
          .outward = {0, 0, 1},
          .across = {1, 0, 0},
          .boneLevel = boneLevel,
          .depth = 10,
          .radius = 2};
}

// The case's level lies above the faint ridge and is first reached at the jaw's bright base: a
// body standing there was in bone, 12 mm below the crest. By the jaw's own contrast the base lies
// inside the jaw; the site is the ridge's crest.
TEST(GapRidgeImplant, AFaintRidgeOnABrightBaseStandsOnItsOwnCrest) {
  const ImagePointer ct = jawWithAFaintRidge(250, 500);
  for (const double level : {600.0, 900.0}) {
    SCOPED_TRACE(level);
    const RidgeSearch search = searchRidge(*ct, queryAt(level));
    ASSERT_TRUE(search.site) << static_cast<int>(search.miss);
    EXPECT_NEAR(search.site->crest[2], -8, 1) << search.site->crest;
    EXPECT_LT(search.level, level);
  }
}

// A ridge whose cortex is fainter than a trusted share of the jaw's contrast: gums may read as
// bright. No site is taken, and the reason is the faint ridge, not a want of bone (the jaw's bright
// base lies within reach of every level); the search tells the level at which a body would stand
// in bone, and a user who sets that level and searches again is placed only where it said so: a
// level below the trusted share takes no site by itself, and then says so again.
TEST(GapRidgeImplant, ARidgeNearTheSoftTissuesGreyNamesALevelThatPlacesOnlyWhereItSaysSo) {
  const ImagePointer ct = jawWithAFaintRidge(150, 200);
  const RidgeSearch atCase = searchRidge(*ct, queryAt(600));
  EXPECT_FALSE(atCase.site) << atCase.site->crest;
  ASSERT_TRUE(atCase.placingLevel);
  EXPECT_LT(*atCase.placingLevel, 200);
  EXPECT_GT(*atCase.placingLevel, 100);
  EXPECT_NEAR(atCase.softTissue, 0, 50);
  const double trusted = trustedBoneLevel(*ct, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 600);
  for (const double level : {600.0, trusted, *atCase.placingLevel}) {
    SCOPED_TRACE(level);
    const RidgeSearch search = searchRidge(*ct, queryAt(level));
    EXPECT_FALSE(search.site) << search.site->crest;
    EXPECT_EQ(search.miss, RidgeMiss::FaintRidge);
    ASSERT_TRUE(search.placingLevel);
    const RidgeSearch followed = searchRidge(*ct, queryAt(*search.placingLevel));
    EXPECT_EQ(search.placesAtPlacingLevel, followed.site.has_value());
    EXPECT_FALSE(search.placesAtPlacingLevel);
  }
}

}  // namespace
