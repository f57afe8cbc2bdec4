/*
 * Lays surfaces and implicit fields through points whose true shape is known, mostly a cap of a
 * sphere of radius 10. capPoints() supplies positions with outward normals, and the tests compare
 * control nets, distances and field values with what the sphere or the plane demands.
 * imprintSurface() reshapes the surface it is given, fitSurfaceToPoints() returns a new one, and
 * mergeFitSets() extends its first list, which therefore has to be copied for each case.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <numbers>
#include <random>

#include "kernel/nurbs/construction/point_surfaces.h"
#include "kernel/nurbs/fitting/implicit_rbf.h"
#include "kernel/nurbs/fitting/surface_imprint.h"
#include "kernel/nurbs/shapes/planes.h"
#include "tests/support/captured_diagnostics.h"

using iTorv::NurbsSurf;

namespace {

// Seeded points of the sphere of radius 10 about the origin, within `degrees` of its top.
CDataPointList capPoints(int count, double degrees) {
  std::mt19937 random(7);
  // Heights spread evenly between the rim and the top cover the sphere evenly, since a zone's area
  // depends only on its height. For 30 degrees they run from 8.66 to 10, and the rim has radius 5.
  std::uniform_real_distribution<double> height(10 * std::cos(degrees * std::numbers::pi / 180),
                                                10);
  std::uniform_real_distribution<double> angle(0, 2 * std::numbers::pi);
  CDataPointList points;
  for (int k = 0; k < count; ++k) {
    const double z = height(random), a = angle(random), r = std::sqrt(100 - z * z);
    const Vector at(r * std::cos(a), r * std::sin(a), z);
    // Dividing by the radius turns the position into the unit normal pointing outwards.
    points.append(CDataPoint(at, Vector{0, 0}, at / 10));
  }
  return points;
}

TEST(SurfaceCorrection, ImprintOfOneSpanIsABilinearNetOverTheUnitSquare) {
  CDataPointList points = capPoints(100, 30);
  CDataPointSubset all(points);
  const auto surface = parallelogramSurface({0, 0, 9}, {6, 0, 0}, {0, 6, 0});
  // The two counts before the 100 set the net: a count of n gives n + 1 control points, and the
  // degree is n but no more than 3. So 1 gives two points of degree 1, and in the second call 2
  // gives three of degree 2 and 4 gives five of degree 3.
  ASSERT_TRUE(imprintSurface(*surface, all, 2, 1, 1, 100, true));
  EXPECT_EQ(surface->getDegreeU(), 1);
  EXPECT_EQ(surface->getDegreeV(), 1);
  EXPECT_EQ(surface->getNumCtrlPtsU(), 2);
  EXPECT_EQ(surface->getNumCtrlPtsV(), 2);
  EXPECT_EQ(surface->getRange(kDirU).start, 0);
  EXPECT_EQ(surface->getRange(kDirV).end, 1);

  ASSERT_TRUE(imprintSurface(*surface, all, 2, 2, 4, 100, false));
  EXPECT_EQ(surface->getDegreeU(), 2);
  EXPECT_EQ(surface->getNumCtrlPtsU(), 3);
  EXPECT_EQ(surface->getDegreeV(), 3);
  EXPECT_EQ(surface->getNumCtrlPtsV(), 5);
}

TEST(SurfaceCorrection, SurfaceThroughPointsOfASphereCapFollowsTheSphere) {
  CDataPointList points = capPoints(600, 40);
  CDataPointSubset all(points);
  const auto surface = fitSurfaceToPoints(all, {0, 0, 1}, 48, false, true);
  ASSERT_TRUE(surface);
  EXPECT_GT(surface->getNumCtrlPtsU(), 3);
  ASSERT_GT(all.count(), 550);
  for (const CDataPoint& point : all.points()) {
    const Vector on = surface->pointAt(point.uv[0], point.uv[1]);
    // The radius alone would accept a foot that has slid along the sphere; the distance to the
    // point rules that out.
    ASSERT_NEAR(on.norm(), 10, 0.05);
    ASSERT_LT((on - point.Point).norm(), 0.05);
  }
}

TEST(SurfaceCorrection, ImplicitFieldHasThreeCentresAPointAndFourWithATangent) {
  CDataPointList points;
  points.append(CDataPoint(Vector(0, 0, 0), Vector{0, 0}, Vector(0, 0, 1)));
  points.append(CDataPoint(Vector(10, 0, 0), Vector{0, 0}, Vector(0, 0, 1)));
  points.append(CDataPoint(Vector(0, 10, 0)));
  // Only the second point gets a tangent. With a normal alone the first brings 3 centres, this one
  // 4, and the third, which has neither, brings none: 7 in all.
  points[1].Tangent = Vector(0, 1, 0);
  const auto field = buildImplicitRBF(CDataPointSubset(points), 100, 0, 0.5);
  ASSERT_TRUE(field);
  EXPECT_EQ(field->getNumPoints(), 7);
  // The value is 1 at the offset of 0.5 along the normal and -1 at the same offset against it, so
  // its sign tells the two sides apart.
  EXPECT_NEAR(field->evaluate(Point3d(0, 0, 0.5))[0], 1, 1e-9);
  EXPECT_NEAR(field->evaluate(Point3d(10, 0, -0.5))[0], -1, 1e-9);
  EXPECT_GT(field->evaluate(Point3d(5, 0, 0.2))[0], 0);

  CDataPointList bare;
  bare.append(CDataPoint(Vector(0, 0, 0)));
  const auto none = buildImplicitRBF(CDataPointSubset(bare), 100, 0, 0.5);
  ASSERT_TRUE(none);
  // Without a normal there is nothing to build from; the result is still a field, not null, and it
  // is 0 where it is asked.
  EXPECT_EQ(none->getNumPoints(), 0);
  EXPECT_EQ(none->evaluate(Point3d(1, 2, 3))[0], 0);
}

TEST(SurfaceCorrection, FaceSetJoinsTheVertexSetOnlyWhereTheFieldMissesIt) {
  const auto plane = parallelogramSurface({0, 0, 0}, {12, 0, 0}, {0, 12, 0});
  CDataPointList vertices;
  for (int k = 0; k < 25; ++k) vertices.append(CDataPoint(Vector(k % 5 * 4 - 8, k / 5 * 4 - 8, 1)));
  const auto faces = [](int count, double height) {
    CDataPointList list;
    for (int k = 0; k < count; ++k) list.append(CDataPoint(Vector(k - 2, 1, height)));
    return list;
  };
  // The vertices lie at height 1. Faces at 1 agree with their field and add nothing; five at 4
  // miss it by 3, far beyond 0.05, and are all taken; three at 4 miss it as widely but are too few
  // to be taken.
  struct Case {
    int count;
    double height;
    int appended;
  } cases[] = {{5, 1, 0}, {5, 4, 5}, {3, 4, 0}};
  for (const Case& c : cases) {
    CDataPointList merged = vertices;
    CDataPointList face = faces(c.count, c.height);
    EXPECT_EQ(mergeFitSets(merged, face, plane.get(), 0.05, false, 100), 0);
    EXPECT_EQ(merged.count(), vertices.count() + c.appended) << c.count << " at " << c.height;
  }
}

}  // namespace
