/*
 * Checks the search for the nearest place on curves and surfaces, from rough start parameters to
 * the exact foot. Projections improve a start value that the caller passes in, so the tests begin
 * from many starts, including ones beside seams, poles, corners and ends. Other tests check the
 * sources of such starts, namely samples, polylines and a spatial index, and feed their results
 * into the projection. The gap between a curve and a segment and the sharpest bend of a curve are
 * searched for as well.
 */
#include "kernel/nurbs/projection/projection.h"

#include "kernel/nurbs/on_surface/iso_parametric_curve.h"
#include "kernel/nurbs/projection/estimate_curve_param.h"
#include "kernel/nurbs/projection/extremal.h"
#include "kernel/nurbs/projection/point_inversion.h"
#include "kernel/nurbs/projection/sampled_surface_index.h"
#include "kernel/nurbs/projection/start_params.h"
#include "kernel/nurbs/reshape/sub_curve.h"
#include "kernel/nurbs/spline/polylines.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/splines.h"

namespace {

using iTorv::NurbsSurf;

Vector onRay(double radians, double radius, double z = 0) {
  return {radius * std::cos(radians), radius * std::sin(radians), z};
}

// y = x² for x from -1 to 2.
NurbsSurf parabola() {
  NurbsSurf curve(knots(2, 2, -1, 2));
  // The x of the control points is evenly spaced over the range, which makes the parameter equal
  // to x. The middle point is where the tangents at both ends meet.
  curve.setCtrlPt(0, 0, {-1, 1, 0});
  curve.setCtrlPt(1, 0, {0.5, -2, 0});
  curve.setCtrlPt(2, 0, {2, 4, 0});
  return curve;
}

// S(u, v) = (10 u + 4 v, 5 v, 0).
NurbsSurf slantedSheet() {
  NurbsSurf sheet(knots(1, 1, 0, 1), knots(1, 1, 0, 1));
  for (const int i : {0, 1}) {
    for (const int j : {0, 1}) sheet.setCtrlPt(i, j, Vector(10 * i + 4 * j, 5 * j, 0));
  }
  return sheet;
}

CDataPoint projected(const CParametricGeometry& geometry, const CDataPoint& point) {
  // The point's own uv is the start of the search. The subset refers to this list, so the result
  // is read back from it.
  CDataPointList list{point};
  projectPoints(geometry, CDataPointSubset(list), 10);
  return list[0];
}

TEST(Projection, FindsTheFootOnACircleFromEveryStartAndAcrossTheSeam) {
  const NurbsSurf cyclic = test::circle(5);
  const auto clamped = openCyclicCurve(cyclic);
  NurbsSurf reversed = cyclic;
  reversed.reverseU();
  const NurbsSurf ball = test::sphere(5);
  const CIsoParametricCurve equator(ball, 1, kAlongU);
  // Four forms of the same circle: cyclic, cut open at the seam, run backwards, and as a curve on
  // a sphere. Places are compared rather than parameters, since the reversed one counts the other
  // way.
  const CParametricGeometry* curves[] = {&cyclic, clamped.get(), &reversed, &equator};

  for (const CParametricGeometry* curve : curves) {
    for (const double angle : {-0.3, -1e-4, 0.0, 0.2, 2.0, std::numbers::pi}) {
      for (const double radius : {0.5, 5.0, 60.0}) {
        // The circle starts anew at 4, so 0 and 4 are the same place reached from two sides.
        for (const double start : {0.0, 0.1, 2.0, 3.9, 4.0}) {
          double t = start;
          const double distance = projectPointOnCurve(*curve, onRay(angle, radius, 2), t);
          SCOPED_TRACE(testing::Message() << angle << ' ' << radius << ' ' << start);
          EXPECT_NEAR(distance, std::hypot(radius - 5, 2), 1e-12);
          EXPECT_LT(distanceBetween(curve->pointAt(t), onRay(angle, 5)), 1e-10);
          // The end 4 is excluded even for the circle that was cut open, so a foot at the seam is
          // reported as 0.
          EXPECT_TRUE(t >= 0 && t < 4);
        }
      }
    }
  }
}

TEST(Projection, StopsAtEndsAndCornersButNotBeforeThem) {
  const Point3d corners[] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
  const auto open = makeNurbsPolyline(corners, false, 3);
  const auto closed = makeNurbsPolyline(corners, true, 3);
  // Each leg takes 1 of the parameter, and the closing leg runs from 3 to 4. The start 9 lies
  // outside the range and must still lead to the end at 3. From 0.5 the search has to pass the
  // corner at 1 to reach 1.75, and on the closed polyline it steps back over the seam from 0 to
  // 3.75.
  const struct {
    const NurbsSurf& curve;
    Vector point;
    double start, t, distance;
  } cases[] = {{*open, {-3, -4, 0}, 0.7, 0, 5},
               {*open, {-3, 8, 0}, 9, 3, 5},
               {*open, {7, -4, 0}, 0.2, 1, 5},
               {*open, {5, 3, 0}, 0.5, 1.75, 1},
               {*closed, {0, 1, 0}, 0, 3.75, 0}};
  for (const auto& c : cases) {
    double t = c.start;
    EXPECT_NEAR(projectPointOnCurve(c.curve, c.point, t), c.distance, 1e-8) << c.point;
    EXPECT_NEAR(t, c.t, 1e-8) << c.point;
  }
}

TEST(Projection, CrossesTheSeamAndThePolesOfASphere) {
  NurbsSurf ball = test::sphere(5);
  for (const bool polesMarked : {false, true}) {
    // The marks stay on the sphere, so the first round runs without them and the second with them.
    if (polesMarked) ball.markSpecialBoundaries();
    for (const Vector& point : {onRay(-0.2, 7, 1), onRay(3.1, 0.5, 9), onRay(1, 2, -1)}) {
      // The starts with v = 0 and v = 2 lie on the poles, where a step in u does not move the
      // point and gives the search no direction.
      for (const Vector& start : {Vector(0.1, 1), Vector(0, 2), Vector(3, 0), Vector(2, 1.8)}) {
        SCOPED_TRACE(testing::Message() << point << start << polesMarked);
        Vector uv = start;
        const double distance = projectPointOnSurface(ball, point, uv[0], uv[1]);
        EXPECT_NEAR(distance, std::abs(point.norm() - 5), 1e-12);
        EXPECT_LT(distanceBetween(ball.pointAt(uv[0], uv[1]), 5 * point.normalized()), 1e-9);

        const CDataPoint fit = projected(ball, {point, start});
        EXPECT_NEAR(std::sqrt(fit.dist2), distance, 1e-10);
        // The side tells whether the point is outside the sphere, -1, or inside, 1.
        EXPECT_EQ(fit.side, point.norm() > 5 ? -1 : 1);
      }
    }
  }
}

TEST(Projection, FitPointsSlideAlongBoundariesAndKeepTheirLocks) {
  const NurbsSurf sheet = slantedSheet();
  // For (-4, 5.25) the free solution is u = -0.82, v = 1.05. Clamping each alone would give (0,
  // 1), but the nearest point of the edge u = 0 has v = (-4 * 4 + 5.25 * 5) / 41 = 0.25, so the
  // foot must slide along the edge.
  const struct {
    Vector point;
    int mode;
    Vector uv;
    int boundary, indexU, indexV;
  } cases[] = {{{9, 1, 3}, CDataPoint::kUvFree, {0.82, 0.2}, CDataPoint::kInterior, 1, 0},
               {{7, 9, 0}, CDataPoint::kUvFree, {0.3, 1}, CDataPoint::kEndV, 0, 1},
               {{-4, 5.25, 0}, CDataPoint::kUvFree, {0, 0.25}, CDataPoint::kStartU, 0, 0},
               {{30, -20, 0}, CDataPoint::kUvFree, {1, 0}, CDataPoint::kStartV, 1, 0},
               {{9, 1, 3}, CDataPoint::kUvOnLine, {0.74, 0.4}, CDataPoint::kInterior, 1, 0},
               {{9, 1, 3}, CDataPoint::kUvFixed, {0.4, 0.4}, CDataPoint::kNotProjected, 0, 0}};
  for (const auto& c : cases) {
    CDataPoint point(c.point, Vector(0.4, 0.4));
    point.uvMode = c.mode;
    // The lock direction is the one that may not change: v stays at 0.4 and u moves to (9 - 1.6) /
    // 10 = 0.74.
    point.uvLockDir = {0, 1};
    point = projected(sheet, point);
    SCOPED_TRACE(testing::Message() << c.point << c.mode);
    EXPECT_LT(distanceBetween(point.uv, c.uv), 1e-10);
    // The distance is brought up to date for a fixed point too, at the parameters it already had.
    EXPECT_NEAR(point.dist2, squaredDistance(sheet.pointAt(c.uv[0], c.uv[1]), c.point), 1e-9);
    EXPECT_EQ(std::tie(point.boundary, point.indexU, point.indexV),
              std::tie(c.boundary, c.indexU, c.indexV));
  }
}

TEST(Projection, FitPointsTakeTheNearestLegAndStayBesideTheSeam) {
  // The corner (4, 0) is repeated, which makes the leg from 1 to 2 a single point without a
  // direction.
  const Point3d corners[] = {{0, 0, 0}, {4, 0, 0}, {4, 0, 0}, {4, 1, 0}, {0, 1, 0}};
  const auto hook = makeNurbsPolyline(corners, false, 4);
  // The upper leg is 0.1 away and the lower one 0.9. The foot lies three quarters along the fourth
  // leg, at 3 + 0.75.
  EXPECT_DOUBLE_EQ(projected(*hook, CDataPoint({1, 0.9, 0})).uv[0], 3.75);
  EXPECT_EQ(projected(*hook, CDataPoint({-0.05, 0, 0})).boundary, CDataPoint::kStartU);
  // At 0.005 from the end the point still counts as interior, while at 0.05 it belongs to the
  // boundary.
  EXPECT_EQ(projected(*hook, CDataPoint({-0.005, 0, 0})).boundary, CDataPoint::kInterior);

  const NurbsSurf ring = test::circle(5);
  // Just before the seam the parameter comes back as -0.005, outside the range from 0 to 4, unlike
  // the result of projectPointOnCurve. Further away, 3.9 is left as it is.
  for (const auto& [t, expected] : {std::pair(3.995, -0.005), {3.9, 3.9}}) {
    const CDataPoint point = projected(ring, {ring.pointAt(t), Vector(0.3, 0)});
    EXPECT_NEAR(point.uv[0], expected, 1e-10);
    EXPECT_EQ(point.boundary, CDataPoint::kInterior);
  }
}

TEST(StartParams, LeadToTheNearestOfAllFeetOnATangledCurve) {
  NurbsSurf curve = test::randomSpline(knots(11, 3, 0, 1));
  // Just a source of random points: its 40 control points are the targets.
  const NurbsSurf targets = test::randomSpline(knots(39, 1, 0, 1), knots(), false);
  for (int i = 0; i < 40; ++i) {
    const Vector point = targets.getCtrlPt(i);
    // The direction flips on each pass, so ties and scan order cannot favour one end.
    curve.reverseU();
    double least = 1e9;
    // Dense sampling gives the true least distance. A start near the wrong loop would end at a
    // foot that is only the nearest one locally, and the check below would fail.
    for (const double t : uniformParams(curve, 20000)) {
      least = std::min(least, distanceBetween(curve.pointAt(t), point));
    }
    for (double t :
         {closestCurveParam(curve, point, 0.001), closestSampleParam(curve, point, 60)[0],
          CEstimateCurveParam(curve, 0.005).estimate(point, false)}) {
      EXPECT_NEAR(projectPointOnCurve(curve, point, t), least, 1e-3) << i;
    }
  }
}

TEST(StartParams, BelongToTheNearestPieceAndNotItsNeighbour) {
  const Point3d corners[] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
  EXPECT_EQ(closestCurveParam(*makeNurbsPolyline(corners, false, 3), {-2, 5, 0}, 0.1), 3);
  const auto square = makeNurbsPolyline(corners, true, 3);
  // The answer is the middle of the nearest leg, not the foot on it; the closing leg from 3 to 4
  // gives 3.5.
  EXPECT_EQ(closestLegParam(*square, {5, 1, 0}), 1.5);
  EXPECT_EQ(closestLegParam(*square, {-1, 1, 0}), 3.5);

  const NurbsSurf sheet = slantedSheet();
  // A surface is treated as its edge v = 0, where x = 10 u, so x = 3 gives 0.3.
  EXPECT_NEAR(closestCurveParam(sheet, {3, 4, 0}, 0.1), 0.3, 1e-12);
  EXPECT_NEAR(closestSampleParam(CIsoParametricCurve(sheet, uvSouth), {3, 4, 0}, 12)[0], 0.3, 1e-3);
}

TEST(StartParams, TheSampleHashDropsOnlyFixedAndStrayPoints) {
  const NurbsSurf ball = test::sphere(5);
  for (const bool useHash : {false, true}) {
    // The first point lies on the sphere, the second close to its centre and so far from every
    // sample.
    CDataPointList list{CDataPoint(ball.pointAt(2.5, 0.7)), CDataPoint({0.1, 0.2, 0.3}),
                        CDataPoint(ball.pointAt(1, 1))};
    list[2].uvMode = CDataPoint::kUvFixed;
    CDataPointSubset points(list);
    assignStartParams(ball, points, 30, 30, useHash);
    EXPECT_EQ(points.count(), useHash ? 1 : 3);
    EXPECT_LT(distanceBetween(points[0].uv, Vector(2.5, 0.7)), 0.03);
    // With the hash the fixed point is left out and keeps its uv of (0, 0); without it, that point
    // gets start parameters like the others.
    EXPECT_EQ(list[2].uv == Vector(0, 0), useHash);
  }
}

TEST(Extremal, MeasuresTheGapBetweenACurveAndASegment) {
  const NurbsSurf curve = parabola();
  // The segment's parameter s runs from 0 at a to 1 at b. In the first case the vertex (0, 0)
  // faces x = 0 on a segment from -3 to 1, so s = 3 / 4. Later cases stop at the segment's start
  // and at the curve's end, and a segment without length reports s = 0.5.
  const struct {
    Vector a, b;
    double t, s, distance;
  } cases[] = {{{-3, -2, 0}, {1, -2, 0}, 0, 0.75, 2},
               {{1, 1, -1}, {1, 1, 4}, 1, 0.2, 0},
               {{1, 1, 3}, {1, 1, 9}, 1, 0, 3},
               {{5, 8, -1}, {5, 8, 1}, 2, 0.5, 5},
               {{3, 0, 0}, {3, 0, 0}, 1, 0.5, std::sqrt(5.0)}};
  for (const auto& c : cases) {
    const CurveSegmentApproach found = closestPointsOfCurveAndSegment(curve, 1.5, c.a, c.b);
    EXPECT_LT(distanceBetween(Vector(found.t, found.s, found.distance), {c.t, c.s, c.distance}),
              1e-9)
        << c.a;
  }
  const auto line = makeNurbsLine({0, 0, 0}, {10, 0, 0});
  // The two lines are parallel and overlap from 6 to 10, so t and s are not unique and just the
  // distance is compared.
  EXPECT_NEAR(closestPointsOfCurveAndSegment(*line, 0, {6, 2, 0}, {30, 2, 0}).distance, 2, 1e-10);
}

TEST(Extremal, ACornerOfTheCurveDoesNotHoldUpTheSearchAlongTheSegment) {
  const Point3d corners[] = {{-9, -7, 1}, {0, 0, 0}, {8, -9, 2}};
  // The nearest place is the peak at t = 0.5, where the tangent jumps. The search must keep moving
  // along the segment to x = 0 while the curve's parameter stays at the corner.
  const auto roof = makeNurbsPolyline(corners, false);
  for (const double start : {0.0, 0.3, 0.5, 0.7, 1.0}) {
    for (const double length : {10, 30, 90}) {
      const auto found = closestPointsOfCurveAndSegment(*roof, start, {-2, 3, 0}, {length, 3, 0});
      EXPECT_NEAR(found.distance, 3, 1e-8) << start << ' ' << length;
    }
  }
}

TEST(Extremal, FindsTheSharpestBend) {
  EXPECT_NEAR(findMaxCurvature(test::circle(5)), 0.2, 1e-12);
  EXPECT_NEAR(maxCurvatureBySampling(test::circle(5)), 0.2, 1e-12);
  EXPECT_NEAR(findMaxCurvature(parabola()), 2, 1e-9);
  // Here the sharpest bend, 2 at x = 0, is at the end of the range, where curvature falls off on
  // one side only and has no inner maximum.
  EXPECT_NEAR(findMaxCurvature(*subCurve(parabola(), 0, 2)), 2, 1e-9);
  EXPECT_EQ(findMaxCurvature(*makeNurbsLine({0, 0, 0}, {1, 2, 3})), 0);
}

TEST(EstimateCurveParam, ReadsTheFootOffThePolylineAndClampsItToTheEnds) {
  const auto line = makeNurbsLine({0, 0, 0}, {10, 0, 0});
  const CEstimateCurveParam estimator(*line, 0.1);
  const struct {
    Vector point;
    bool onSegments;
    double t, distance;
  } cases[] = {{{3.3, 1, 0}, true, 0.33, 1},
               {{-3, 4, 0}, true, 0, 5},
               {{13, 0, 4}, true, 1, 5},
               {{10.5, 0, 0}, false, 1, 0.5},
               {{0.25, 0, 0}, false, 0, 0.25}};
  for (const auto& c : cases) {
    double distance = -1;
    EXPECT_NEAR(estimator.estimate(c.point, c.onSegments, &distance), c.t, 1e-12) << c.point;
    EXPECT_NEAR(distance, c.distance, 1e-12) << c.point;
  }
  // Chords shorter than twenty tolerances, whose corners alone are seen without `onSegments`.
  EXPECT_EQ(estimator.parameters().count(), 7);
  double distance = -1;
  // Without segments the nearest corner counts: x = 1 is 1 from the corner at 0 and 2 / 3 from the
  // one at 1.67, so the answer is 1 / 6 and not 0.1.
  EXPECT_NEAR(estimator.estimate({1, 0, 0}, false, &distance), 1.0 / 6, 1e-12);
  EXPECT_NEAR(distance, 2.0 / 3, 1e-12);

  // An estimator built without a curve answers 0.
  EXPECT_EQ(CEstimateCurveParam().estimate({1, 2, 3}, true), 0);
}

TEST(EstimateCurveParam, StandsInForASurfaceWithItsBoundaryAtTheStartOfV) {
  // The capture must exist before the estimator, whose constructor writes the message.
  test::CapturedDiagnostics diagnostics;
  const CEstimateCurveParam estimator(slantedSheet(), 0.1);
  EXPECT_EQ(diagnostics.text(), "trying pIso, uvSouth \n");
  double distance = -1;
  EXPECT_NEAR(estimator.estimate({3, -2, 0}, true, &distance), 0.3, 1e-12);
  EXPECT_NEAR(distance, 2, 1e-12);
}

TEST(SampledSurfaceIndex, StartsProjectionsThatReachTheFootAcrossSeamAndPoles) {
  const NurbsSurf ball = test::sphere(5);
  const CSampledSurfaceIndex index(ball);
  ASSERT_GT(index.count(), 0);
  // The directions include one just short of the seam and one close to a pole, where neighbouring
  // places can have very different u.
  for (const Vector& direction : {Vector{1, 0, 0}, Vector{1, -1e-3, 0.2}, Vector{0.01, 0, -1},
                                  Vector{-3, 2, 7}, Vector{0, -1, -1e-4}}) {
    for (const double radius : {0.2, 5.0, 7.0, 80.0}) {
      const Vector point = radius * direction.normalized();
      const auto sample = index.findNearestSampleParameters(point);
      ASSERT_TRUE(sample);
      // The sample need not be the nearest place, but it may be at most one cell further away than
      // the foot.
      EXPECT_LE(sample->distance, std::abs(radius - 5) + index.cellSize()) << point;
      EXPECT_NEAR(distanceBetween(ball.pointAt(sample->u, sample->v), point), sample->distance,
                  1e-5);
      double u = sample->u, v = sample->v;
      EXPECT_NEAR(projectPointOnSurface(ball, point, u, v), std::abs(radius - 5), 1e-9) << point;
    }
  }
  const CSampledSurfaceIndex ofACurve(test::circle(5));
  const auto sample = ofACurve.findNearestSampleParameters({0, -9, 0});
  ASSERT_TRUE(sample);
  // A curve can be indexed too: (0, -9) faces three quarters of the circle, at 9 - 5 = 4.
  EXPECT_NEAR(sample->u, 3, 1e-12);
  EXPECT_NEAR(sample->distance, 4, 1e-5);
}

}  // namespace
