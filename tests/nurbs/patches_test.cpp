/*
 * Checks the building and enlarging of curves and surfaces: extension past an edge, patches from
 * points or from four curves, extruded bands, planes through points, and curves fitted to points
 * or projected onto a plane. Most tests compare the result with a formula or with lengths known
 * from the input. Inputs that cannot give a surface must be refused with a false or empty result,
 * and a refused patch must leave its curves as they were.
 */
#include <gmock/gmock.h>

#include "kernel/base/numeric.h"
#include "kernel/nurbs/construction/fitted_curves.h"
#include "kernel/nurbs/construction/four_curve_patch.h"
#include "kernel/nurbs/construction/iso_curves.h"
#include "kernel/nurbs/construction/loft.h"
#include "kernel/nurbs/construction/point_surfaces.h"
#include "kernel/nurbs/reshape/extension.h"
#include "kernel/nurbs/reshape/refinement.h"
#include "kernel/nurbs/shapes/planes.h"
#include "kernel/nurbs/spline/polylines.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/splines.h"

using iTorv::NurbsSurf;

namespace {

TEST(Extension, KeepsTheShapeAndCarriesItsDerivativesOn) {
  const NurbsSurf surface = test::randomSpline(knots(5, 3, 0, 3), knots(4, 3, 2, 6));
  for (const bool removeKnots : {false, true}) {
    const ExtensionOptions options{2, 0.05, false, removeKnots, removeKnots};
    NurbsSurf extended = surface;
    ASSERT_TRUE(extendSurfaceAllSides(extended, options, options));
    // The growth is 0.05 of the knot span next to the edge: spans are 1 long in u and 2 long in v,
    // so u gains 0.05 and v gains 0.1 at either end.
    EXPECT_TRUE(rangesMatch(extended.getRange(kDirU), {-0.05, 3.05}, 1e-12));
    EXPECT_TRUE(rangesMatch(extended.getRange(kDirV), {1.9, 6.1}, 1e-12));
    EXPECT_TRUE(
        test::HasShape(surface, [&](double u, double v) { return extended.pointAt(u, v); }));
    // The second u derivative at the old edge is compared with the one just outside it, so a kink
    // in curvature at the join would show.
    const Vec3d inside = surface.evalDerivatives(2, 0, 3)[2][0];
    EXPECT_LT(distanceBetween(extended.evalDerivatives(2, -1e-7, 3)[2][0], inside),
              1e-2 * inside.length());
    // The old end stays as an inner knot. A single copy lets a cubic keep its second derivative
    // across it; without removal the three copies remain.
    EXPECT_EQ(extended.uKnots().getMultiplicityOf(3), removeKnots ? 1 : 3);
  }
  // A closed circle has no end to extend from.
  EXPECT_FALSE(extendBoundary(test::circle(1), uvEast, {}));
}

TEST(Extension, PushesOneSideOutwards) {
  const auto plane = planeSurface({0, 0, 0}, {0, 0, 1}, 1);
  ASSERT_TRUE(extendAtBoundary(*plane, uvSouth, 2, true, true));
  // The south side moves by 2, from y = -1 to y = -3, while the opposite side stays at y = 1. The
  // parameters are spread anew, so v = 0 is the new edge.
  EXPECT_TRUE(
      test::HasShape(*plane, [](double u, double v) { return Vector(2 * u - 1, 4 * v - 3, 0); }));
}

TEST(PointSurfaces, StartPatchLiesAlongATiltedRectangleOfPoints) {
  const Vector along(0.48, 0.64, 0.6);
  const Vector across(-0.8, 0.6, 0);
  CDataPointList points;
  // A grid of 11 by 3 points that covers 20 by 5. Both directions are unit vectors at right
  // angles, so lengths in the grid are true lengths.
  for (int i = 0; i < 33; ++i) points.emplace_back(2 * (i % 11) * along + 2.5 * (i / 11) * across);
  CDataPointSubset all(points);
  const auto patch = fitSurfaceToPoints(all, {}, 1, false, false);
  ASSERT_TRUE(patch);
  const Interval sides(distanceBetween(patch->getCtrlPt(0, 0), patch->getCtrlPt(1, 0)),
                       distanceBetween(patch->getCtrlPt(0, 0), patch->getCtrlPt(0, 1)));
  // The patch reaches past the points by about a fifth in total, 24 by 6 for 20 by 5, and has its
  // short side along u.
  EXPECT_TRUE(rangesMatch(sides, {6, 24}, 0.15));
  for (const CDataPoint& point : points) {
    // The fit also writes the parameters of the points, which are used here to find their places
    // on the patch.
    EXPECT_LT(distanceBetween(patch->pointAt(point.uv[0], point.uv[1]), point.Point), 1e-8);
  }
}

// The sides of the quadrilateral a, b, c, d, in a shuffled order and directions.
OwnedNurbsList sidesOf(const Vector& a, const Vector& b, const Vector& c, const Vector& d) {
  OwnedNurbsList sides;
  sides.push_back(makeNurbsLine(c, b));
  sides.push_back(makeNurbsLine(a, b));
  sides.push_back(makeNurbsLine(d, a));
  sides.push_back(makeNurbsLine(c, d));
  return sides;
}

TEST(PointSurfaces, FourCurvesNeedTheirLongestSidesOppositeAndAlike) {
  // In the first case the longest sides, about 12.7 and 10, meet at (0, 0, 0). In the second they
  // are opposite, but differ too much in length.
  const struct {
    const char* name;
    OwnedNurbsList sides;
  } refused[] = {
      {"longest sides meet", sidesOf({0, 0, 0}, {10, 0, 0}, {10, 9, 0}, {9, 9, 0})},
      {"opposite sides of 10 and 7", sidesOf({0, 0, 0}, {10, 0, 0}, {8.5, 4, 0}, {1.5, 4, 0})},
      {"no loop", sidesOf({0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 5})}};
  for (const auto& [name, sides] : refused) {
    SCOPED_TRACE(name);
    // The call works on copies, which are then compared with the originals at zero tolerance, so a
    // refusal that had already turned or moved a curve would fail.
    const OwnedNurbsList given = copiesOf(pointersTo(sides));
    EXPECT_FALSE(patchFromFourCurves(pointersTo(given), 1));
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(test::HasShapeOf(*given[i], *sides[i], 0));
  }
  const OwnedNurbsList square = sidesOf({0, 0, 0}, {10, 0, 0}, {10, 9, 0}, {0, 9, 0});
  const auto patch = patchFromFourCurves(pointersTo(square), 0.5);
  ASSERT_TRUE(patch);
  for (const auto& [u, v] : {std::pair{0, 0}, {0, 1}, {1, 0}, {1, 1}}) {
    const Vector corner =
        patch->pointAt(patch->getRange(kDirU).at(u), patch->getRange(kDirV).at(v));
    // The patch reaches 3 beyond the 10 by 9 rectangle on all sides: x is -3 or 13 and y is -3 or
    // 12. Absolute values are compared since the directions of u and v are left open.
    EXPECT_NEAR(std::abs(corner[0] - 5), 8, 1e-6);
    EXPECT_NEAR(std::abs(corner[1] - 4.5), 7.5, 1e-6);
    EXPECT_NEAR(corner[2], 0, 1e-9);
  }

  OwnedNurbsList three = sidesOf({0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0});
  // The diagonal closes a proper triangle, so it is the number of curves that gets refused.
  three[0] = makeNurbsLine({0, 10, 0}, {10, 0, 0});
  three.pop_back();
  EXPECT_FALSE(patchFromFourCurves(pointersTo(three), 1));
}

TEST(PointSurfaces, AMeshPathIsLongAgainstACurveOfFewControlPoints) {
  const CFlatMesh sphere = test::sphereMesh({0, 0, 0}, 10);
  const auto chord = makeNurbsLine({0, 0, 10}, {0, 0, -10});
  EXPECT_TRUE(meshPathExceedsCurve(&sphere, chord.get()));
  // Refining leaves the chord straight and 20 long, against some 31 over the sphere from pole to
  // pole; the greater number of control points alone changes the answer.
  refineKnots(*chord, kDirU, 8, false);
  EXPECT_FALSE(meshPathExceedsCurve(&sphere, chord.get()));
  EXPECT_FALSE(meshPathExceedsCurve(nullptr, chord.get()));
  EXPECT_FALSE(meshPathExceedsCurve(&sphere, nullptr));
}

TEST(PointSurfaces, BandsPlanesAndNormals) {
  const NurbsSurf curve = test::randomSpline(knots(4, 3, 0, 2));
  const Vector up(0, 0, 2);
  const auto band = extrudeCurveBand(&curve, up, -1, 3);
  // The band starts at the larger offset: v = 0 lies 3 times `up` away and the end of v at -1
  // times `up`.
  EXPECT_TRUE(test::HasShape(*extractIsoCurve(*band, 0, kAlongU),
                             [&](double t, double) { return curve.pointAt(t) + 3 * up; }));
  EXPECT_TRUE(test::HasShape(*extractIsoCurve(*band, band->getEndV(), kAlongU),
                             [&](double t, double) { return curve.pointAt(t) - up; }));
  // Equal offsets still give a v range of 1e-6, so the range never has length zero here.
  EXPECT_TRUE(rangesMatch(extrudeCurveBand(&curve, up, 2, 2)->getRange(kDirV), {0, 1e-6}, 0));
  EXPECT_FALSE(extrudeCurveBand(nullptr, up, 0, 1));

  const std::vector<Vector> corners{{0, 0, 5}, {4, 0, 5}, {4, 3, 5}, {0, 3, 5}};
  const auto plane = planeOfPointList(corners);
  ASSERT_TRUE(plane);
  EXPECT_NEAR(std::abs(plane->direction[2]), 1, 1e-12);
  EXPECT_NEAR(plane->origin[2], 5, 1e-12);
  EXPECT_FALSE(planeOfPointList(std::span(corners).first(2)));

  CDataPointList points;
  for (const Vector& corner : corners) points.emplace_back(corner);
  // Out of the plane by these angles in degrees; 2 cos 75° allows about 30° between them.
  const auto normalsLeaning = [&](std::array<double, 3> degrees) {
    for (int i = 0; i < 3; ++i) {
      const double lean = degToRad(degrees[i]);
      points[i].Normal = Vector(std::cos(lean), 0, std::sin(lean));
    }
    return normalsNearlyInPlane(points);
  };
  EXPECT_TRUE(normalsLeaning({10, -10, 5}));
  // These normals differ by at most 15°, less than the 20° of the accepted set, so the lean of 20°
  // is what gets them refused.
  EXPECT_FALSE(normalsLeaning({10, 20, 5}));
  EXPECT_FALSE(normalsLeaning({17, -17, 0}));
}

TEST(PointSurfaces, CurvesAreSortedLongestFirstWithoutTheMissingOnes) {
  const OwnedNurbsList lines = [] {
    OwnedNurbsList made;
    for (const double length : {2.0, 7.0, 1.0}) made.push_back(makeNurbsLine({}, {length, 0, 0}));
    return made;
  }();
  // The list holds plain pointers; `lines` owns the curves and has to outlive it.
  MK::List<NurbsSurf*> curves = pointersTo(lines);
  curves.InsertAfter(nullptr, 0);
  sortNurbsCurvesByLength(curves);
  EXPECT_THAT(curves, testing::ElementsAre(lines[1].get(), lines[0].get(), lines[2].get()));
}

TEST(FittedCurves, StartWithTheEndsAndEndTangentsOfThePoints) {
  CDataPointList points;
  for (int i = 0; i <= 100; ++i) points.emplace_back(Vector(0.2 * i, 5 * std::sin(0.06 * i), 0));
  // The sine starts with slope 0.3 / 0.2 = 1.5, so this tangent agrees with the points.
  points.front().Tangent = Vector(2, 3, 0);
  const auto curve = fitCurveWithBoundaryConstraints(points, false, 0.01, 3, false);
  ASSERT_TRUE(curve);
  EXPECT_LT(curve->getNumCtrlPtsU(), 20);
  EXPECT_LT(distanceBetween(curve->getEndPoint(), points.back().Point), 1e-12);
  EXPECT_NEAR(cosAngle(curve->getStartTangent(), points.front().Tangent), 1, 1e-12);
  // Two end positions and the one tangent given; the last point has none.
  EXPECT_EQ(curve->constraints().size(), 3u);
}

TEST(FittedCurves, AShadowThatDoublesBackIsUntwisted) {
  const Point3d corners[] = {{0, 0, 0}, {2, 0, 3}, {1, 0, 6}, {3, 0, 9}};
  // On the plane z = 1 the corners have x = 0, 2, 1, 3, so the bare shadow would run back from 2
  // to 1. The result has to go evenly from 0 to 3.
  const auto shadow =
      projectCurveOntoPlane(makeNurbsPolyline(corners, false).get(), {{0, 0, 1}, {0, 0, 1}}, true);
  EXPECT_TRUE(test::HasShape(*shadow, [](double t, double) { return Vector(3 * t, 0, 1); }));
}

}  // namespace
