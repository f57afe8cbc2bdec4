/*
 * Checks the path from a scan to a thick plate: a curve cuts a piece out of a mesh, the rim of an
 * open mesh is turned into closed polylines, and an open piece is thickened into a solid. The
 * helpers at the top build flat plates, sphere caps and closed circles whose areas, radii and
 * volumes are known in closed form. offsetMesh changes its argument into the solid and returns the
 * shifted copy, so polygon counts are taken before the call and both meshes can be judged after
 * it. Refused input has to give a null result and leave the mesh as it was.
 */
#include "kernel/base/solvers/rbf.h"
#include "kernel/modelling/boundary_polylines.h"
#include "kernel/modelling/curve_split.h"
#include "kernel/modelling/mesh_offset_fillet.h"
#include "kernel/nurbs/construction/interpolation.h"
#include "kernel/nurbs/geometry/measures.h"
#include "kernel/nurbs/shapes/turned_surfaces.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/near.h"
#include "tests/support/vtk_verdict.h"

namespace {

using namespace test;
using iTorv::NurbsSurf;

/// n x n squares of the given size in z = 0, facing +z, with the corner (0, 0).
CFlatMesh plate(int n, float size) {
  // Only the vertices are scaled, so the polygon count stays that of the grid: plate(20, 0.5) is
  // 10 x 10 with 800 triangles.
  CFlatMesh mesh = gridMesh(n);
  for (int vertex = 0; vertex < mesh.getNumberOfVertices(); ++vertex)
    mesh.setVertex(vertex, size * mesh.getVertex(vertex));
  return mesh;
}

/// The polygons of a sphere about the origin above the height `z`.
CFlatMesh sphereCap(double radius, double z) {
  const CFlatMesh sphere = sphereMesh({0, 0, 0}, radius, 48);
  MK::List<int> above;
  // Whole polygons are kept or dropped by their centroid, so the cap's rim follows the mesh edges
  // and some of its vertices can lie a little below z.
  for (int polygon = 0; polygon < sphere.getNumberOfPolygons(); ++polygon) {
    if (sphere.getPolygonCentroid(polygon).z() > z) above.push_back(polygon);
  }
  CFlatMesh cap;
  sphere.copyPolygonsTo(above, cap);
  return cap;
}

/// A closed cubic circle in the plane z = `height`.
std::unique_ptr<NurbsSurf> circle(const Point3d& centre, double radius) {
  CDataPointList points;
  for (int k = 0; k < 16; ++k) {
    const double around = std::numbers::pi * k / 8;
    points.append(
        CDataPoint(centre + Vec3d(radius * std::cos(around), radius * std::sin(around), 0)));
  }
  return interpolPoints(CDataPointSubset(points), kCentripetalParams, 3, false, true);
}

TEST(BoundaryPolylines, EachLoopBecomesAClosedPolylineLongestFirst) {
  OwnedNurbsList curves;
  CFlatMesh triangle;
  triangle.addTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  ASSERT_TRUE(getBoundaryPolylines(triangle, curves));
  ASSERT_EQ(curves.size(), 1u);
  // Three corners give three control points, not four: the polyline is closed without its start
  // being stored twice.
  EXPECT_EQ(curves[0]->getNumCtrlPtsU(), 3);
  EXPECT_TRUE(isClosedU(*curves[0]));
  EXPECT_THAT(curves[0]->pointAt(curves[0]->getRange(kDirU).start), IsNear({0, 0, 0}, 1e-6));

  // An annulus: the outer rim is longer.
  curves.clear();
  const CFlatMesh ring = revolvedMesh({{4, 0}, {5, 0}}, 24);
  ASSERT_TRUE(getBoundaryPolylines(ring, curves));
  ASSERT_EQ(curves.size(), 2u);
  EXPECT_EQ(curves[0]->layer(), 1);
  EXPECT_EQ(curves[1]->layer(), 2);
  EXPECT_NEAR(curves[0]->getCtrlPt(7).norm(), 5, 1e-6);
  EXPECT_NEAR(curves[1]->getCtrlPt(7).norm(), 4, 1e-6);

  // A second call appends; a closed mesh adds nothing but keeps the answer.
  EXPECT_TRUE(getBoundaryPolylines(ring, curves));
  EXPECT_EQ(curves.size(), 4u);
  OwnedNurbsList none;
  // The answer tells whether the list holds curves, not whether this call added some: the same
  // closed box gives false with an empty list and true with the four curves from before.
  EXPECT_FALSE(getBoundaryPolylines(boxMesh({0, 0, 0}, {1, 1, 1}), none));
  EXPECT_TRUE(getBoundaryPolylines(boxMesh({0, 0, 0}, {1, 1, 1}), curves));
}

// The plate, the rounded rim of half a disc across, and the copy at the full distance.
TEST(OffsetMesh, FlatPatchBecomesAClosedPlateOfItsThickness) {
  for (const double thickness : {2.0, -2.0}) {
    CFlatMesh patch = plate(20, 0.5);
    const int polygons = patch.getNumberOfPolygons();
    const auto copy = offsetMesh(patch, thickness);
    ASSERT_TRUE(copy) << thickness;
    EXPECT_EQ(copy->getNumberOfPolygons(), polygons);
    for (const Point3f& point : copy->vertices()) ASSERT_NEAR(point.z(), thickness, 1e-3);
    // The 10 x 10 plate has a perimeter of 40, and half a disc of radius 1 has the area π/2, so
    // the rim adds about 62.8 to the 200 of the plate. The formula leaves out the corners, which
    // the tolerance of 4 has to absorb along with the faceting.
    const double rim = 40 * std::numbers::pi / 2;
    const Verdict verdict = judgeWithVtk(patch);
    EXPECT_TRUE(verdict.isSolid()) << verdict;
    EXPECT_EQ(verdict.parts, 1);
    EXPECT_NEAR(verdict.volume, 100 * 2 + rim, 4) << thickness;
    EXPECT_THAT(patch, IsClosedSolidNear(100 * 2 + rim, 4));
  }
}

TEST(OffsetMesh, CurvedPatchKeepsItsThicknessEverywhere) {
  CFlatMesh patch = sphereCap(10, 6);
  const auto copy = offsetMesh(patch, 2.2);
  ASSERT_TRUE(copy);
  for (const Point3f& point : copy->vertices()) ASSERT_NEAR(point.length(), 12.2, 0.02);
  const Verdict verdict = judgeWithVtk(patch);
  EXPECT_TRUE(verdict.isSolid()) << verdict;
  EXPECT_EQ(verdict.parts, 1);
  EXPECT_GT(verdict.volume, 0);
  // Along the axis the plate is the thickness through.
  const Mesh::HitList hits = patch.findLineHits({0, 0, 0}, {0, 0, 1});
  ASSERT_EQ(hits.size(), 2u);
  // One hit is on the sphere near z = 10 and one on the copy near 12.2; the absolute difference
  // makes their order irrelevant.
  EXPECT_NEAR(std::abs(hits[1].position().z() - hits[0].position().z()), 2.2, 0.02);
}

TEST(OffsetMesh, RefusesWhatHasNoRimAndLeavesItAlone) {
  CFlatMesh box = boxMesh({0, 0, 0}, {1, 1, 1});
  EXPECT_EQ(offsetMesh(box, 1), nullptr);
  EXPECT_EQ(box.getNumberOfPolygons(), 12);
  CFlatMesh patch = plate(4, 1);
  EXPECT_EQ(offsetMesh(patch, 0), nullptr);
  EXPECT_FALSE(patch.isClosed());
  // Two squares that share a corner, which both rims pass: no band there can close them.
  CFlatMesh bowTie = plate(1, 1);
  // The appended square owns vertices 4 to 7. Moving them by (1, 1) puts its corner (0, 0) on the
  // first square's (1, 1), and the merge turns the two into one vertex; without the merge these
  // would be two separate patches with a rim each.
  bowTie.appendMesh(plate(1, 1));
  for (int vertex = 4; vertex < 8; ++vertex)
    bowTie.setVertex(vertex, bowTie.getVertex(vertex) + Point3f(1, 1, 0));
  bowTie.mergeDuplicateVertices(1e-6);
  const int polygons = bowTie.getNumberOfPolygons();
  EXPECT_EQ(offsetMesh(bowTie, 1), nullptr);
  EXPECT_EQ(bowTie.getNumberOfPolygons(), polygons);
}

// The strip's second row stands the width off the rim, in the plate's plane and away from it: on
// a square that is outwards from its middle. A field that turns the normals over turns the strip
// inwards.
TEST(OffsetBoundarySurface, SecondRowLiesTheWidthAcrossTheRim) {
  const CFlatMesh square = plate(4, 1);
  OwnedNurbsList rims;
  ASSERT_TRUE(getBoundaryPolylines(square, rims));
  const NurbsSurf& rim = *rims.front();
  iPolScatteredDataRBF downwards;
  downwards.setKernelType(iPolScatteredDataRBF::kLinear);
  for (const Point3d& at : {Point3d{0, 0, 0}, Point3d{4, 0, 0}, Point3d{0, 4, 0}, Point3d{4, 4, 1}})
    downwards.addPoint(Vector(at), Vector{0, 0, -1});
  ASSERT_TRUE(downwards.compute());
  const Vector middle{2, 2, 0};
  const struct {
    double width;
    bool smooth;
    const iPolScatteredDataRBF* field;
    // Expected sign of the step against the direction from the middle: 1 outwards, -1 inwards, 0
    // where a zero width leaves no direction to check.
    double outwards;
  } cases[] = {{0.5, false, nullptr, 1},
               {0.5, true, nullptr, 1},
               {0, false, nullptr, 0},
               {0.5, false, &downwards, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << ' ' << c.smooth << ' ' << (c.field != nullptr));
    const auto strip = offsetBoundarySurface(square, rim, c.width, c.smooth, c.field);
    ASSERT_TRUE(strip);
    ASSERT_EQ(strip->getNumCtrlPtsU(), rim.getNumCtrlPtsU());
    ASSERT_EQ(strip->getNumCtrlPtsV(), 2);
    for (int i = 0; i < rim.getNumCtrlPtsU(); ++i) {
      const Vector near = strip->getCtrlPt(i, 0), far = strip->getCtrlPt(i, 1);
      EXPECT_LT((near - rim.getCtrlPt(i)).norm(), 1e-12);
      const Vector across = far - near;
      EXPECT_NEAR(across.norm(), c.width, 1e-9) << i;
      EXPECT_NEAR(across[2], 0, 1e-9) << i;
      // With width 0 both rows coincide and the product is 0, which the strict comparison would
      // reject.
      if (c.width > 0) {
        EXPECT_GT(c.outwards * dot(across, near - middle), 0) << i;
      }
    }
  }
  // A closed mesh has no boundary to widen, even though the rim passed in is a valid curve.
  EXPECT_EQ(offsetBoundarySurface(boxMesh({0, 0, 0}, {1, 1, 1}), rim, 1, false, nullptr), nullptr);
}

TEST(SplitMeshWithCurve, KeepsWhatTheCircleEncloses) {
  const CFlatMesh mesh = plate(40, 0.5);
  const auto curve = circle({10, 10, 0}, 5);
  std::string failure;
  const auto inside = splitMeshWithCurve(mesh, curve.get(), 0.4, 0.01, &failure);
  ASSERT_TRUE(inside) << failure;
  EXPECT_NEAR(inside->getTotalArea(), std::numbers::pi * 25, 0.5);
  for (const Point3f& point : inside->vertices())
    ASSERT_LE(distanceBetween(point, Point3f(10, 10, 0)), 5.01);
  EXPECT_EQ(inside->countBoundaryLoops(), 1);
  EXPECT_EQ(mesh.getNumberOfPolygons(), 2 * 40 * 40);
}

TEST(SplitMeshWithCurve, FailsWithoutACurveOrWhereItMissesTheMesh) {
  const CapturedDiagnostics diagnostics;
  const CFlatMesh mesh = plate(10, 1);
  std::string failure;
  EXPECT_EQ(splitMeshWithCurve(mesh, nullptr, 0.4, 0.01, &failure), nullptr);
  EXPECT_THAT(diagnostics.text(), testing::HasSubstr("projectToMesh failed"));
  EXPECT_FALSE(failure.empty());
  failure.clear();
  EXPECT_EQ(splitMeshWithCurve(mesh, circle({50, 50, 0}, 3).get(), 0.4, 0.01, &failure), nullptr);
  EXPECT_FALSE(failure.empty());
}

// A mucosa piece: cut from a curved scan and thickened, it is one closed plate.
TEST(OffsetMesh, PieceCutFromACurvedScanBecomesAPlate) {
  const CFlatMesh scan = sphereCap(20, 10);
  // The circle floats above the scan: at 6 from the axis the sphere is only √(400 - 36), about
  // 19.1, high, so the curve at z = 20 has to be brought onto the mesh before it can cut.
  auto curve = circle({0, 0, 20}, 6);
  std::string failure;
  auto piece = splitMeshWithCurve(scan, curve.get(), 2.2 / 1.8 / 3, 0.01, &failure);
  ASSERT_TRUE(piece) << failure;
  ASSERT_TRUE(offsetMesh(*piece, 2.2));
  const Verdict verdict = judgeWithVtk(*piece);
  EXPECT_TRUE(verdict.isSolid()) << verdict;
  EXPECT_EQ(verdict.parts, 1);
  const Mesh::HitList hits = piece->findLineHits({0, 0, 0}, {0, 0, 1});
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_NEAR(std::abs(hits[1].position().z() - hits[0].position().z()), 2.2, 0.02);
}

}  // namespace
