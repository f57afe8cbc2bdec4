/*
 * Trims surfaces with loops of curves in their (u, v) plane and checks the polygons, facets, areas
 * and drawings that result. A loop's curves carry an edge with its curve in space, CFace turns and
 * stores the loops, and its faceter fills a mesh from them, which judgeWithVtk() measures
 * independently. Mesh settings and sense are set on the face before it is faceted. Areas are
 * compared with formulas, within margins that follow from the chords standing in for round edges.
 */
#include <gmock/gmock.h>

#include <numbers>

#include "kernel/base/solvers/rbf.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/faces/face.h"
#include "kernel/nurbs/faces/faceter.h"
#include "kernel/nurbs/faces/topology.h"
#include "tests/nurbs/face_cases.h"
#include "tests/support/recording_canvas.h"
#include "tests/support/vtk_verdict.h"

namespace {

using test::planePatch;
using test::uvCircle;

std::vector<Point3d> cornersOf(const CVertexList& polygon) {
  return {polygon.vertices().begin(), polygon.vertices().end()};
}

/// The normals of the facets, as the vertex order gives them.
std::vector<Vec3f> facetNormals(const CFlatMesh& mesh) {
  std::vector<Vec3f> normals;
  for (int p = 0; p < mesh.getNumberOfPolygons(); ++p) normals.push_back(mesh.getPolygonNormal(p));
  return normals;
}

TEST(TrimmedFace, AnUntrimmedFaceRunsRoundItsDomainCounterClockwise) {
  const CFace face(planePatch(2, 1));
  ASSERT_EQ(face.loops().count(), 1);
  EXPECT_EQ(face.loops()[0]->curves.count(), 4);
  const std::vector<Point3d> polygon = cornersOf(face.boundaryPolygon());
  ASSERT_FALSE(polygon.empty());
  EXPECT_EQ(polygon.front(), Point3d(0, 0, 0));
  // Gives the polygon's length for a corner that is missing. The chain of comparisons below ends
  // with a check against that length, so it proves all three corners present as well as in order.
  const auto indexOf = [&](const Point3d& corner) {
    return std::ranges::find(polygon, corner) - polygon.begin();
  };
  EXPECT_LT(indexOf({2, 0, 0}), indexOf({2, 1, 0}));
  EXPECT_LT(indexOf({2, 1, 0}), indexOf({0, 1, 0}));
  EXPECT_LT(indexOf({0, 1, 0}), std::ssize(polygon));
  // -1 stands for counter-clockwise, the order just checked by the corners.
  EXPECT_EQ(face.boundaryPolygon().getOrientation(), -1);
  EXPECT_TRUE(face.loops()[0]->isClosed());
  EXPECT_NEAR(face.loops()[0]->length(), 6, 1e-9);
  // Index -1 wraps round to the last curve of the loop.
  EXPECT_EQ(face.loops()[0]->curveAt(-1), face.loops()[0]->curves.back().get());
}

TEST(TrimmedFace, LoopsAreTurnedSoThatTheFaceLiesToTheirLeft) {
  CFace face(planePatch(10, 10));
  const int outer = face.boundaryPolygon().count();
  ASSERT_TRUE(face.addInnerLoop(test::loopOf(uvCircle(5, 5, 2), face.baseSurface()), 0.05));
  CVertexList hole;
  face.loops()[1]->buildPolygon(hole, 0.1);
  EXPECT_EQ(hole.getOrientation(), 1);
  // The hole is joined to the outer boundary as one polygon; going across and coming back repeats
  // two vertices.
  EXPECT_EQ(face.boundaryPolygon().count(), outer + hole.count() + 2);

  // These corners run clockwise, so the face has to turn the loop. The hole stays, which is why
  // there are still two loops.
  ASSERT_TRUE(face.setOuterLoop(
      test::polygonLoop({{1, 1, 0}, {1, 9, 0}, {9, 9, 0}, {9, 1, 0}}, face.baseSurface()), 0.05));
  EXPECT_EQ(face.loops().count(), 2);
  CVertexList outerPolygon;
  face.loops()[0]->buildPolygon(outerPolygon, 0.1);
  EXPECT_EQ(outerPolygon.getOrientation(), -1);
  // An empty loop and a missing one are both refused.
  EXPECT_FALSE(face.setOuterLoop(std::make_unique<CLoop>(), 0.05));
  EXPECT_FALSE(face.addInnerLoop(nullptr, 0.05));
}

TEST(TrimmedFace, EdgesThatMissEachOtherGetBridgesUnlessTheyOverlap) {
  // The curves are given a plain pointer to the plane, so it is declared before the loops and
  // outlives them.
  const auto plane = planePatch(10, 10);
  CLoop loop;
  loop.append(std::make_unique<CParCurve>(makeNurbsLineFromVertices({0, 0, 0}, {9, 0, 0}),
                                          plane.get(), true));
  loop.append(std::make_unique<CParCurve>(makeNurbsLineFromVertices({10, 0, 0}, {10, 10, 0}),
                                          plane.get(), true));
  loop.append(std::make_unique<CParCurve>(makeNurbsLineFromVertices({10, 10, 0}, {0, 0, 0}),
                                          plane.get(), true));
  // The first edge ends at x = 9 and the second starts at x = 10, a gap of 1.
  EXPECT_FALSE(loop.checkGaps(0.5));
  ASSERT_TRUE(loop.close(true, 0.05));
  EXPECT_EQ(loop.curves.count(), 4);
  EXPECT_TRUE(loop.checkGaps(1e-9));
  // The bridge is the one curve without an edge, which tells it from the three that were appended.
  EXPECT_EQ(std::ranges::count_if(loop.curves, [](const auto& curve) { return !curve->edge(); }),
            1);

  CLoop overlap;  // The second starts 0.5 back along the first: no bridge within 20 tolerances.
  overlap.append(std::make_unique<CParCurve>(makeNurbsLineFromVertices({0, 0, 0}, {9, 0, 0}),
                                             plane.get(), true));
  overlap.append(std::make_unique<CParCurve>(makeNurbsLineFromVertices({8.5, 0, 0}, {0, 5, 0}),
                                             plane.get(), true));
  overlap.append(std::make_unique<CParCurve>(makeNurbsLineFromVertices({0, 5, 0}, {0, 0, 0}),
                                             plane.get(), true));
  overlap.close(true, 0.05);
  EXPECT_EQ(overlap.curves.count(), 3);
}

TEST(TrimmedFace, EdgesAlongParameterLinesAreTheSurfacesIsoCurves) {
  const auto surface = std::make_unique<iTorv::NurbsSurf>(
      test::randomSpline(knots(4, 3, 0, 1), knots(3, 2, 0, 1), false));
  for (const bool backwards : {false, true}) {
    const Point3d a(0.2, 0.5, 0);
    const Point3d b(0.7, 0.5, 0);
    const CParCurve edge(
        backwards ? makeNurbsLineFromVertices(b, a) : makeNurbsLineFromVertices(a, b),
        surface.get(), true);
    ASSERT_NE(edge.edge(), nullptr);
    const CParametricGeometry& curve3d = *edge.edge()->curve3d;
    for (const double f : {0.0, 0.3, 1.0}) {
      // The curve in space keeps the direction and the even pace of the line: at f = 0.3 it is at
      // u = 0.35 forwards and at 0.55 backwards.
      const double u = backwards ? 0.7 - 0.5 * f : 0.2 + 0.5 * f;
      const Interval range = curve3d.getRange(kDirU);
      EXPECT_LT(distanceBetween(curve3d.pointAt(range.at(f)).toVertex(),
                                surface->pointAt(u, 0.5).toVertex()),
                1e-9);
    }
  }
  const CParCurve diagonal(makeNurbsLineFromVertices({0.1, 0.1, 0}, {0.9, 0.8, 0}), surface.get(),
                           true);
  ASSERT_NE(diagonal.edge()->curve3d, nullptr);
  const CParametricGeometry& fitted = *diagonal.edge()->curve3d;
  for (const double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
    const Point3d onSurface = diagonal.pointAt(t).toVertex();
    // The fitted curve need not keep the diagonal's pace, so equal parameters cannot be compared.
    // The nearest of 4001 points along it counts instead.
    double nearest = 1e30;
    for (int k = 0; k <= 4000; ++k) {
      const Point3d at = fitted.pointAt(fitted.getRange(kDirU).at(k / 4000.0)).toVertex();
      nearest = std::min(nearest, distanceBetween(onSurface, at));
    }
    EXPECT_LT(nearest, 0.011) << t;
  }
}

TEST(TrimmedFace, APlaneSquareWithARoundHoleLosesTheHolesArea) {
  const double side = 10;
  const double radius = 2.5;
  const auto face = test::squareWithHole(side, radius);
  face->meshDistance = 0.5;
  const double tolerance = face->meshDistance / 10;
  const double expected = side * side - std::numbers::pi * radius * radius;
  // The margin is a strip along the hole's circumference as wide as the tolerance: 2π * 2.5 *
  // 0.05, about 0.79, on an area of about 80.37.
  EXPECT_NEAR(face->getArea(), expected, 2 * std::numbers::pi * radius * tolerance);

  CFlatMesh mesh;
  EXPECT_EQ(face->appendToMesh(mesh, true),
            face->faceter()->quads.count() + face->faceter()->triangles.count());
  const test::Verdict verdict = test::judgeWithVtk(mesh);
  EXPECT_EQ(verdict.nonManifoldEdges, 0);
  EXPECT_EQ(verdict.lostTriangles, 0);
  EXPECT_NEAR(verdict.area, face->getArea(), 1e-3);
  // Facets that meet have to share their vertices before free edges can be counted. What remains
  // free is the square's outline and the hole's.
  mesh.mergeDuplicateVertices(1e-6);
  EXPECT_EQ(mesh.countBoundaryLoops(), 2);
}

// A cubic plane has its boundary sampled at 1 - 2/3 on the side that runs back, a bit off the
// grid line's crossing at 1/3: the two must count as one corner of the cell there, or the cell's
// triangulation loses the triangle beside them.
TEST(TrimmedFace, ACubicPlaneHasItsExactArea) {
  const double side = 20;
  // Two cubic spans make five control points each way.
  auto plane = std::make_unique<iTorv::NurbsSurf>(knots::clamped(std::array{0.0, 0.5, 1.0}, 3),
                                                  knots::clamped(std::array{0.0, 0.5, 1.0}, 3));
  for (int i = 0; i < 5; ++i) {
    // Evenly spaced points do not make the parameters even: for that they would have to sit at 0,
    // 1/6, 1/2, 5/6 and 1 of the side. The grid cells differ in size, yet the patch is flat and
    // its area remains 400.
    for (int j = 0; j < 5; ++j) plane->setCtrlPt(i, j, Vector(side * i / 4, side * j / 4, 0));
  }
  CFace face(std::move(plane));
  EXPECT_NEAR(face.getArea(), side * side, 1e-4);
  CFlatMesh mesh;
  face.appendToMesh(mesh, true);
  EXPECT_NEAR(test::judgeWithVtk(mesh).area, side * side, 1e-4);
}

TEST(TrimmedFace, CurvedFacesHaveTheirAnalyticAreas) {
  const double radius = 3;
  const double height = 5;
  CFace cylinder(test::quarterCylinder(radius, height));
  ASSERT_TRUE(cylinder.setOuterLoop(
      test::polygonLoop({{0, 1, 0}, {1, 1, 0}, {1, 4, 0}, {0, 4, 0}}, cylinder.baseSurface()),
      0.05));
  cylinder.meshDistance = 0.2;
  // A quarter of the circumference times the height from v = 1 to v = 4: 3 * π/2 * 3, about 14.14.
  const double band = radius * std::numbers::pi / 2 * 3;
  EXPECT_NEAR(cylinder.getArea(), band, band * 2e-3);
  CFlatMesh cylinderMesh;
  cylinder.appendToMesh(cylinderMesh, true);
  EXPECT_NEAR(test::judgeWithVtk(cylinderMesh).area, band, band * 2e-3);

  const double sphereRadius = 4;
  const double vCut = 1.4;
  CFace cap(std::make_unique<iTorv::NurbsSurf>(test::sphere(sphereRadius)));
  ASSERT_TRUE(cap.setOuterLoop(
      test::polygonLoop({{0, vCut, 0}, {4, vCut, 0}, {4, 2, 0}, {0, 2, 0}}, cap.baseSurface()),
      0.05));
  cap.meshDistance = 0.2;
  // The height of the cut is read off the surface, because v is not proportional to it. The cap's
  // area then follows from its height alone, 2πR(R - z).
  const double z = cap.pointAt(0, vCut)[2];
  const double capArea = 2 * std::numbers::pi * sphereRadius * (sphereRadius - z);
  EXPECT_NEAR(cap.getArea(), capArea, capArea * 5e-3);
  CFlatMesh capMesh;
  cap.appendToMesh(capMesh, true);
  EXPECT_NEAR(test::judgeWithVtk(capMesh).area, capArea, capArea * 5e-3);
}

TEST(TrimmedFace, ReversedFacetsAndSenseTurnEveryFacet) {
  // Builds a new face for each combination, so no sense or facets carry over from the one before.
  // The settings precede facet(), and appendToMesh() then takes over the facets just made.
  const auto normalsWith = [](bool reverseFacets, bool senseReversed) {
    const auto face = test::squareWithHole(10, 2);
    face->reverseFacets = reverseFacets;
    if (senseReversed) face->flipSense();
    face->meshType = kMeshByDistance;
    face->meshDistance = 1;
    face->facet(true);
    CFlatMesh mesh;
    face->appendToMesh(mesh, false);
    return facetNormals(mesh);
  };
  // The two switches cancel each other: one alone turns the normals to -z, both together leave
  // them at +z.
  for (const auto& [reverseFacets, sense, z] :
       {std::tuple(false, false, 1.0f), std::tuple(true, false, -1.0f),
        std::tuple(false, true, -1.0f), std::tuple(true, true, 1.0f)}) {
    const std::vector<Vec3f> normals = normalsWith(reverseFacets, sense);
    ASSERT_FALSE(normals.empty());
    // Cells along a straight piece of the boundary may keep a triangle of no area.
    for (const Vec3f& normal : normals) {
      // A triangle without area has no usable normal and is skipped. The count below makes sure
      // that fewer than one in twenty are, so the check cannot pass by skipping.
      if (normal.length() > 0.5) {
        ASSERT_NEAR(normal.z(), z, 1e-5) << reverseFacets << sense;
      }
    }
    EXPECT_GT(std::ranges::count_if(normals, [](const Vec3f& n) { return n.length() > 0.5; }),
              0.95 * normals.size());
  }
}

TEST(TrimmedFace, EverySampleLiesInTheFace) {
  const auto face = test::squareWithHole(10, 2.5);
  face->meshDistance = 1;
  face->facet(true);
  MK::List<Vector> samples;
  EXPECT_GT(face->samplePoints(samples, true, 2, 2, 0.5), 0);
  for (const Vector& uv : samples) {
    ASSERT_GE(uv[0], -1e-9);
    ASSERT_LE(uv[0], 10 + 1e-9);
    ASSERT_GE(uv[1], -1e-9);
    ASSERT_LE(uv[1], 10 + 1e-9);
    // The hole's boundary is followed by chords, which run slightly inside the circle, so a sample
    // between chord and arc may be a little nearer than 2.5.
    ASSERT_GE(std::hypot(uv[0] - 5, uv[1] - 5), 2.5 - 0.05) << uv;
  }
  MK::List<Vector> again;
  // Asking again with the same arguments has to give the same samples.
  face->samplePoints(again, true, 2, 2, 0.5);
  EXPECT_EQ(again.count(), samples.count());
  EXPECT_EQ(again.back()[0], samples.back()[0]);
}

TEST(TrimmedFace, ADrawingIsRecordedOnceAndReplayedUntilTheFaceChanges) {
  const auto face = test::squareWithHole(10, 2.5);
  face->addCurveOnSurface(makeNurbsLineFromVertices({1, 1, 0}, {9, 2, 0}));
  test::RecordingCanvas first;
  // The last argument chooses between the recording and drawing at once: the first call with true
  // records, the next one replays.
  face->render(first, true, true);
  ASSERT_FALSE(first.primitives.empty());
  EXPECT_EQ(first.primitives.front(), Canvas::Primitive::Quads);
  test::RecordingCanvas again;
  face->render(again, true, true);
  EXPECT_EQ(again.primitives, first.primitives);
  EXPECT_EQ(again.vertices, first.vertices);

  // Drawing at once in between leaves the recording as it was.
  test::RecordingCanvas between;
  face->render(between, true, false);
  test::RecordingCanvas afterDirect;
  face->render(afterDirect, true, true);
  EXPECT_EQ(afterDirect.vertices, first.vertices);

  face->flipSense();
  test::RecordingCanvas direct;
  // Turning the face over changes the order of its corners, not how many are drawn.
  face->render(direct, true, false);
  EXPECT_EQ(direct.vertices.size(), first.vertices.size());

  // Each side of the square moved a unit inwards, along the line a unit inside it.
  test::RecordingCanvas inset;
  face->drawInsetOutline(inset);
  ASSERT_EQ(inset.primitives.size(), face->loops()[0]->curves.size());
  for (std::size_t k = 0; k < inset.primitives.size(); ++k) {
    const Point3d& first = inset.vertices[inset.starts[k]];
    // Finds the coordinate that stays constant along this side: x if the first vertex has x = 1 or
    // 9, otherwise y. This relies on the moved sides keeping their full length; a horizontal one
    // starting at (1, 1) would be taken for a vertical one.
    const int fixed = std::abs(first.x() - 1) < 1e-6 || std::abs(first.x() - 9) < 1e-6 ? 0 : 1;
    const double line = first[fixed];
    EXPECT_TRUE(std::abs(line - 1) < 1e-6 || std::abs(line - 9) < 1e-6) << first;
    // The vertices of all outlines lie in one array, and starts[k] is where those of side k begin.
    for (std::size_t v = inset.starts[k]; v < inset.starts[k] + inset.vertexCount(k); ++v)
      EXPECT_NEAR(inset.vertices[v][fixed], line, 1e-6);
  }
}

TEST(TrimmedFace, LookupsTakePointsInSpaceBackToTheFace) {
  const auto face = test::squareWithHole(10, 2.5);
  // With true the lookup is a mesh, and building it also switches the face's own mesh type to
  // curvature. With false it is an interpolant, and the mesh from before is dropped.
  face->buildLookup(true, -1);
  ASSERT_NE(face->lookupMesh(), nullptr);
  EXPECT_EQ(face->meshType, kMeshByCurvature);
  EXPECT_EQ(face->lookupMesh()->countBoundaryLoops(), 2);
  EXPECT_NEAR(face->lookupMesh()->getTotalArea(), 100 - std::numbers::pi * 2.5 * 2.5, 0.05);

  face->buildLookup(false, 1);
  EXPECT_EQ(face->lookupMesh(), nullptr);
  ASSERT_NE(face->lookupInterpolant(), nullptr);
  // On the plane (u, v) is (x, y), which the interpolant's linear part reproduces.
  const Vec3d uv = face->lookupInterpolant()->evaluate(Point3d(3, 7, 0));
  EXPECT_NEAR(uv.x(), 3, 1e-6);
  EXPECT_NEAR(uv.y(), 7, 1e-6);
}

// Its edges sampled themselves on the missing surface, and the face fell over.
TEST(TrimmedFace, AFaceWithoutASurfaceHasNoGeometryButAnswers) {
  CFace face(planePatch(2, 1));
  face.setBaseSurface(nullptr);
  // An empty polygon counts as success here: without a surface there is nothing to sample, and
  // area and drawing come out empty as well.
  EXPECT_TRUE(face.rebuildBoundaryPolygon());
  EXPECT_TRUE(face.boundaryPolygon().empty());
  EXPECT_EQ(face.getArea(), 0);
  test::RecordingCanvas canvas;
  face.render(canvas, true, true);
  EXPECT_TRUE(canvas.vertices.empty());

  CFace unread;
  // The curve is kept even though there is no surface to put it on; it just has no edge and no
  // sampled points.
  unread.addCurveOnSurface(makeNurbsLineFromVertices({0, 0, 0}, {1, 1, 0}));
  ASSERT_EQ(unread.freeCurves().count(), 1);
  EXPECT_EQ(unread.freeCurves()[0]->edge(), nullptr);
  EXPECT_TRUE(unread.freeCurves()[0]->points.empty());
}

TEST(TrimmedFace, ATopologyFindsItsFacesBySurface) {
  CTopology topology;
  // A missing face is ignored rather than stored as an empty entry.
  topology.addFace(nullptr);
  EXPECT_TRUE(topology.faces.empty());
  topology.addFace(std::make_unique<CFace>(planePatch(1, 1)));
  const CParametricGeometry* surface = topology.faces[0]->baseSurface();
  EXPECT_EQ(topology.findFace(surface), topology.faces[0].get());
  const auto other = planePatch(1, 1);
  // Faces are found by the surface object itself, so another plane of the same size does not
  // match.
  EXPECT_EQ(topology.findFace(other.get()), nullptr);
}

}  // namespace
