#include <gtest/gtest.h>

#include <cmath>

#include "anatomy/ridge/body_in_bone.h"
#include "anatomy/ridge/bone_ridge.h"
#include "tests/support/biting_jaw.h"

namespace {

using test::BitingJaw;

/// On the arch, 30 degrees from its end on either side: among the left crowns, or over the
/// right side's bare ridge.
Point3d onArch(bool left) {
  return {(left ? 1 : -1) * BitingJaw::kRadius * std::sqrt(3) / 2, -BitingJaw::kRadius / 2, 0};
}

Vec3d outOfArch(const Point3d& point) { return Vec3d(point[0], point[1], 0).normalized(); }

RidgeQuery queryAt(const Point3d& point) {
  return {.point = point,
          .outward = {0, 0, 1},
          .across = outOfArch(point),
          .boneLevel = 800,
          .depth = 13,
          .radius = 2.5};
}

class ImplantInBone : public testing::Test {
 protected:
  static void SetUpTestSuite() { ct = BitingJaw::image().Get(), ct->Register(nullptr); }
  static void TearDownTestSuite() { ct->UnRegister(nullptr), ct = nullptr; }
  static vtkImageData* ct;
};
vtkImageData* ImplantInBone::ct = nullptr;

// Below a bare ridge whose crest stays under the bone level, the level is first reached inside
// the mandible's lower border: standing there, the implant hung below the jaw.
TEST_F(ImplantInBone, TheSiteBelowAFaintCrestIsTheRidgesTopNotTheLowerBorder) {
  const Point3d point = onArch(false);
  const auto site = findRidgeSite(*ct, queryAt(point));
  ASSERT_TRUE(site);
  EXPECT_NEAR(site->crest[2], BitingJaw::kCrest, 2) << site->crest;
  const BodyInBone body =
      measureBodyInBone(*ct, 800, {site->crest, site->axis, outOfArch(point), 13, 2.5});
  EXPECT_EQ(body.outside, 0);
}

// A point of the arch inside a crown: the crown's top is no crest, and the bone under it holds
// the tooth's root. No site, and the reason.
TEST_F(ImplantInBone, UnderACrownTheSearchFindsNoSiteAndSaysThatAToothStandsThere) {
  const RidgeSearch search = searchRidge(*ct, queryAt(onArch(true)));
  EXPECT_FALSE(search.site) << search.site->crest;
  EXPECT_EQ(search.miss, RidgeMiss::Tooth);
}

TEST_F(ImplantInBone, TheBodyOutsideTheBoneIsMeasuredAlongItsLength) {
  const Point3d arch = onArch(false);
  const Vec3d across = outOfArch(arch);
  const auto at = [&](double shoulderHeight, double offsetAcross) {
    return Point3d(arch[0], arch[1], shoulderHeight) + offsetAcross * across;
  };
  const struct {
    const char* name;
    Point3d shoulder;
    double outside, tolerance;
  } cases[] = {
      {"in the middle of the ridge", at(-9, 0), 0, 0},
      {"through the canal", at(-12, 0), 0, 0},
      {"its apex 3 mm through the lower border", at(-18, 0), 3, 0.5},
      {"hung below the jaw", at(-26.5, 0), 11.5, 0.5},
      {"beside the ridge", at(-9, 8), 12.5, 0},
      {"half out of its buccal wall", at(-9, 4), 12.5, 0},
  };
  for (const auto& [name, shoulder, outside, tolerance] : cases) {
    SCOPED_TRACE(name);
    const BodyInBone body = measureBodyInBone(*ct, 800, {shoulder, {0, 0, 1}, across, 13, 2.5});
    EXPECT_NEAR(body.outside, outside, tolerance);
    EXPECT_EQ(body.inBone(), outside == 0);
  }
}

}  // namespace
