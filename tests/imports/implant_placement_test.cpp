/*
 * Checks that an implant's axis, coronal end, length and platform depth can be found from its
 * mesh. Each test revolves a profile whose coronal end is the origin and whose axis is +z, moves
 * it by a known transform, and compares where the found placement sends that origin and axis with
 * where they belong.
 */
#include "imports/implant_placement.h"

#include <gtest/gtest.h>
#include <vtkPolyData.h>

#include <cmath>
#include <numbers>

#include "casefile/meshes/mesh_conversions.h"
#include "tests/imports/export_fixture.h"

namespace {

using test::implantMesh;
using test::ImplantShape;

// The turn is applied first, about the origin, and the shift after it, so the implant's coronal
// end lands exactly on `at`.
ON_Xform tilted(double degrees, const ON_3dVector& about, const ON_3dVector& at) {
  return ON_Xform::Translation(at) *
         ON_Xform::Rotation(degrees * std::numbers::pi / 180, about, {});
}

vtkSmartPointer<vtkPolyData> placedMesh(const ImplantShape& shape, const ON_Xform& placement) {
  CFlatMesh mesh = test::placedImplantMesh(shape, placement);
  return meshToPolyData(&mesh);
}

double angleDegrees(const ON_3dVector& a, const ON_3dVector& b) {
  // Rounding can push the cosine of parallel vectors just past 1, where acos gives NaN and the
  // comparisons below would fail; hence the clamp.
  const double c = (a.x * b.x + a.y * b.y + a.z * b.z) / (a.Length() * b.Length());
  return std::acos(std::clamp(c, -1.0, 1.0)) * 180 / std::numbers::pi;
}

struct PlacementCase {
  const char* name;
  ImplantShape shape;
  ON_Xform truth;
  // 0 for the upper jaw, 1 for the lower.
  int jaw;
  bool hint;
};

TEST(ImplantFromPartnerMesh, FindsAxisCoronalEndLengthAndPlatform) {
  // Half a turn about x sends +z to -z, so the upper implant points down before it is tilted.
  const ON_Xform upright = ON_Xform::Rotation(std::numbers::pi, {1, 0, 0}, {});
  const PlacementCase cases[] = {
      {"lower, tilted", {2.0, 11.5, 1.5}, tilted(17, {1, 2, 0}, {12, -30, 4}), 1, false},
      {"upper, turned down",
       {1.8, 10, 0.8},
       tilted(12, {0, 1, 0}, {-8, 25, 40}) * upright,
       0,
       false},
      // About as short as it is wide: only the order's orientation tells the axis.
      {"6 mm wide, 4 mm long", {2.7, 4, 1.2}, tilted(9, {1, -1, 0}, {5, 5, 5}), 1, true},
  };
  for (const auto& [name, shape, truth, jaw, hint] : cases) {
    SCOPED_TRACE(name);
    auto mesh = placedMesh(shape, truth);
    const ON_3dVector axis = truth * ON_3dVector(0, 0, 1);
    // An order's orientation is rounded; 8 degrees off still picks the right direction.
    const ON_3dVector given = ON_Xform::Rotation(8 * std::numbers::pi / 180, {0, 1, 1}, {}) * axis;
    const ImplantPlacement found =
        computeImplantPlacement(*mesh, jaw, hint ? std::optional(given) : std::nullopt);

    // The mesh is a body of revolution, so a turn about its own axis cannot be told from it; only
    // the axis and the origin are compared.
    EXPECT_LT(angleDegrees(found.placement * ON_3dVector(0, 0, 1), axis), 0.1);
    EXPECT_LT((found.placement * ON_3dPoint(0, 0, 0)).DistanceTo(truth * ON_3dPoint(0, 0, 0)),
              0.05);
    EXPECT_NEAR(found.length, shape.length, 0.05);
    EXPECT_DOUBLE_EQ(found.platformDepth, shape.platformDepth);
  }
}

TEST(ImplantFromPartnerMesh, WideShortImplantWithoutOrientationIsPlacedAcrossItself) {
  // What the hint mends: the widest spread runs across such an implant.
  auto mesh = placedMesh({2.7, 4, 1.2}, ON_Xform::Identity());
  const ImplantPlacement found = computeImplantPlacement(*mesh, 1);
  // The collar is 2 * (2.7 + 0.3) = 6 mm wide against a length of 4 mm.
  EXPECT_GT(angleDegrees(found.placement * ON_3dVector(0, 0, 1), {0, 0, 1}), 45);
}

TEST(ImplantFromPartnerMesh, ReversedAxisKeepsLengthAndMovesOriginToTheOtherEnd) {
  auto mesh = placedMesh({2, 10, 1.5}, ON_Xform::Identity());
  const ImplantPlacement lower = computeImplantPlacementForQuadrant(*mesh, 3);
  const ImplantPlacement upper = computeImplantPlacementForQuadrant(*mesh, 2);
  EXPECT_NEAR(lower.length, upper.length, 1e-9);
  EXPECT_NEAR((lower.placement * ON_3dPoint(0, 0, 0)).z, 0, 1e-6);
  // The mesh spans z from -10 to 0, so the upper jaw's origin is the end that the lower jaw takes
  // for the tip.
  EXPECT_NEAR((upper.placement * ON_3dPoint(0, 0, 0)).z, -10, 1e-6);
  EXPECT_LT((upper.placement * ON_3dVector(0, 0, 1)).z, 0);
  // Quadrants outside 1 to 4 count as the lower jaw.
  EXPECT_NEAR((computeImplantPlacementForQuadrant(*mesh, 7).placement * ON_3dPoint(0, 0, 0)).z, 0,
              1e-6);
}

}  // namespace
