/*
 * Fits NURBS patches to triangle meshes and checks where the control points land, what stays fixed
 * and what is reported. Small planes with known heights go through the mesh fits or the
 * constrained patch fit, most of which write their result back into the surface they are given, so
 * the tests copy or rebuild the starting net to compare against. The patches meant to reach the
 * grid mesh should end at height 0. A null mesh or surface, an oversized net and a patch moved off
 * the mesh must be reported as failure through the return value.
 */
#include "kernel/modelling/patch_approximation.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "kernel/base/canvas.h"
#include "kernel/base/colour_scale.h"
#include "kernel/base/log.h"
#include "kernel/modelling/mesh_approximation.h"
#include "kernel/nurbs/constraints/constraint_kinds.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/recording_canvas.h"
#include "tests/support/test_files.h"
#include "tests/support/vtk_clearance.h"

using iTorv::NurbsSurf;

namespace {

/// The bicubic plane over [1, 9]² at height z, facing +z, with n control points a side.
NurbsSurf planeAt(double z, int n = 5) {
  // The first argument of knots is the last control point index and the second the degree. With n
  // = 5 the indices run from 0 to 4 and the points stand at 1, 3, 5, 7 and 9 along each axis.
  NurbsSurf surface(knots(n - 1, 3, 0, 1), knots(n - 1, 3, 0, 1));
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j)
      surface.setCtrlPt(i, j, Vector{1 + 8.0 * i / (n - 1), 1 + 8.0 * j / (n - 1), z});
  }
  return surface;
}

TEST(MeshApproximation, AFlatPatchLandsOnAFlatRegionWithItsKnots) {
  const CFlatMesh mesh = test::gridMesh(10);
  const NurbsSurf surface = planeAt(2);
  const auto result = approxSurfaceToMesh(surface, &mesh, false, false, nullptr, false);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->uKnots().getDistinctKnots(), surface.uKnots().getDistinctKnots());
  EXPECT_EQ(result->getNumCtrlPtsU(), 5);
  // Control points are homogeneous here, so the height is the third coordinate divided by the
  // weight.
  for (const iTorv::HomPoint& point : result->ctrlNet()) EXPECT_NEAR(point[2] / point[3], 0, 1e-6);
  EXPECT_EQ(approxSurfaceToMesh(surface, nullptr, false, false, nullptr, false), nullptr);

  const auto kept = approxSurfaceToMesh(planeAt(2), &mesh, true, true, nullptr, false);
  ASSERT_NE(kept, nullptr);
  // Indices 0, 1, 3 and 4 in either direction cover the two outer rows on every side. Of the 25
  // control points that leaves only (2, 2) free, and it alone has to drop from 2 to 0.
  for (int i = 0; i < 5; ++i) {
    for (const int j : {0, 1, 3, 4}) {
      EXPECT_EQ(kept->ctrlPt(i, j), surface.ctrlPt(i, j));
      EXPECT_EQ(kept->ctrlPt(j, i), surface.ctrlPt(j, i));
    }
  }
  EXPECT_NEAR(kept->getCtrlPt(2, 2)[2], 0, 1e-6);
}

TEST(MeshApproximation, APatchReachesATessellatedCylinder) {
  const double radius = 10;
  const CFlatMesh cylinder = test::cylinderMesh(radius, 0, 20, 96);
  NurbsSurf patch(knots(3, 3, 0, 1), knots(3, 3, 0, 1));
  // The start is a flat square at x = 11 with y from -4 to 4. It is 1 from the cylinder at y = 0
  // but about 1.7 at its edges, so the patch has to bend and not just shift.
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j)
      patch.setCtrlPt(i, j, Vector{radius + 1, -4 + 8.0 * i / 3, 6 + 8.0 * j / 3});
  }
  double deviation = 0;
  EXPECT_TRUE(approxSurfaceToMeshIterative(patch, cylinder, 0.05, nullptr, &deviation));
  EXPECT_GE(deviation, 0);
  EXPECT_LT(deviation, 0.05);
  EXPECT_LT(test::farthestFromMesh(patch, cylinder), 0.05);
}

TEST(MeshApproximation, ANetTooLargeToRefitFails) {
  const CFlatMesh mesh = test::gridMesh(10);
  // 401 points a side make 160,801 control points. The deviation starts at 0, so the -1 below must
  // come from the call.
  NurbsSurf huge = planeAt(1, 401);
  double deviation = 0;
  EXPECT_FALSE(approxSurfaceToMeshIterative(huge, mesh, 1, nullptr, &deviation));
  EXPECT_EQ(deviation, -1);
  NurbsSurf away = planeAt(1);
  for (int i = 0; i < 5; ++i) {
    // The shift puts the patch at x = 101 to 109, clear of the region the other tests fit.
    for (int j = 0; j < 5; ++j) away.setCtrlPt(i, j, away.getCtrlPt(i, j) + Vector(100, 0, 0));
  }
  EXPECT_FALSE(approxSurfaceToMeshIterative(away, mesh, 1, nullptr, &deviation));
}

TEST(PatchApproximation, KeepBoundaryKeepsTheOuterRowsInEitherMode) {
  const CFlatMesh mesh = test::gridMesh(10);
  for (const bool collectOnly : {false, true}) {
    NurbsSurf surface = planeAt(1.5);
    const NurbsSurf before = surface;
    PatchDeviations deviations;
    ASSERT_TRUE(approxPatchConstrained(
        &surface, &mesh, {.collectOnly = collectOnly, .keepBoundary = true}, &deviations));
    for (int k = 0; k < 5; ++k) {
      // Each k names one point on each of the four sides, so corners are compared twice. Exact
      // equality is asked for: the rim must not be moved at all.
      for (const auto& [i, j] :
           {std::pair(k, 0), std::pair(k, 4), std::pair(0, k), std::pair(4, k)})
        EXPECT_EQ(surface.ctrlPt(i, j), before.ctrlPt(i, j)) << i << ' ' << j;
    }
    // The rim is held at 1.5, so the centre only has to come within 0.3 of the mesh.
    EXPECT_NEAR(surface.getCtrlPt(2, 2)[2], 0, 0.3);
    ASSERT_FALSE(deviations.values.empty());
    EXPECT_EQ(deviations.values.count() % 6, 0);
  }
  EXPECT_FALSE(approxPatchConstrained(nullptr, &mesh, {}));
}

TEST(PatchApproximation, ACollapsedSideIsTiedAndDeviationsAreSignedAndDrawn) {
  const CFlatMesh mesh = test::gridMesh(10);
  NurbsSurf surface = planeAt(-1);
  // All five points of row i = 0 coincide, so this side of the patch is a single point.
  for (int j = 0; j < 5; ++j) surface.setCtrlPt(0, j, Vector(1, 5, -1));
  surface.addBoundaryPosition(uvWest);
  CColorCoding colours;
  test::RecordingCanvas canvas;
  PatchDeviations deviations{.colours = &colours, .canvas = &canvas};
  ASSERT_TRUE(approxPatchConstrained(&surface, &mesh, {}, &deviations));
  int ties = 0;
  int weights = 0;
  for (const auto& constraint : surface.constraints()) {
    // Each tie must link the row's first point (0, 0) to another point of row 0. Four ties hold
    // the other four to it, and without them the fit could pull the side open.
    if (const auto* tie = dynamic_cast<const CIJRelationConstraint*>(constraint.get())) {
      EXPECT_EQ(std::pair(tie->i1, tie->j1), std::pair(0, 0));
      EXPECT_EQ(tie->i2, 0);
      ++ties;
    }
    if (dynamic_cast<const CFixWeightsConstraint*>(constraint.get())) ++weights;
  }
  EXPECT_EQ(ties, 4);
  EXPECT_EQ(weights, 1);
  for (int j = 1; j < 5; ++j)
    EXPECT_LT(
        distanceBetween(surface.getCtrlPt(0, j).toVertex(), surface.getCtrlPt(0, 0).toVertex()),
        1e-6);
  ASSERT_EQ(canvas.primitives, std::vector{Canvas::Primitive::Points});
  EXPECT_EQ(canvas.vertices.size() * 6, static_cast<std::size_t>(deviations.values.count()));
  EXPECT_EQ(canvas.colours.size(), canvas.vertices.size());

  // Collected only: the control points move onto the mesh and each is reported at its hit, by
  // its distance from the control point, negative where the mesh lies in front of the patch.
  for (const double z : {-1.0, 1.0}) {
    NurbsSurf patch = planeAt(z);
    PatchDeviations collected;
    approxPatchConstrained(&patch, &mesh, {.collectOnly = true}, &collected);
    // Six numbers for each of the 25 control points make 150. The sixth is the height of the hit,
    // 0 on the mesh, and the third carries the signed deviation, -1 for the patch below and 1 for
    // the one above.
    ASSERT_EQ(collected.values.count(), 6 * 25);
    for (int k = 0; k < 25; ++k) {
      EXPECT_EQ(collected.values[6 * k + 5], 0);
      EXPECT_NEAR(collected.values[6 * k + 2], z, 1e-5);
    }
    EXPECT_NEAR(patch.getCtrlPt(2, 2)[2], 0, 1e-6);
  }
}

TEST(PatchApproximation, NoDebugFileWithoutLogging) {
  const test::ScratchFolder folder;
  logfile::setDebugFolder(folder.path());
  // An empty folder proves something only while logging is off, so this is asserted before the fit
  // runs.
  ASSERT_FALSE(logfile::isLogging());
  const CFlatMesh mesh = test::gridMesh(10);
  NurbsSurf surface = planeAt(1.5);
  ASSERT_TRUE(approxPatchConstrained(&surface, &mesh, {}));
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(PatchApproximation, RandomFacePointsStayInsideTheirTriangle) {
  CFlatMesh domain;
  domain.addVertex({0, 0, 0});
  domain.addVertex({1, 0, 0});
  domain.addVertex({0, 1, 0});
  domain.addPolygon({0, 1, 2});
  // The corner (0, 0) is left at the origin, so the plane scales parameters by 1/√2 and the
  // domain's hypotenuse of √2 becomes 1 long.
  const NurbsSurf plane = [] {
    NurbsSurf surface(knots(1, 1, 0, 1), knots(1, 1, 0, 1));
    surface.setCtrlPt(1, 0, Vector(1.0 / std::sqrt(2), 0, 0));
    surface.setCtrlPt(0, 1, Vector(0, 1.0 / std::sqrt(2), 0));
    surface.setCtrlPt(1, 1, Vector(1.0 / std::sqrt(2), 1.0 / std::sqrt(2), 0));
    return surface;
  }();
  MK::List<CVertex<float, 2>> points;
  ASSERT_TRUE(randomFacePoints(plane, domain, 0, points, 0.5));
  EXPECT_EQ(points.count(), 8);  // the longest side, the hypotenuse, is 1 long on the surface
  for (const CVertex<float, 2>& point : points) {
    // With the sum below, these bound the three barycentric coordinates: each is at least 0.01,
    // less 0.0001 for float rounding.
    EXPECT_GE(point[0], 0.0099f);
    EXPECT_GE(point[1], 0.0099f);
    EXPECT_LE(point[0] + point[1], 0.9901f);
  }
}

}  // namespace
