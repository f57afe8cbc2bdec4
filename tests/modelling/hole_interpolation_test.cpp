/*
 * Cuts holes into a sphere and a flat grid by copying only the polygons to keep, then closes them
 * with fillHoleByInterpolation along a boundary loop of the holed mesh. The loop must come from
 * the mesh that is filled, since its edges refer to that mesh. Results are judged by polygon
 * count, volume, area and normals, by undoing the fill, and for the wide hole by VTK.
 */
#include "kernel/modelling/hole_interpolation.h"

#include "kernel/mesh/flat_mesh.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/vtk_verdict.h"

namespace {

using namespace test;

/// A sphere without the polygons near its top.
CFlatMesh sphereWithHole(double radius, double below) {
  const CFlatMesh sphere = sphereMesh({0, 0, 0}, radius, 24);
  MK::List<int> kept;
  for (int polygon = 0; polygon < sphere.getNumberOfPolygons(); ++polygon) {
    if (sphere.getPolygonCentroid(polygon).z() < below) kept.push_back(polygon);
  }
  CFlatMesh holed;
  sphere.copyPolygonsTo(kept, holed);
  return holed;
}

// Uses EXPECT because ASSERT needs a function that returns nothing. Without a loop it returns an
// empty one, so that the test fails instead of reading past the list.
Mesh::EdgeList onlyLoop(const CFlatMesh& mesh) {
  const MK::List<Mesh::EdgeList> loops = mesh.getBoundaryLoops();
  EXPECT_EQ(loops.count(), 1);
  return loops.empty() ? Mesh::EdgeList() : loops[0];
}

TEST(FillHoleByInterpolation, ClosesAHoleOfACurvedSurfaceFacingAsItDoes) {
  const CapturedDiagnostics quiet;
  for (const int neighbourhood : {0, 1}) {
    CFlatMesh mesh = sphereWithHole(5, 4);
    const int polygons = mesh.getNumberOfPolygons();
    const Mesh::EdgeList loop = onlyLoop(mesh);
    ASSERT_TRUE(fillHoleByInterpolation(mesh, loop, 0.01, neighbourhood));
    // A loop of n edges closed without new vertices takes n - 2 triangles: 10 edges would take 8.
    EXPECT_EQ(mesh.getNumberOfPolygons(), polygons + loop.count() - 2);
    EXPECT_THAT(mesh, IsClosedSolidNear(4.0 / 3 * std::numbers::pi * 125, 0.05 * 523));
    // One undo has to take back the whole fill, not just a part of it.
    EXPECT_TRUE(mesh.undoLastDelete());
    EXPECT_EQ(mesh.getNumberOfPolygons(), polygons);
  }
}

TEST(FillHoleByInterpolation, ClosesAFlatHoleAndRefusesTooShortALoop) {
  const CapturedDiagnostics quiet;
  CFlatMesh plate = gridMesh(6);
  MK::List<int> kept;
  for (int polygon = 0; polygon < plate.getNumberOfPolygons(); ++polygon) {
    const Point3f c = plate.getPolygonCentroid(polygon);
    // Drops the polygons with centroids in the square from 2 to 4, which leaves a hole of 2 by 2
    // cells.
    if (std::abs(c.x() - 3) > 1 || std::abs(c.y() - 3) > 1) kept.push_back(polygon);
  }
  CFlatMesh holed;
  plate.copyPolygonsTo(kept, holed);
  const MK::List<Mesh::EdgeList> loops = holed.getBoundaryLoops();
  ASSERT_EQ(loops.count(), 2);
  // The plate's outer rim is a boundary loop too. It has 24 edges and the hole has 8, so the
  // shorter loop is the hole.
  const Mesh::EdgeList& hole = loops[0].count() < loops[1].count() ? loops[0] : loops[1];
  ASSERT_TRUE(fillHoleByInterpolation(holed, hole, 0.01, 0));
  // Only the outer rim stays open, and the area is back at 32 + 4 = 36.
  EXPECT_EQ(holed.countBoundaryLoops(), 1);
  EXPECT_NEAR(holed.getTotalArea(), 36, 1e-4);
  for (int polygon = 0; polygon < holed.getNumberOfPolygons(); ++polygon)
    ASSERT_GT(holed.getPolygonNormal(polygon).z(), 0.99);
  EXPECT_FALSE(
      fillHoleByInterpolation(holed, Mesh::EdgeList(hole.begin(), hole.begin() + 2), 0.01, 0));
}

TEST(FillHoleByInterpolation, DrawsTheSurfaceOntoAWideHoleOfASphere) {
  const CapturedDiagnostics diagnostics;
  // Cut at half the radius, the hole has a rim about sqrt(100 - 25) = 8.7 from the axis of a
  // sphere of radius 10; in the first test it is about 3 of 5.
  CFlatMesh mesh = sphereWithHole(10, 5);
  ASSERT_TRUE(fillHoleByInterpolation(mesh, onlyLoop(mesh), 0.01, 1));
  EXPECT_THAT(diagnostics.text(), testing::HasSubstr("InterpolateTo got the job done."));
  const Verdict verdict = judgeWithVtk(mesh);
  EXPECT_TRUE(verdict.isSolid());
  EXPECT_EQ(verdict.parts, 1);
}

}  // namespace
