/*
 * Edits meshes of known shape, such as a unit cube, a small grid and loose triangles, and checks
 * that numbering, undo records and derived answers stay in step with each change. Most tests close
 * with a question whose answer is known beforehand, such as a closed solid of a given volume or an
 * exact list of indices. The welding tests rely on coordinates that float holds exactly, and the
 * measuring tests on formulas for regular polygons and boxes.
 */
#include "kernel/base/transformation.h"
#include "kernel/mesh/tools/transform_mesh.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/near.h"

namespace {

using namespace test;
using testing::ElementsAre;

CFlatMesh unitCube() { return boxMesh({0, 0, 0}, {1, 1, 1}); }

TEST(MeshEditing, UndoFindsItsPolygonsAfterOthersHaveGone) {
  CFlatMesh mesh = unitCube();
  std::vector<int> remap;
  // The repeated 3 and the 99 beyond the end are passed over, so two of the twelve triangles go.
  // The map gives -1 for those and closes the gaps for the rest: 2 becomes 1, 11 becomes 9.
  ASSERT_TRUE(mesh.deletePolygons(std::array{3, 1, 3, 99}, true, &remap));
  EXPECT_THAT(remap, ElementsAre(0, -1, 1, -1, 2, 3, 4, 5, 6, 7, 8, 9));
  EXPECT_FALSE(mesh.isClosed());
  ASSERT_TRUE(mesh.undoLastDelete());
  EXPECT_THAT(mesh, IsClosedSolidOfVolume(1));

  // An addition is recorded as an undo step too. Deleting polygon 0 then renumbers the added one;
  // the first undo restores polygon 0, the second must still find the added polygon to remove it.
  mesh.recordAddedPolygons(mesh.addPolygon({0, 1, 7}));
  mesh.deletePolygon(0);
  mesh.undoLastDelete();
  mesh.undoLastDelete();
  EXPECT_THAT(mesh, IsClosedSolidOfVolume(1));
  EXPECT_FALSE(mesh.undoLastDelete());
}

TEST(MeshEditing, UndoFollowsRenumberedVerticesOrIsDropped) {
  CFlatMesh mesh;
  // The unused vertex takes number 0 and shifts the cube to 1 to 8. Removing it moves them back by
  // one, and the stored polygon 5 has to follow.
  mesh.addVertex({9, 9, 9});
  mesh.appendMesh(unitCube());
  mesh.deletePolygon(5);
  EXPECT_EQ(mesh.removeUnusedVertices(), 1);
  mesh.undoLastDelete();
  EXPECT_THAT(mesh, IsClosedSolidOfVolume(1));

  // With all its polygons gone, vertex 0 is unused and removed, so the record can no longer be
  // restored and is dropped.
  mesh.deletePolygons(mesh.getVertexNeighbours(0), true);
  EXPECT_EQ(mesh.removeUnusedVertices(), 1);
  EXPECT_FALSE(mesh.hasUndo());
}

TEST(MeshEditing, NoAnswerIsStaleAfterAnEdit) {
  CFlatMesh mesh = unitCube();
  // Asks for several derived answers at once, so that whatever is kept between calls is filled
  // before the next edit and would show if it were stale.
  const auto askEverything = [&mesh] {
    return std::tuple(mesh.getBoundingBox().max.x(), mesh.countBoundaryEdges(),
                      mesh.computeComponents().count(),
                      mesh.findLineHits({10.3, 0.4, 5}, {0, 0, 1}).count(),
                      mesh.getFacetsNear({30, 0, 0}, 0.1).empty());
  };
  EXPECT_EQ(askEverything(), std::tuple(1, 0, 1, 0, true));
  transformMesh(mesh, C3DTransformation(Matrix3(), {10, 0, 0}, {}));
  // After the shift by 10 the line at (10.3, 0.4) passes through the bottom and the top of the
  // cube: two hits instead of none.
  EXPECT_EQ(askEverything(), std::tuple(11, 0, 1, 2, true));
  const CFlatMesh copy = mesh;
  // The loose triangle stretches the box to 31, adds three boundary edges and a second component,
  // and contains the point (30, 0, 0) asked for.
  mesh.addTriangle({31, 0, 0}, {29, 1, 0}, {30, -1, 0});
  EXPECT_EQ(askEverything(), std::tuple(31, 3, 2, 2, false));
  mesh = copy;
  EXPECT_EQ(askEverything(), std::tuple(11, 0, 1, 2, true));
}

TEST(MeshEditing, CornersAreSetRoundThePolygonAndOnlyWhereTheyExist) {
  CFlatMesh mesh = gridMesh(1);
  const test::CapturedDiagnostics diagnostics;
  // Corner numbers wrap round, so -1 is the last corner; vertex and polygon numbers do not. Vertex
  // 4 and polygon 2 are just past the end and refused, but only the polygon leaves a message.
  ASSERT_TRUE(mesh.setPolygonVertex(1, -1, 1));
  EXPECT_THAT(mesh.getPolygonVertices(1), ElementsAre(0, 3, 1));
  EXPECT_FALSE(mesh.setPolygonVertex(1, 0, 4));
  EXPECT_FALSE(mesh.setPolygonVertex(2, 0, 1));
  EXPECT_EQ(diagnostics.text(), "pol out of range. 2 2\n");
}

TEST(MeshEditing, AMeshCanBeAppendedToItself) {
  CFlatMesh mesh = unitCube();
  // Source and target are the same mesh, which must not read its own growing arrays wrongly.
  // Polygon 12 below is the first of the copy.
  mesh.appendMesh(mesh);
  for (int i = 0; i < 100; ++i) mesh.addPolygon(mesh.getPolygonVertices(12));
  EXPECT_EQ(mesh.removePolygonsWithRepeatedVertices(), 100);
  const auto pieces = mesh.splitIntoComponents();
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_THAT(*pieces[1], IsClosedSolidOfVolume(1));
  // A mesh in one piece yields an empty list, not a copy of itself.
  EXPECT_TRUE(pieces[1]->splitIntoComponents().empty());
}

TEST(MeshWelding, MergesIntoKeptVerticesOnly) {
  CFlatMesh mesh;
  // The first corners are vertices 0, 3, 6 and 9, at x = 0, 0.3, 0.625 and 1.125. With a tolerance
  // of 0.5, 0.3 joins 0. The next is within reach of 0.3, but that one is gone, and 0 is 0.625
  // away, so it stays. Of 12 corners 11 remain, and the tiny triangle at 20 collapses and is
  // dropped.
  for (const double x : {0.0, 0.3, 0.6, 1.1})
    mesh.addTriangle({x, 0, 0}, {9 * x, 9, 0}, {9 * x, 0, 9});
  mesh.addTriangle({20, 0, 0}, {20.1, 0, 0}, {20, 0.1, 0});
  mesh.setVertex(6, {0.625, 0, 0});
  mesh.setVertex(9, {1.125, 0, 0});
  ASSERT_TRUE(mesh.mergeDuplicateVertices(0.5));
  ASSERT_EQ(mesh.getNumberOfPolygons(), 4);
  EXPECT_EQ(mesh.getNumberOfVertices(), 11);
  EXPECT_EQ(mesh.getPolygonVertex(1, 0), 0);
  EXPECT_EQ(mesh.getPolygonVertexPoint(2, 0).x(), 0.625f);
  EXPECT_EQ(mesh.getPolygonVertexPoint(3, 0).x(), 1.125f) << "exactly the tolerance apart";
}

TEST(MeshWelding, WorksFarOutOnEitherSideWithTinyTolerances) {
  // Near 5000 neighbouring floats are about 0.0005 apart, so the grid or tolerance used for
  // searching must not get lost in rounding, on the negative side either.
  for (const float at : {-5000.f, 5000.f}) {
    for (const bool identicalOnly : {false, true}) {
      const CFlatMesh cube = boxMesh({at, at, at}, {at + 2, at + 2, at + 2});
      CFlatMesh soup;
      for (const int polygon : cube.allPolygons()) {
        const auto [a, b, c] = cube.getTriangleCorners(polygon);
        soup.addTriangle(a, b, c);
      }
      // A tolerance of 0 has to do the same as merging identical vertices: 36 loose corners become
      // 8.
      identicalOnly ? soup.mergeIdenticalVertices() : soup.mergeDuplicateVertices(0);
      EXPECT_EQ(soup.getNumberOfVertices(), 8);
      EXPECT_THAT(soup, IsClosedSolidOfVolume(8));
    }
  }
}

TEST(MeshWelding, ARotatedPolygonIsARepetitionButAReversedOneIsNot) {
  CFlatMesh mesh = gridMesh(1);
  mesh.addPolygon({1, 3, 0});
  mesh.addPolygon({3, 1, 0});
  mesh.addPolygon({0, 1, 2, 0});
  // The rotated triangle goes as a repetition, and {0, 1, 2, 0} goes because it names vertex 0
  // twice. The reversed one moves up from number 3 to 2.
  EXPECT_EQ(mesh.removePolygonsWithRepeatedVertices(), 2);
  EXPECT_THAT(mesh.getPolygonVertices(2), ElementsAre(3, 1, 0));
}

TEST(MeshMeasures, PolygonsOfEverySizeAreCoveredOnce) {
  for (int n = 3; n < 40; ++n) {
    CFlatMesh mesh;
    std::vector<int> corners;
    // For n = 4 the step is a right angle: area 4 * 1 / 2 = 2, perimeter 8 * sin(45 degrees) =
    // 5.66, corner angle 90 degrees.
    const double step = 2 * std::numbers::pi / n;
    for (int k = 0; k < n; ++k) {
      corners.push_back(mesh.addVertex({std::cos(k * step), std::sin(k * step), 3}));
    }
    mesh.addPolygon(corners);
    EXPECT_NEAR(mesh.getTotalArea(), n * std::sin(step) / 2, 1e-5) << n;
    EXPECT_NEAR(mesh.getPolygonPerimeter(0), 2 * n * std::sin(step / 2), 1e-5);
    EXPECT_NEAR(mesh.getCornerAngle(0, 0), std::numbers::pi - step, 1e-5);
    EXPECT_THAT(mesh.getPolygonNormal(0), IsNear({0, 0, 1}, 1e-6));
    EXPECT_THAT(mesh.getPolygonCentroid(0), IsNear({0, 0, 3}, 1e-6));
  }
}

TEST(MeshMeasures, DerivedNormalsIgnoreHowAFaceIsCutAndOutlastAMove) {
  CFlatMesh mesh = boxMesh({-1, -1, -1}, {1, 1, 1});
  mesh.buildDerivedData();
  for (int vertex = 0; vertex < 8; ++vertex) {
    const Point3f corner = mesh.getVertex(vertex);
    // A cube's corner normal points along its diagonal only if each face weighs the same, whether
    // one or two of its triangles meet there. The corners are moved during the loop, so later
    // normals are asked of a half-moved box.
    EXPECT_THAT(mesh.getVertexNormal(vertex), IsNear(Vec3f(corner).normalized(), 1e-6));
    mesh.setVertex(vertex, 2 * corner);
  }
  mesh.flipAllPolygons();
  EXPECT_LT(dot(mesh.getVertexNormal(0), mesh.getVertex(0)), 0);
}

}  // namespace
