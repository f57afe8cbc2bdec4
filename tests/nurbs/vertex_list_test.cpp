/*
 * Checks a polygon's orientation, inside tests, segment crossings and triangulation against
 * answers found another way. VTK judges the inside tests, the shoelace formula gives the area that
 * the triangles must add up to, and small shapes have their crossings worked out by hand. Seeded
 * random stars then put the triangulation through polygons of 5 to 44 corners.
 */
#include "kernel/nurbs/planar/vertex_list.h"

#include <gmock/gmock.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolygon.h>

#include <numbers>
#include <random>

namespace {

CVertexList polygonOf(std::initializer_list<Point3d> corners) {
  CVertexList polygon;
  for (const Point3d& corner : corners) polygon.append(corner);
  return polygon;
}

// Positive for a counter-clockwise polygon. The last step reads polygon[count()], so it relies on
// the index wrapping round to the first vertex.
double shoelaceArea(const CVertexList& polygon) {
  double twice = 0;
  for (int i = 0; i < polygon.count(); ++i)
    twice += polygon[i].x() * polygon[i + 1].y() - polygon[i + 1].x() * polygon[i].y();
  return 0.5 * twice;
}

// Half the z of the cross product of two sides: positive when a, b, c run counter-clockwise,
// negative when the triangle is flipped.
double signedArea(const CVertexList& polygon, const CTGFace& face) {
  const Point3d& a = polygon[face.a];
  const Point3d& b = polygon[face.b];
  const Point3d& c = polygon[face.c];
  return 0.5 * ((b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x()));
}

/// VTK's answer: 1 inside, 0 outside.
int vtkInside(const CVertexList& polygon, const Point3d& point) {
  std::vector<double> coordinates;
  for (const Point3d& vertex : polygon.vertices())
    coordinates.insert(coordinates.end(), {vertex.x(), vertex.y(), 0.0});
  // The x and y bounds start inside out, so that the first vertex replaces both ends of each.
  double bounds[6] = {1e30, -1e30, 1e30, -1e30, 0, 0};
  for (const Point3d& vertex : polygon.vertices()) {
    bounds[0] = std::min(bounds[0], vertex.x());
    bounds[1] = std::max(bounds[1], vertex.x());
    bounds[2] = std::min(bounds[2], vertex.y());
    bounds[3] = std::max(bounds[3], vertex.y());
  }
  double normal[3] = {0, 0, 1};
  double at[3] = {point.x(), point.y(), 0};
  return vtkPolygon::PointInPolygon(at, polygon.count(), coordinates.data(), bounds, normal);
}

/// A star of `n` corners at seeded random radii round the origin: simple and counter-clockwise.
CVertexList randomStar(int n, std::mt19937& generator) {
  std::uniform_real_distribution<double> radius(0.3, 2.0);
  std::uniform_real_distribution<double> jitter(-0.3, 0.3);
  CVertexList star;
  for (int i = 0; i < n; ++i) {
    // Each corner stays between 0.2 and 0.8 of its own sector, so the angles rise strictly and
    // neighbours are at most 1.6 sectors apart. For n = 5 that is 115 degrees, under the 180 that
    // would leave the origin outside.
    const double angle = 2 * std::numbers::pi * (i + 0.5 + jitter(generator)) / n;
    const double r = radius(generator);
    star.append({r * std::cos(angle), r * std::sin(angle), 0.0});
  }
  return star;
}

TEST(VertexList, OrientationOfASquareAndItsReverse) {
  CVertexList square = polygonOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  // Counter-clockwise is -1 here, the opposite sign to the shoelace area; clockwise is 1, and
  // fewer than three corners give 0.
  EXPECT_EQ(square.getOrientation(), -1);
  MK::List<CTGFace> triangles;
  EXPECT_TRUE(square.triangulate(triangles, false));
  EXPECT_EQ(triangles.count(), 2);
  square.reverse();
  EXPECT_EQ(square.getOrientation(), 1);
  EXPECT_TRUE(square.reversed);

  CVertexList two = polygonOf({{0, 0, 0}, {1, 0, 0}});
  Interval x, y, z;
  EXPECT_EQ(two.getOrientation(), 0);
  EXPECT_FALSE(two.triangulate(triangles, false));
  EXPECT_FALSE(two.getBoundingIntervals(x, y, z));
  EXPECT_FALSE(x.isSet);
}

// The winding number once counted both ends of every edge, so that a point level with a vertex far
// outside was taken in.
TEST(VertexList, InsideTestsAgreeWithVtkAlsoLevelWithAVertex) {
  const CVertexList triangle = polygonOf({{-1, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  const CVertexList notch =
      polygonOf({{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {2, 1, 0}, {0, 3, 0}});  // a vertex at y = 1
  struct Case {
    const CVertexList* polygon;
    Point3d point;
  };
  const Case cases[] = {
      {&triangle, {-5, 1, 0}},    {&triangle, {5, 1, 0}},  {&triangle, {0, 0.5, 0}},
      {&triangle, {0.9, 0.5, 0}}, {&triangle, {-5, 0, 0}}, {&notch, {1, 1, 0}},
      {&notch, {3, 1, 0}},        {&notch, {-1, 1, 0}},    {&notch, {5, 1, 0}},
      {&notch, {2, 2, 0}},        {&notch, {2, 0.5, 0}},   {&notch, {3.5, 2.5, 0}},
      {&notch, {0.5, 2.5, 0}},    {&notch, {2, 3, 0}},     {&notch, {-1, 3, 0}},
  };
  for (const Case& c : cases) {
    const int expected = vtkInside(*c.polygon, c.point);
    SCOPED_TRACE(testing::Message() << c.point << " expected " << expected);
    EXPECT_EQ(c.polygon->isInside(c.point), expected == 1);
    EXPECT_EQ(containsPointEvenOdd(c.polygon->vertices(), c.point, false), expected == 1);
    EXPECT_EQ(containsPointEvenOdd(c.polygon->vertices(), c.point, true), expected == 1);
  }
  // Points on the base, on a slanted side and at a corner: the boundary counts as inside. The
  // answers are written out here, not asked of VTK.
  for (const Point3d& onEdge : {Point3d(0, 0, 0), Point3d(0.5, 0.5, 0), Point3d(-1, 0, 0)}) {
    EXPECT_EQ(triangle.windingNumber(onEdge), 1) << onEdge;
    EXPECT_TRUE(containsPointEvenOdd(triangle.vertices(), onEdge, false)) << onEdge;
  }
}

TEST(VertexList, ASegmentThroughAVertexMeetsBothEdgesThere) {
  const CVertexList square = polygonOf({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
  MK::Set<double> params;
  EXPECT_TRUE(square.intersectSegmentParams({-1, -1, 0}, {3, 3, 0}, params));
  // The diagonal enters at corner (0, 0), a quarter of the way from -1 to 3, and leaves at (2, 2),
  // three quarters along. Two edges meet at each corner, yet each parameter is kept once.
  EXPECT_EQ(params.count(), 2);
  EXPECT_DOUBLE_EQ(params[0], 0.25);
  EXPECT_DOUBLE_EQ(params[1], 0.75);
  std::vector<CIntersectionVertex> crossings;
  EXPECT_TRUE(square.intersectSegment({-1, 1, 0}, {3, 1, 0}, crossings));
  ASSERT_EQ(crossings.size(), 2u);
  // vIndex is the vertex where the crossed edge starts: 3 for the left side, which closes the
  // polygon, then 1 for the right.
  EXPECT_EQ(crossings[0].vIndex, 3);
  EXPECT_DOUBLE_EQ(crossings[0].getPoint().x(), 0);
  EXPECT_EQ(crossings[1].vIndex, 1);
  // The parameter runs along the polygon's edge, not the segment: (2, 1) is halfway up the right
  // side but 0.75 along the segment.
  EXPECT_DOUBLE_EQ(crossings[1].param, 0.5);
}

TEST(VertexList, AnLShapeLeavesItsNotchOpen) {
  const CVertexList shape =
      polygonOf({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}});
  ASSERT_EQ(shape.getOrientation(), -1);
  MK::List<CTGFace> triangles;
  shape.triangulate(triangles, false);
  ASSERT_EQ(triangles.count(), 4);
  double area = 0;
  for (const CTGFace& face : triangles) {
    // A triangle laid across the notch, such as (2, 1), (1, 1), (1, 2), has its centroid at (4/3,
    // 4/3), outside the shape. The area is 4 - 1 = 3.
    const Point3d centre = shape.triangleCentroid(face.a, face.b, face.c);
    EXPECT_TRUE(shape.isInside(centre)) << centre;
    area += signedArea(shape, face);
  }
  EXPECT_NEAR(area, 3, 1e-12);
}

TEST(VertexList, RandomSimplePolygonsGiveNMinusTwoCounterClockwiseTriangles) {
  std::mt19937 generator(41);
  for (int round = 0; round < 40; ++round) {
    const CVertexList star = randomStar(5 + round, generator);
    ASSERT_FALSE(star.hasSelfIntersection());
    ASSERT_EQ(star.getOrientation(), -1);
    MK::List<CTGFace> triangles;
    star.triangulate(triangles, false);
    ASSERT_EQ(triangles.count(), star.count() - 2) << "round " << round;
    double area = 0;
    for (const CTGFace& face : triangles) {
      // Checked for each triangle because a flipped one could cancel an overlap and leave the sum
      // right. Zero allows for slivers.
      EXPECT_GE(signedArea(star, face), 0);
      area += signedArea(star, face);
    }
    EXPECT_NEAR(area, shoelaceArea(star), 1e-9);
  }
}

TEST(VertexList, ACrossedPolygonIsFound) {
  const CVertexList bowTie = polygonOf({{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}});
  EXPECT_TRUE(bowTie.hasSelfIntersection());
  const CVertexList square = polygonOf({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
  EXPECT_FALSE(square.hasSelfIntersection());
  // The result is a yes or no, not a count: two of three points inside give true, one of four
  // gives false.
  EXPECT_TRUE(square.countInside(polygonOf({{1, 1, 0}, {5, 5, 0}, {0.5, 0.5, 0}})));
  EXPECT_FALSE(square.countInside(polygonOf({{1, 1, 0}, {5, 5, 0}, {6, 6, 0}, {7, 7, 0}})));
}

}  // namespace
