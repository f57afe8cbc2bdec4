/*
 * Checks how a mesh answers questions about its connections: sides, rims, rings, regions and
 * parts. Most tests build a small grid, whose vertices and squares are numbered row by row, so
 * that the expected indices can be worked out by hand. Some then add, turn or remove polygons and
 * ask again, which also tests that the answers follow the change.
 */
#include "tests/support/captured_diagnostics.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/near.h"

namespace {

using namespace test;
using std::numbers::pi;
using testing::ElementsAre;
using testing::SizeIs;
using testing::UnorderedElementsAre;

CFlatMesh gridWithoutSquares(int n, std::initializer_list<int> squares) {
  CFlatMesh mesh = gridMesh(n);
  std::vector<int> polygons;
  // Square s is made of polygons 2s and 2s + 1.
  for (const int square : squares) polygons.insert(polygons.end(), {2 * square, 2 * square + 1});
  mesh.deletePolygons(polygons);
  return mesh;
}

TEST(MeshEdges, SidesKnowTheirNeighbours) {
  CFlatMesh mesh = gridMesh(1);
  // The diagonal 3-0 lies between polygons 0 and 1. Side 0-1 is on the rim and has -1 for its
  // missing neighbour.
  EXPECT_EQ(mesh.polygonEdges()[mesh.findEdge(3, 0)], (Mesh::CPolygonEdge{3, 0, 0, 1, 2}));
  EXPECT_EQ(mesh.polygonEdges()[mesh.findEdgeUnordered(1, 0)],
            (Mesh::CPolygonEdge{0, 1, 0, -1, 1}));
  // findEdge heeds the direction: the rim's side runs only from 0 to 1. Vertices 1 and 2 lie
  // across the diagonal and have no edge at all.
  EXPECT_EQ(mesh.findEdge(1, 0), -1);
  EXPECT_EQ(mesh.findEdgeUnordered(1, 2), -1);
  EXPECT_THAT(mesh.getUniqueEdges(), SizeIs(5));
  EXPECT_THAT(mesh.getVertexEdges(0), SizeIs(3));
  EXPECT_TRUE(mesh.isManifold());

  // A third polygon on the diagonal breaks the manifold and adds two edges to the five.
  mesh.addPolygon({0, 3, mesh.addVertex({0, 0, 1})});
  EXPECT_FALSE(mesh.isManifold());
  EXPECT_THAT(mesh.getUniqueEdges(), SizeIs(7));
  const CapturedDiagnostics quiet;
  // The same corners as polygon 0, so the mesh now holds a duplicate as well.
  mesh.addPolygon({0, 1, 3});
  mesh.computePolygonEdges();
  EXPECT_EQ(mesh.getNumberOfPolygons(), 4) << "nothing is deleted unless asked for";
  mesh.computePolygonEdges(true);
  EXPECT_EQ(mesh.getNumberOfPolygons(), 2);
}

TEST(MeshEdges, APolygonAgainstAllItsNeighboursIsFlipped) {
  CFlatMesh mesh = boxMesh({0, 0, 0}, {1, 2, 3});
  mesh.flipPolygon(4);
  // Computing the edges also turns back a polygon that runs against all its neighbours; otherwise
  // the box would not count as a closed solid.
  mesh.computePolygonEdges();
  EXPECT_THAT(mesh, IsClosedSolidOfVolume(6));
}

TEST(MeshBoundary, LoopsCloseAlsoWhereHolesTouch) {
  // Squares 7 and 14 touch at one corner, where a walk along the rim has two ways to go on; 28
  // lies apart. Each loop must still return to its start.
  CFlatMesh mesh = gridWithoutSquares(6, {7, 14, 28});
  int sides = 0;
  for (const Mesh::EdgeList& loop : mesh.getBoundaryLoops()) {
    for (int k = 0; k < loop.count(); ++k) EXPECT_EQ(loop[k].to, loop[(k + 1) % loop.count()].from);
    sides += loop.count();
  }
  EXPECT_EQ(sides, 24 + 3 * 4);

  const auto loops = mesh.getBoundaryLoopVertices();
  EXPECT_THAT(loops[0], SizeIs(24));
  // Filling the holes and the outer rim too makes a flat closed sheet, so its volume is 0. It
  // closes only if the loops run the right way for new polygons.
  for (const auto& loop : loops) mesh.addPolygon(loop);
  EXPECT_THAT(mesh, IsClosedSolidOfVolume(0));
}

TEST(MeshBoundary, ARimOfDisagreeingPolygonsIsStillOpen) {
  CFlatMesh mesh = gridMesh(1);
  mesh.flipPolygon(1);
  EXPECT_FALSE(mesh.isClosed());
}

TEST(MeshBoundary, DirectionsAndAngles) {
  const CFlatMesh mesh = gridWithoutSquares(4, {15});
  const double half = std::sqrt(0.5);
  EXPECT_THAT(mesh.getOutwardDirection(2, 1)->direction, IsNear({0, -1, 0}, 1e-6));
  EXPECT_THAT(mesh.getOutwardDirectionAtVertex(0)->direction, IsNear({-half, -half, 0}, 1e-6));
  EXPECT_THAT(*mesh.getBoundaryDirection(1), IsNear({1, 0, 0}, 1e-6));
  EXPECT_FALSE(mesh.getOutwardDirection(1, 6));
  EXPECT_FALSE(mesh.getOutwardDirectionAtVertex(6));
  // The angle is the rim's turn to the left, from 0 up to a full turn: a quarter at corner 0, none
  // on the straight side at 1, three quarters at 18, where the missing square makes it turn right.
  // Vertex 6 is inside and gives -1.
  for (const auto& [vertex, angle] : {std::pair(0, pi / 2), {1, 0}, {18, 1.5 * pi}, {6, -1}}) {
    EXPECT_NEAR(mesh.getBoundaryVertexAngle(vertex), angle, 1e-6) << vertex;
  }
  EXPECT_NEAR(mesh.getSurfaceTurnAngle(0, 1, 6), 1.5 * pi, 1e-6);
  EXPECT_EQ(mesh.getSurfaceTurnAngle(0, 1, 2), -1);
}

TEST(MeshBoundary, CreasesOfACubeAreItsTwelveEdges) {
  // The diagonals that split the cube's faces are flat and must not count as creases.
  EXPECT_THAT(boxMesh({0, 0, 0}, {1, 1, 1}).getBoundaryLoops(30), ElementsAre(SizeIs(12)));
  EXPECT_EQ(gridMesh(3).computeFairnessEnergy(), 0);
  EXPECT_NEAR(boxMesh({0, 0, 0}, {1, 1, 1}, true).computeFairnessEnergy(), 5 * 24 * 2, 1e-4);
}

TEST(MeshBoundary, GapSlicesFindTheOtherBank) {
  CFlatMesh mesh = gridMesh(2);
  mesh.addQuad({5, 0, 1}, {6, 0, 1}, {6, 4, 1}, {5, 4, 1});
  const auto slices = mesh.findGapSlices(5, 0.1f);
  ASSERT_THAT(slices, SizeIs(3));
  // The quad's near side lies 3 beyond the grid's rim at x = 2 and 1 above it, which are the
  // slice's x and y.
  EXPECT_THAT((Point3f{slices[1].x, slices[1].y, slices[1].t}), IsNear({3, 1, 0.75}, 1e-6));

  mesh.addQuad({2, 0, 0.2}, {3, 0, 0.2}, {3, 4, 0.2}, {2, 4, 0.2});
  EXPECT_THAT(mesh.findGapSlices(5, 0.1f), SizeIs(0)) << "the space beyond is roofed over";
}

TEST(MeshRegions, RingsRunWithThePolygons) {
  const CFlatMesh mesh = gridMesh(2);
  MK::List<int> polygons;
  // Vertices 2 and 6 are missing from the ring of the centre, since the diagonals run the other
  // way. On the rim the ring is open: four vertices for three polygons.
  EXPECT_THAT(mesh.getVertexRing(4), ElementsAre(1, 5, 8, 7, 3, 0));
  EXPECT_THAT(mesh.getVertexRing(1, &polygons), ElementsAre(2, 5, 4, 0));
  EXPECT_THAT(polygons, ElementsAre(2, 3, 0));
}

TEST(MeshRegions, TheInteriorIsTheSmallerSideAndNeverAnIsland) {
  CFlatMesh mesh = gridMesh(14);
  mesh.appendMesh(sphereMesh({0, 0, 50}, 1));
  std::vector<int> loop;
  for (int k = 0; k < 4; ++k) {
    // The sides of a square from (5, 5) to (9, 9), at 15 vertices a row. The four sides are added
    // in turns, so the list does not follow the path.
    loop.insert(loop.end(), {80 + k, 84 + 15 * k, 144 - k, 140 - 15 * k});
  }
  const int inside = 2 * (7 + 14 * 7);
  // Polygons that touch the loop from outside belong to the result: 6 by 6 squares, less one
  // triangle at each of two corners that reaches no loop vertex. With false the vertices come
  // back, 7 by 7 less those two corners.
  EXPECT_THAT(mesh.findInterior(loop, inside, true), SizeIs(2 * 6 * 6 - 2));
  // Polygon 0 lies outside the loop, yet the answer is the same: the smaller side wins over the
  // starting polygon.
  EXPECT_EQ(mesh.findInterior(loop, 0, true), mesh.findInterior(loop, inside, true));
  EXPECT_THAT(mesh.findInterior(loop, inside, false), SizeIs(7 * 7 - 2));
  EXPECT_THAT(mesh.findInterior(std::array{0, 1, 16}, inside, true), SizeIs(0));
}

TEST(MeshComponents, OneSharedVertexJoins) {
  const CFlatMesh mesh = gridMesh(3);
  const std::array polygons{16, 0, 8, 4};
  // The groups hold positions in the list, not polygon numbers. Polygons 0, 8 and 16 meet at
  // vertices 5 and 10, so their 9 corners are 7 vertices; polygon 4 stands alone.
  EXPECT_THAT(mesh.buildPolygonEdges(polygons, false),
              ElementsAre(ElementsAre(0, 1, 2), ElementsAre(3)));
  EXPECT_THAT(mesh.buildPolygonEdges(polygons, true),
              UnorderedElementsAre(SizeIs(7), ElementsAre(2, 3, 7)));
}

}  // namespace
