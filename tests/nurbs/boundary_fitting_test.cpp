#include "kernel/nurbs/construction/boundary_fitting.h"

#include <gmock/gmock.h>

#include "kernel/nurbs/on_surface/iso_parametric_curve.h"
#include "kernel/nurbs/projection/projection.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/splines.h"

using iTorv::NurbsSurf;

namespace {

// The bicubic square [0, 3]² in z = 0, its control points one apart.
NurbsSurf flatPatch() {
  NurbsSurf patch(knots(3, 3, 0, 1), knots(3, 3, 0, 1));
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) patch.setCtrlPt(i, j, Vector{double(i), double(j), 0});
  }
  return patch;
}

// The plane through the x axis that rises towards -y at 45°: x along u, (0, -1, 1) / √2 along v.
NurbsSurf tiltedPlane() {
  NurbsSurf plane(knots(1, 1, 0, 1), knots(1, 1, 0, 1));
  const Vector up = Vector{0, -1, 1} / std::sqrt(2.0);
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) plane.setCtrlPt(i, j, Vector{4.0 * i - 0.5, 0, 0} + 2.0 * j * up);
  }
  return plane;
}

TEST(BoundaryFitting, SideFollowsTheTargetAndMeetsItsSurfaceTangentially) {
  const test::CapturedDiagnostics diagnostics;
  const NurbsSurf plane = tiltedPlane();
  const CIsoParametricCurve edge(plane, uvSouth);  // the x axis from -0.5 to 3.5
  NurbsSurf patch = flatPatch();
  // A patch whose side bows away from the target.
  for (int i = 1; i < 3; ++i) patch.setCtrlPt(i, 0, Vector{double(i), -0.3, 0.2});
  ASSERT_TRUE(iTorv::makeG1(patch, uvSouth, edge, true, true, false, true, 0.001));
  // The side now lies on the x axis from end to end.
  EXPECT_LT(distanceBetween(patch.pointAt(0, 0), Vector{-0.5, 0, 0}), 1e-9);
  EXPECT_LT(distanceBetween(patch.pointAt(1, 0), Vector{3.5, 0, 0}), 1e-9);
  for (int k = 0; k <= 20; ++k) {
    const Vector p = patch.pointAt(k / 20.0, 0);
    EXPECT_LT(std::hypot(p[1], p[2]), 1.2e-3) << k;
    // Across the side the patch runs in the tilted plane.
    const Vector across = patch.getDerivV(k / 20.0, 0).normalized();
    EXPECT_LT(std::abs(dot(across, plane.getNormal(0.5, 0.5))), 1e-9) << k;
  }
  EXPECT_THAT(diagnostics.text(), testing::HasSubstr(" aStat = "));
  EXPECT_FALSE(iTorv::makeG1(patch, uvSouthEast, edge, true, true, false, true, 0.001));
}

TEST(BoundaryFitting, PlacingBySpacingFromTheNearerEnd) {
  NurbsSurf patch = flatPatch();
  NurbsSurf target(knots(1, 1, 0, 1));  // from x = 6 back to x = 0 at y = -1
  target.setCtrlPt(0, 0, Vector{6, -1, 0});
  target.setCtrlPt(1, 0, Vector{0, -1, 0});
  ASSERT_TRUE(iTorv::placeBoundaryOnCurve(patch, uvSouth, target));
  for (int i = 0; i < 4; ++i) {
    EXPECT_LT(distanceBetween(patch.getCtrlPt(i, 0), Vector{2.0 * i, -1, 0}), 1e-9) << i;
    EXPECT_EQ(patch.getCtrlPt(i, 1), (Vector{double(i), 1, 0}));  // no surface: no turn
  }
}

TEST(BoundaryFitting, WritingASideMovesTheAdjacentRowOnlyWhenAsked) {
  NurbsSurf curve(knots(3, 3, 0, 1));
  for (int j = 0; j < 4; ++j) curve.setCtrlPt(j, 0, Vector{-1, double(j), 1});
  for (const bool moveAdjacent : {false, true}) {
    NurbsSurf patch = flatPatch();
    ASSERT_TRUE(setBoundaryFromCurve(patch, uvWest, curve, moveAdjacent));
    for (int j = 0; j < 4; ++j) {
      EXPECT_EQ(patch.getCtrlPt(0, j), curve.getCtrlPt(j));
      EXPECT_EQ(patch.getCtrlPt(1, j), moveAdjacent ? Vector(0, j, 1) : Vector(1, j, 0));
    }
  }
  NurbsSurf patch = flatPatch();
  NurbsSurf shorter(knots(2, 2, 0, 1));
  EXPECT_FALSE(setBoundaryFromCurve(patch, uvWest, shorter, true));
  EXPECT_EQ(patch.ctrlNet(), flatPatch().ctrlNet());
  // A normal along the cross legs folds the adjacent row onto the side.
  CDataPointList normals(4, CDataPoint(Vector{0, 0, 0}, Vector{0, 0}, Vector{1, 0, 0}));
  ASSERT_TRUE(iTorv::alignCrossTangentsToNormals(patch, uvWest, normals));
  for (int j = 0; j < 4; ++j) EXPECT_EQ(patch.getCtrlPt(1, j), patch.getCtrlPt(0, j));
}

}  // namespace
