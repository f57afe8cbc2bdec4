/*
 * Facets faces in the parameter plane and measures the result by signed areas, which reveal gaps,
 * overlaps and facets turned the wrong way. The reference is the polygon of the face's own
 * boundary, so the comparison can be nearly exact although circles are approximated. Further tests
 * cover the wireframe, whose lines must stop at holes, and the helpers that choose parameters for
 * the grid.
 */
#include "kernel/nurbs/faces/faceter.h"

#include <gmock/gmock.h>

#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/faces/face.h"
#include "kernel/nurbs/faces/param_sampling.h"
#include "tests/nurbs/face_cases.h"

namespace {

using testing::DoubleNear;
using testing::ElementsAre;

// Positive for a counter-clockwise polygon. The last step reads the index count(), so the list's
// indexing has to lead back to the first vertex.
double shoelace(const CVertexList& polygon) {
  double twice = 0;
  for (int i = 0; i < polygon.count(); ++i)
    twice += polygon[i].x() * polygon[i + 1].y() - polygon[i + 1].x() * polygon[i].y();
  return 0.5 * twice;
}

// N is deduced from the facet's arrays, so quads and triangles share the formula. The unit square
// taken counter-clockwise gives 1.
template <int N>
double signedArea(const double (&u)[N], const double (&v)[N]) {
  double twice = 0;
  for (int k = 0; k < N; ++k) twice += u[k] * v[(k + 1) % N] - u[(k + 1) % N] * v[k];
  return 0.5 * twice;
}

// The areas are summed with their signs, while the two counters take quads and triangles together.
struct Areas {
  double quads = 0;
  double triangles = 0;
  int clockwise = 0;
  int counterClockwise = 0;
};

/// The facets' areas in (u, v), and how many of them turn each way.
Areas areasOf(const CFaceter& faceter) {
  Areas areas;
  const auto count = [&](double area) {
    // Facets with almost no area have no reliable turning and go into neither counter.
    if (area > 1e-12) ++areas.counterClockwise;
    if (area < -1e-12) ++areas.clockwise;
  };
  for (const quadDataType& quad : faceter.quads) {
    areas.quads += signedArea(quad.u, quad.v);
    count(signedArea(quad.u, quad.v));
  }
  for (const triDataType& triangle : faceter.triangles) {
    areas.triangles += signedArea(triangle.u, triangle.v);
    count(signedArea(triangle.u, triangle.v));
  }
  return areas;
}

TEST(Faceter, AFaceWithoutLoopsGetsTheSampleGridWhateverItsSense) {
  CFace face;
  face.setBaseSurface(test::planePatch(4, 2));
  // Without loops the sense has no effect on the facets: they are expected counter-clockwise even
  // though the face is flipped.
  face.flipSense();
  CFaceter faceter;
  const int quads = faceter.facetFaceQuads(face);
  const Vector u = face.baseSurface()->getSampleParamsU();
  const Vector v = face.baseSurface()->getSampleParamsV();
  // n parameters bound n - 1 intervals, and each cell of the grid becomes one quad.
  EXPECT_EQ(quads, (u.size() - 1) * (v.size() - 1));
  EXPECT_TRUE(faceter.triangles.empty());
  const Areas areas = areasOf(faceter);
  EXPECT_NEAR(areas.quads, 8, 1e-12);
  EXPECT_EQ(areas.clockwise, 0);
}

// The facets in (u, v) cover the keyhole polygon exactly, counter-clockwise, or turned with the
// sense: what the cells of the band leave out or overlap shows in the sum.
TEST(Faceter, TheFacetsTileTheTrimmedDomainExactly) {
  // The face is held by pointer because its loops refer to its base surface, and the name labels
  // failures.
  struct Case {
    const char* name;
    std::unique_ptr<CFace> face;
    int meshType;
    bool reversed;
  };
  std::vector<Case> cases;
  cases.push_back(
      {"domain", std::make_unique<CFace>(test::planePatch(4, 2)), kMeshByDistance, false});
  cases.push_back({"hole", test::squareWithHole(10, 2.5), kMeshByDistance, false});
  cases.push_back({"hole by curvature", test::squareWithHole(10, 2.5), kMeshByCurvature, false});
  cases.push_back({"hole reversed", test::squareWithHole(10, 2.5), kMeshByDistance, true});
  cases.push_back({"no grid", test::squareWithHole(10, 2.5), kMeshBoundaryOnly, false});
  auto offCentre = std::make_unique<CFace>(test::planePatch(10, 10));
  // The circle reaches from 0.3 to 7.7 in u and from 2.3 to 9.7 in v, so it stays within the patch
  // but is not centred on it or on its hole.
  offCentre->setOuterLoop(test::loopOf(test::uvCircle(4, 6, 3.7), offCentre->baseSurface()), 0.05);
  offCentre->addInnerLoop(
      test::polygonLoop({{3, 5, 0}, {5, 5, 0}, {5, 7, 0}, {3, 7, 0}}, offCentre->baseSurface()),
      0.05);
  cases.push_back({"disc with a square hole", std::move(offCentre), kMeshByDistance, false});

  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFace& face = *c.face;
    // The settings and the sense have to be in place before facetting, which reads them from the
    // face.
    face.meshType = c.meshType;
    face.meshDistance = 0.5;
    face.meshArcTol = 0.05;
    if (c.reversed) face.flipSense();
    CFaceter faceter;
    faceter.facetFaceQuads(face);
    // The area of the polygon with its chords, not of the true circle; against the latter the
    // bound of 1e-9 could not hold.
    const double domain = shoelace(face.boundaryPolygon());
    const Areas areas = areasOf(faceter);
    const double sign = c.reversed ? -1 : 1;
    EXPECT_NEAR(sign * (areas.quads + areas.triangles), domain, 1e-9 * std::abs(domain));
    // A facet turned the wrong way subtracts from the sum and could cancel an overlap, so turning
    // is checked separately.
    EXPECT_EQ(c.reversed ? areas.counterClockwise : areas.clockwise, 0);
    if (c.meshType == kMeshBoundaryOnly) {
      EXPECT_TRUE(faceter.quads.empty());
    } else {
      // Without this a result made of triangles alone would pass, since it could tile the domain
      // just as well.
      EXPECT_GT(std::abs(areas.quads), 0.5 * domain);
    }
  }
}

TEST(Faceter, ARectangularTrimOnTheDomainLeavesABandOfTrianglePairs) {
  CFace face(test::planePatch(4, 2));
  face.meshType = kMeshByDistance;
  face.meshDistance = 1;
  CFaceter faceter;
  faceter.facetFaceQuads(face);
  for (const quadDataType& quad : faceter.quads) {
    for (int k = 0; k < 4; ++k) {
      // Strict bounds: even where the trim coincides with the domain, quads keep off the edge and
      // triangles fill the band between.
      ASSERT_GT(quad.u[k], 0);
      ASSERT_LT(quad.u[k], 4);
      ASSERT_GT(quad.v[k], 0);
      ASSERT_LT(quad.v[k], 2);
    }
  }
  EXPECT_EQ(faceter.points.count() % 2, 0);
  EXPECT_GT(faceter.triangles.count(), 0);
}

TEST(Faceter, TheWireframeCrossesAHoleInTwoStretches) {
  const auto face = test::squareWithHole(10, 2.5);
  CFaceter faceter;
  const int lines = faceter.facetIsoLines(*face, true);
  EXPECT_EQ(lines, faceter.polylines.count());
  // The last two polylines are the outlines, two points for each edge of a loop's polygon.
  CVertexList outer;
  // The tolerance has to match the one used for the wireframe's outlines, or the two point counts
  // would differ.
  face->loops()[0]->buildPolygon(outer, 0.1);
  EXPECT_EQ(faceter.polylines[lines - 2].count(), 2 * outer.count());
  int throughHole = 0;
  for (int k = 0; k < lines - 2; ++k) {
    const MK::List<UVPointF>& line = faceter.polylines[k];
    // Points come in pairs, the start and the end of a visible stretch. A line interrupted by the
    // hole therefore has four.
    ASSERT_EQ(line.count() % 2, 0);
    if (line.count() == 4) ++throughHole;
    for (const UVPointF& point : line) {
      // The hole is outlined by chords, which run slightly inside the circle, so lines may end a
      // little closer to the centre than 2.5.
      ASSERT_GE(std::hypot(point[0] - 5, point[1] - 5), 2.5 - 0.06);
    }
  }
  EXPECT_GT(throughHole, 20);
  EXPECT_GT(faceter.crossPoints.count(), 1000);
  for (const UVPointF& point : faceter.crossPoints) {
    ASSERT_GE(std::hypot(point[0] - 5, point[1] - 5), 2.5 - 0.06);
    ASSERT_TRUE(point[0] >= 0 && point[0] <= 10 && point[1] >= 0 && point[1] <= 10);
  }

  // The line at u = 1 is whole, the one at u = 3 has a gap between v = 1 and v = 2. The segment at
  // v = 3 meets both; the one at v = 1.5 ends at u = 2 and meets just the first.
  MK::List<MK::List<UVPointF>> uLines{{{1, 0}, {1, 4}}, {{3, 0}, {3, 1}, {3, 2}, {3, 4}}};
  MK::List<UVPointF> crossings;
  EXPECT_EQ(collectHatchCrossings(uLines, 2, {{0, 3}, {5, 3}}, crossings), 2);
  EXPECT_EQ(collectHatchCrossings(uLines, 2, {{0, 1.5f}, {2, 1.5f}}, crossings), 1);
}

TEST(Faceter, RestrictingKeepsTheValuesInRangeAndItsEnds) {
  struct Case {
    std::vector<double> values;
    Interval range;
    std::vector<double> expected;
  };
  // Both ends of the range are added even when the values already contain them, so 0 and 2 appear
  // twice in the second case, and a range of a single point gives three equal values. Users of the
  // result must cope with steps of zero.
  const Case cases[] = {
      {{0, 1, 2, 3}, Interval(0.5, 2.5), {0.5, 1, 2, 2.5}},
      {{0, 1, 2}, Interval(0, 2), {0, 0, 1, 2, 2}},
      {{0, 1, 2}, Interval(1, 1), {1, 1, 1}},
  };
  for (const Case& c : cases) {
    Vector values(c.values);
    restrictToRange(values, c.range);
    EXPECT_EQ(std::vector<double>(values.begin(), values.end()), c.expected);
  }
}

TEST(Faceter, ConstantDerivativesGiveEvenSteps) {
  const auto plane = test::planePatch(10, 10);
  Vector u;
  Vector v;
  sampleParamsByDerivative(plane.get(), 3, u, v, Interval(0, 10), Interval(0, 10));
  // The two directions treat the remainder differently. In u the steps of 3 go on to 9 and the
  // last 1 is halved at 9.5; in v they stop at 6 and the remaining 4 is halved at 8.
  EXPECT_THAT(std::vector<double>(u.begin(), u.end()),
              ElementsAre(0, 3, 6, 9, DoubleNear(9.5, 1e-12), 10));
  EXPECT_THAT(std::vector<double>(v.begin(), v.end()), ElementsAre(0, 3, 6, 8, 10));

  Vector coarse;
  Vector other;
  // A tolerance of 0 would ask for endless refinement; the result stops at 500 even steps.
  subdivideWithCurvature(plane.get(), 0, coarse, other, Interval(0, 10), Interval(0, 10), true);
  EXPECT_EQ(coarse.size(), 501);
  EXPECT_NEAR(coarse[1] - coarse[0], 10.0 / 500, 1e-12);

  CFlatMesh mesh;
  const int added = meshSurfaceGrid(plane.get(), &mesh, 1);
  EXPECT_EQ(added, mesh.getNumberOfPolygons());
  EXPECT_TRUE(mesh.isManifold());
  EXPECT_NEAR(mesh.getTotalArea(), 100, 1e-6);
  // Without a surface nothing is added, and the count says so.
  EXPECT_EQ(meshSurfaceGrid(nullptr, &mesh, 1), 0);
}

}  // namespace
