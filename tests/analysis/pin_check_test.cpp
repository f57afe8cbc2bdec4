/*
 * Builds synthetic scans of a check pin at a known placement, runs the pin search from the planned
 * placement and compares what it finds with the known one. Points at several heights are compared,
 * so that an error in shift and an error in tilt both show. Further tests cover a scan whose pin
 * stands far from the plan, the choice of radius by kit, and the axis correction that gives the
 * search a better start.
 */
#include "analysis/pin_check.h"

#include <gmock/gmock.h>

#include <numbers>

#include "tests/analysis/scanned_pin.h"

namespace {

constexpr double kDegree = std::numbers::pi / 180;

ON_3dPoint pointOf(const ON_Xform& placement, double z) { return placement * ON_3dPoint(0, 0, z); }

double angleBetween(const ON_Xform& a, const ON_Xform& b) {
  ON_3dVector u = a * ON_3dVector(0, 0, 1), v = b * ON_3dVector(0, 0, 1);
  u.Unitize();
  v.Unitize();
  // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN; the
  // clamp makes that 0 degrees.
  return std::acos(std::clamp(ON_DotProduct(u, v), -1.0, 1.0)) / kDegree;
}

const CheckPinModel kPin{.radius = 2.25, .length = 19, .top = 28};

// Tilted about the middle of the pin, so that both its ends stay within the fit's pairing limit.
ON_Xform realisedPlacement() {
  // The pin runs from 9 to 28, with its middle at 18.5. The tilt moves its ends about 0.5 mm in
  // opposite directions, so with the shift the top comes to x near 0, the bottom to about -1 and
  // the point at -10 to about -2.
  return ON_Xform::Translation({-0.5, 0, 0}) *
         ON_Xform::Rotation(3 * kDegree, {0, 1, 0}, {0, 0, kPin.top - kPin.length / 2});
}

TEST(TemplateCheck, ATiltedAndShiftedPinGivesTheRealisedImplantPlacement) {
  const ON_Xform planned = ON_Xform::Identity();
  const ON_Xform realised = realisedPlacement();
  const auto scan = test::scannedPin(kPin, realised);
  const auto found = findCheckPin(*scan, planned, kPin);
  ASSERT_TRUE(found);
  EXPECT_NEAR(angleBetween(found->realised, planned), 3, 0.1);
  // The apex of a 10 mm implant, where the tilt shows most.
  for (const double z : {0.0, -10.0, kPin.top})
    EXPECT_LT(pointOf(found->realised, z).DistanceTo(pointOf(realised, z)), 0.02) << z;
  EXPECT_GT(found->pin.getNumberOfPolygons(), 0);
}

TEST(TemplateCheck, NoPinInTheScanIsNoPinFound) {
  const auto elsewhere = test::scannedPin(kPin, ON_Xform::Translation({30, 0, 0}));
  EXPECT_FALSE(findCheckPin(*elsewhere, ON_Xform::Identity(), kPin));
}

TEST(TemplateCheck, ThePinRadiusFollowsTheKit) {
  struct Case {
    int kit;
    double diameter, expected;
  };
  // Kit 51 changes its radius between diameters 3.3 and 3.4; kit 7 gives back the 1.5 passed in.
  for (const auto& [kit, diameter, expected] :
       {Case{1, 4, 2.65}, Case{21, 4, 2.65}, Case{6, 4, 2.25}, Case{51, 3.3, 1.76},
        Case{51, 3.4, 2.26}, Case{7, 4, 1.5}})
    EXPECT_DOUBLE_EQ(standardCheckPinRadius(kit, diameter, 1.5), expected) << kit;
}

}  // namespace

namespace {

const CheckPinModel kPartnerPin{.radius = 1.1, .length = 16, .top = 22};

TEST(TemplateCheck, ThePartnersPinIsFirstMovedOntoThePinThatTheScanShows) {
  // The scanned pin stands 0.5 mm off the planned axis and slightly tilted.
  const ON_Xform realised = ON_Xform::Translation({0.5, 0, 0}) *
                            ON_Xform::Rotation(kDegree, {1, 0, 0}, {0, 0, kPartnerPin.top});
  const auto scan = test::scannedPin(kPartnerPin, realised);
  const ON_Xform pinTop = ON_Xform::Translation({0, 0, kPartnerPin.top});
  const C3DTransformation toScanned = computePinAxisCorrection(*scan, pinTop, kPartnerPin.radius);
  const Point3d top = toScanned.transformVertex(Point3d(0, 0, kPartnerPin.top));
  const ON_3dPoint truth = realised * ON_3dPoint(0, 0, kPartnerPin.top);
  // A first guess from the facets' centroids, which the fit then refines.
  EXPECT_LT(ON_3dPoint(top[0], top[1], top[2]).DistanceTo(truth), 0.25);

  const auto found = findCheckPin(*scan, ON_Xform::Identity(), kPartnerPin, toScanned);
  ASSERT_TRUE(found);
  for (const double z : {0.0, kPartnerPin.top})
    EXPECT_LT(pointOf(found->realised, z).DistanceTo(pointOf(realised, z)), 0.02) << z;
}

TEST(TemplateCheck, TooLittleScanNearThePlannedAxisLeavesThePinWhereItWasPlanned) {
  const auto far = test::scannedPin(kPartnerPin, ON_Xform::Translation({40, 0, 0}));
  const C3DTransformation none =
      computePinAxisCorrection(*far, ON_Xform::Translation({0, 0, 22}), kPartnerPin.radius);
  // The point must come back unchanged, so the correction may neither shift nor turn it.
  EXPECT_EQ(none.transformVertex(Point3d(1, 2, 3)), Point3d(1, 2, 3));
}

}  // namespace
