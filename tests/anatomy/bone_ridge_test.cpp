#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "anatomy/ridge/bone_ridge.h"
#include "tests/support/phantom_data.h"
#include "tools/phantom/phantom.h"
#include "volume/voxels.h"

namespace {

constexpr double kDegree = std::numbers::pi / 180;

double degreesBetween(const Vec3d& a, const Vec3d& b) {
  return std::acos(std::clamp(dot(a.normalized(), b.normalized()), -1.0, 1.0)) / kDegree;
}

/// A ridge along y whose flat top ends with the voxels at z = 0 and whose middle leans by `tilt`
/// degrees towards +x on the way up: cortical walls 1.5 mm thick around a soft inside, in soft
/// tissue. Halfway between the two values, its surface lies halfway between voxel centres.
ImagePointer tiltedRidge(double tilt, double halfWidth) {
  const double s = std::sin(tilt * kDegree), c = std::cos(tilt * kDegree);
  const VoxelGrid grid{{100, 20, 100}, {0.5, 0.5, 0.5}, {-25, -5, -40}};
  return makeImage(grid, [&](int i, int j, int k) -> std::int16_t {
    const double x = grid.origin[0] + 0.5 * i, z = grid.origin[2] + 0.5 * k;
    (void)j;
    const double across = std::abs(x * c - z * s);
    if (z > 0 || across > halfWidth) return 40;
    return across > halfWidth - 1.5 || z > -1.5 ? 1400 : 380;
  });
}

TEST(BoneRidge, TheImplantStandsOnTheCrestInTheMiddleOfTheRidgeAlongItsCourse) {
  const struct {
    const char* name;
    double tilt, halfWidth;
    Point3d from;
    Point3d crest;
    double leans;  ///< Degrees towards +x.
  } cases[] = {
      {"upright", 0, 4, {1.5, 0, 8}, {0, 0, 0.25}, 0},
      {"leaning", 12, 4, {1.5, 0, 8}, {0.05, 0, 0.25}, 12},
      {"leaning away", -9, 4, {-1, 0, 8}, {-0.04, 0, 0.25}, -9},
      {"from within its top", 12, 4, {0.5, 0, -0.8}, {0.05, 0, 0.25}, 12},
      // Walls beyond reach: the crest straight below, without a tilt.
      {"too wide to follow", 12, 14, {1.5, 0, 8}, {1.5, 0, 0.25}, 0},
  };
  for (const auto& [name, tilt, halfWidth, from, crest, leans] : cases) {
    SCOPED_TRACE(name);
    const ImagePointer ct = tiltedRidge(tilt, halfWidth);
    const auto site = findRidgeSite(
        *ct,
        {.point = from, .outward = {0, 0, 1}, .across = {1, 0, 0}, .boneLevel = 720, .depth = 12});
    ASSERT_TRUE(site);
    EXPECT_LT(distanceBetween(site->crest, crest), 0.15) << site->crest;
    const Vec3d expected(std::sin(leans * kDegree), 0, std::cos(leans * kDegree));
    EXPECT_LT(degreesBetween(site->axis, expected), 0.5) << site->axis;
  }
}

TEST(BoneRidge, NoBoneWithinReachGivesNoSite) {
  const ImagePointer ct = tiltedRidge(0, 4);
  // Beside the ridge, and above it farther than the search goes.
  for (const Point3d from : {Point3d(15, 0, 8), Point3d(0, 0, 45)}) {
    EXPECT_FALSE(findRidgeSite(*ct, {.point = from, .outward = {0, 0, 1}, .across = {1, 0, 0}}));
  }
}

// Against what the phantom says of its gap: from the arch, at the height where the journey draws
// it, down to where its missing teeth stood.
TEST(BoneRidge, ThePhantomsSitesAreFoundFromTheArchAboveThem) {
  const phantom::Truth& truth = phantom::truth();
  for (const phantom::ImplantSite& site : truth.implantSites) {
    SCOPED_TRACE(site.fdi);
    const Point3d crest(site.crest.data());
    // The same voxels on either side, mirrored.
    const bool left = crest[0] > 0;
    const ImagePointer ct =
        test::imageOf(phantom::makeVolume({.voxelSize = 0.5,
                                           .low = {left ? 8.0 : -36.0, -26, -36},
                                           .high = {left ? 36.0 : -8.0, 4, 4}}));
    // The arch's point nearest to the site seen from above, and the arch's direction there.
    std::size_t nearest = 1;
    const auto flatDistance = [&](std::size_t i) {
      return std::hypot(truth.arch[i][0] - crest[0], truth.arch[i][1] - crest[1]);
    };
    for (std::size_t i = 1; i + 1 < truth.arch.size(); ++i) {
      if (flatDistance(i) < flatDistance(nearest)) nearest = i;
    }
    const Point3d a(truth.arch[nearest - 1].data()), b(truth.arch[nearest + 1].data());
    const Vec3d distal = (b - a).normalized();
    const Point3d onArch(truth.arch[nearest][0], truth.arch[nearest][1], -4);
    const auto found = findRidgeSite(*ct, {.point = onArch,
                                           .outward = {0, 0, 1},
                                           .across = {distal[1], -distal[0], 0},
                                           .boneLevel = 700,
                                           .depth = 13});
    ASSERT_TRUE(found);
    // The arch's point lies up to a millimetre along the arch from the site.
    EXPECT_LT(std::abs(found->crest[2] - crest[2]), 0.5) << found->crest;
    EXPECT_LT(std::abs(dot(found->crest - crest, Vec3d(distal[1], -distal[0], 0))), 0.6);
    EXPECT_LT(degreesBetween(found->axis, Vec3d(site.axis.data())), 3.5) << found->axis;
  }
}

}  // namespace
