/*
 * Draws small meshes onto a canvas that records the calls, then checks which kinds of primitives
 * were begun, in which order, with how many vertices and in which colours. The later tests look at
 * the numbers behind the drawing, namely values per polygon, curvature and edge measures, and at
 * the dual mesh built from a sphere. Polygon numbers follow the order in which the polygons are
 * added, and the lists of values are matched to them by position.
 */
#include <gmock/gmock.h>

#include <numbers>

#include "kernel/mesh/drawing/mesh_rendering.h"
#include "kernel/mesh/drawing/polygon_drawing.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/tools/voronoi_mesh.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/recording_canvas.h"
#include "tests/support/vtk_verdict.h"

namespace {

using Primitive = Canvas::Primitive;
using testing::ElementsAre;

/// A triangle, and a regular polygon of `corners` corners beside it.
CFlatMesh triangleAndPolygon(int corners) {
  // The triangle is polygon 0 on vertices 0 to 2, the ring polygon 1 on the vertices from 3 on. A
  // braced list is evaluated from left to right, so the corners keep their written order. The ring
  // has radius 1 about (5, 0) and does not touch the triangle.
  CFlatMesh mesh;
  mesh.addPolygon(
      {mesh.addVertex({0, 0, 0}), mesh.addVertex({1, 0, 0}), mesh.addVertex({0, 1, 0})});
  std::vector<int> ring;
  for (int k = 0; k < corners; ++k) {
    const double angle = 2 * std::numbers::pi * k / corners;
    ring.push_back(mesh.addVertex({5 + std::cos(angle), std::sin(angle), 0}));
  }
  mesh.addPolygon(ring);
  return mesh;
}

TEST(MeshDrawing, EachKindOfPolygonIsDrawnOnceInItsPass) {
  const CFlatMesh mesh = triangleAndPolygon(5);
  test::RecordingCanvas canvas;
  const int both[] = {0, 1};
  Mesh::drawPolygons(mesh, canvas, 0, both);
  EXPECT_THAT(canvas.primitives,
              ElementsAre(Primitive::Triangles, Primitive::Quads, Primitive::Polygon));
  EXPECT_EQ(canvas.vertexCount(0), 3u);
  // The pass for quads is begun even when the mesh has none, so it shows up as a primitive with no
  // vertices.
  EXPECT_EQ(canvas.vertexCount(1), 0u);
  EXPECT_EQ(canvas.vertexCount(2), 5u);
  // The material is set once for the whole call, not per pass.
  ASSERT_EQ(canvas.materials.size(), 1u);
  EXPECT_EQ(canvas.materials[0].colour, (Colour{0.6784f, 0.8471f, 0.902f, 1}));

  test::RecordingCanvas red;
  Mesh::drawPolygons(mesh, red, Mesh::kDrawPolygonsRed, both);
  EXPECT_EQ(red.materials[0].colour, (Colour{1, 0, 0, 1}));
  test::RecordingCanvas none;
  // With no polygons asked for, not even an empty pass is begun.
  Mesh::drawPolygons(mesh, none, 0, {});
  EXPECT_TRUE(none.primitives.empty());
}

// The corners were copied into thirty fixed places, which a larger polygon overran.
TEST(MeshDrawing, APolygonOfFortyCornersIsDrawnWhole) {
  const CFlatMesh mesh = triangleAndPolygon(40);
  test::RecordingCanvas canvas;
  Mesh::PolygonNormalCache cache{.enabled = true};
  EXPECT_TRUE(Mesh::drawPolygon(mesh, canvas, 1, true, &cache));
  EXPECT_THAT(canvas.primitives, ElementsAre(Primitive::Polygon));
  EXPECT_EQ(canvas.vertices.size(), 40u);
  // Corners count from zero, so 39 is the last of the forty.
  EXPECT_EQ(canvas.vertices.back(), Point3d(mesh.getPolygonVertexPoint(1, 39)));
  Mesh::drawPolygon(mesh, canvas, 0, true, &cache);
  // The cache holds a normal for each of the two polygons, though they were drawn by separate
  // calls.
  EXPECT_EQ(cache.normals.count(), 2);
}

TEST(MeshDrawing, ValuesColourThePolygonsUpToTenTimesTheirTop) {
  const CFlatMesh mesh = triangleAndPolygon(5);
  const int both[] = {0, 1};
  // With a top of 1 the limit is 10: 0.5 gets a colour, 11 gets none, and polygon 2, which does
  // not exist, is refused as well.
  Mesh::PolygonValues values{.low = 0, .high = 1, .values = {0.5f, 11.0f}};
  Colour colour;
  EXPECT_TRUE(Mesh::getPolygonValueColour(mesh, values, 0, colour));
  EXPECT_FALSE(Mesh::getPolygonValueColour(mesh, values, 1, colour));
  EXPECT_FALSE(Mesh::getPolygonValueColour(mesh, values, 2, colour));
  test::RecordingCanvas canvas;
  Mesh::drawPolygons(mesh, canvas, 0, both, &values);
  ASSERT_EQ(canvas.primitives.back(), Primitive::Points);
  // The closing pass of points holds a single vertex for the two polygons, as only one value is
  // within the limit.
  EXPECT_EQ(canvas.vertexCount(canvas.primitives.size() - 1), 1u);

  // One value for two polygons does not fit the mesh, so the whole set is ignored, polygon 0
  // included.
  Mesh::PolygonValues tooFew{.low = 0, .high = 1, .values = {0.5f}};
  test::RecordingCanvas without;
  Mesh::drawPolygons(mesh, without, 0, both, &tooFew);
  EXPECT_NE(without.primitives.back(), Primitive::Points);

  // Coloured, the pentagon comes last on its own.
  test::RecordingCanvas coloured;
  Mesh::renderMesh(mesh, coloured, 0, values);
  EXPECT_THAT(coloured.primitives,
              ElementsAre(Primitive::Triangles, Primitive::Quads, Primitive::Polygon));
  EXPECT_EQ(coloured.colours.size(), 1u);
}

TEST(MeshDrawing, EdgesOfAClosedMeshAreNotRedButAFinIsMagenta) {
  CFlatMesh mesh = test::sphereMesh({0, 0, 0}, 5, 8);
  Mesh::PolygonValues values;
  test::RecordingCanvas closed;
  Mesh::renderMesh(mesh, closed, Mesh::kRenderEdges, values);
  // Two passes of lines are begun in any case, the first for edges with one polygon, the second
  // for edges shared by more than two. A closed sphere fills neither.
  EXPECT_THAT(closed.primitives, ElementsAre(Primitive::Lines, Primitive::Lines));
  EXPECT_EQ(closed.vertexCount(0), 0u);
  EXPECT_EQ(closed.vertexCount(1), 0u);

  const auto side = mesh.getPolygonVertices(0);
  const int a = side[0];
  const int b = side[1];
  // The edge from a to b already belongs to two polygons of the sphere, so this triangle is its
  // third, while its other two sides are free.
  mesh.addPolygon({a, b, mesh.addVertex({20, 20, 20})});
  test::RecordingCanvas fin;
  Mesh::renderMesh(mesh, fin, Mesh::kRenderEdges, values);
  // Two free sides with two ends each.
  EXPECT_EQ(fin.vertexCount(0), 4u);  // the fin's two free sides
  EXPECT_GE(fin.vertexCount(1), 2u);
}

TEST(MeshDrawing, AFlatMeshHasNoCurvature) {
  const CFlatMesh flat = test::gridMesh(4);
  MK::List<float> measures;
  const Mesh::PolygonValues values = Mesh::computeCurvatureMeasure(flat, &measures);
  // Values count as present even if they are all zero; the range then shrinks to 0 and 0.
  EXPECT_TRUE(Mesh::hasPolygonValues(flat, values));
  EXPECT_EQ(values.low, 0);
  EXPECT_EQ(values.high, 0);
  for (const float measure : measures) EXPECT_EQ(measure, 0);

  const CFlatMesh sphere = test::sphereMesh({0, 0, 0}, 5, 8);
  Mesh::PolygonValues edges;
  test::RecordingCanvas canvas;
  // Called with an empty set of values, which the renderer fills; the checks below read it back.
  Mesh::renderMesh(sphere, canvas, Mesh::kRenderEdgeMeasure, edges);
  EXPECT_TRUE(Mesh::hasPolygonValues(sphere, edges));
  EXPECT_LE(edges.low, edges.high);
  // The sphere consists of triangles, so each polygon yields three vertices.
  EXPECT_EQ(canvas.vertices.size(), 3u * sphere.getNumberOfPolygons());
}

TEST(VoronoiMesh, TheDualOfAClosedSphereSwapsFacesAndVertices) {
  const CFlatMesh sphere = test::sphereMesh({0, 0, 0}, 5, 8);
  // Each vertex of the sphere becomes a polygon and each polygon a vertex, so the two counts
  // change places.
  const auto dual = buildVoronoiMesh(sphere);
  EXPECT_EQ(dual->getNumberOfPolygons(), sphere.getNumberOfVertices());
  EXPECT_EQ(dual->getNumberOfVertices(), sphere.getNumberOfPolygons());
  // VTK gives a second opinion on the topology: one connected part, with no open edge and none
  // shared by too many polygons.
  const test::Verdict verdict = test::judgeWithVtk(*dual);
  EXPECT_EQ(verdict.openEdges, 0);
  EXPECT_EQ(verdict.nonManifoldEdges, 0);
  EXPECT_EQ(verdict.parts, 1);

  const auto onTarget = buildVoronoiMesh(sphere, &sphere);
  EXPECT_EQ(onTarget->getNumberOfPolygons(), sphere.getNumberOfVertices());

  CFlatMesh triangle;
  triangle.addPolygon({triangle.addVertex({0, 0, 0}), triangle.addVertex({1, 0, 0}),
                       triangle.addVertex({0, 1, 0})});
  // All three corners lie on the border, where no ring of polygons closes round a vertex, so the
  // dual stays empty.
  EXPECT_EQ(buildVoronoiMesh(triangle)->getNumberOfPolygons(), 0);
}

}  // namespace
