#include <gmock/gmock.h>

#include "kernel/nurbs/construction/fitted_curves.h"
#include "kernel/nurbs/construction/point_surfaces.h"
#include "kernel/nurbs/reshape/extension.h"
#include "kernel/nurbs/shapes/planes.h"
#include "kernel/nurbs/spline/polylines.h"
#include "tests/support/splines.h"

using iTorv::NurbsSurf;

namespace {

TEST(Extension, KeepsTheShapeAndCarriesItsDerivativesOn) {
  const NurbsSurf surface = test::randomSpline(knots(5, 3, 0, 3), knots(4, 3, 2, 6));
  for (const bool removeKnots : {false, true}) {
    const ExtensionOptions options{2, 0.05, false, removeKnots, removeKnots};
    NurbsSurf extended = surface;
    ASSERT_TRUE(extendSurfaceAllSides(extended, options, options));
    EXPECT_TRUE(rangesMatch(extended.getRange(kDirU), {-0.05, 3.05}, 1e-12));
    EXPECT_TRUE(rangesMatch(extended.getRange(kDirV), {1.9, 6.1}, 1e-12));
    EXPECT_TRUE(
        test::HasShape(surface, [&](double u, double v) { return extended.pointAt(u, v); }));
    const Vec3d inside = surface.evalDerivatives(2, 0, 3)[2][0];
    EXPECT_LT(distanceBetween(extended.evalDerivatives(2, -1e-7, 3)[2][0], inside),
              1e-2 * inside.length());
    EXPECT_EQ(extended.uKnots().getMultiplicityOf(3), removeKnots ? 1 : 3);
  }
  EXPECT_FALSE(extendBoundary(test::circle(1), uvEast, {}));
}

TEST(Extension, PushesOneSideOutwards) {
  const auto plane = planeSurface({0, 0, 0}, {0, 0, 1}, 1);
  ASSERT_TRUE(extendAtBoundary(*plane, uvSouth, 2, true, true));
  EXPECT_TRUE(
      test::HasShape(*plane, [](double u, double v) { return Vector(2 * u - 1, 4 * v - 3, 0); }));
}

TEST(PointSurfaces, StartPatchLiesAlongATiltedRectangleOfPoints) {
  const Vector along(0.48, 0.64, 0.6);
  const Vector across(-0.8, 0.6, 0);
  CDataPointList points;
  for (int i = 0; i < 33; ++i) points.emplace_back(2 * (i % 11) * along + 2.5 * (i / 11) * across);
  CDataPointSubset all(points);
  const auto patch = fitSurfaceToPoints(all, {}, 1, false, false);
  ASSERT_TRUE(patch);
  const Interval sides(distanceBetween(patch->getCtrlPt(0, 0), patch->getCtrlPt(1, 0)),
                       distanceBetween(patch->getCtrlPt(0, 0), patch->getCtrlPt(0, 1)));
  EXPECT_TRUE(rangesMatch(sides, {6, 24}, 0.15));
  for (const CDataPoint& point : points) {
    EXPECT_LT(distanceBetween(patch->pointAt(point.uv[0], point.uv[1]), point.Point), 1e-8);
  }
}

TEST(FittedCurves, StartWithTheEndsAndEndTangentsOfThePoints) {
  CDataPointList points;
  for (int i = 0; i <= 100; ++i) points.emplace_back(Vector(0.2 * i, 5 * std::sin(0.06 * i), 0));
  points.front().Tangent = Vector(2, 3, 0);
  const auto curve = fitCurveWithBoundaryConstraints(points, false, 0.01, 3, false);
  ASSERT_TRUE(curve);
  EXPECT_LT(curve->getNumCtrlPtsU(), 20);
  EXPECT_LT(distanceBetween(curve->getEndPoint(), points.back().Point), 1e-12);
  EXPECT_NEAR(cosAngle(curve->getStartTangent(), points.front().Tangent), 1, 1e-12);
  EXPECT_EQ(curve->constraints().size(), 3u);
}

TEST(FittedCurves, AShadowThatDoublesBackIsUntwisted) {
  const Point3d corners[] = {{0, 0, 0}, {2, 0, 3}, {1, 0, 6}, {3, 0, 9}};
  const auto shadow =
      projectCurveOntoPlane(makeNurbsPolyline(corners, false).get(), {{0, 0, 1}, {0, 0, 1}}, true);
  EXPECT_TRUE(test::HasShape(*shadow, [](double t, double) { return Vector(3 * t, 0, 1); }));
}

}  // namespace
