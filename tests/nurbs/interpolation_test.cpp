/*
 * Fits curves and surfaces through points and checks them by evaluating the result at the
 * parameters stored in those points. The point lists are thus input and output at once: a fit may
 * write uv, and the check reads it back, so a list belongs to the curve last fitted to it. Refused
 * input shows as a null result, in two tests together with a message, which is caught by an object
 * created before the failing call.
 */
#include "kernel/nurbs/construction/interpolation.h"

#include <gmock/gmock.h>

#include "kernel/base/progress.h"
#include "kernel/nurbs/construction/grid_interpolation.h"
#include "kernel/nurbs/construction/reinterpolation.h"
#include "kernel/nurbs/spline/sampling.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/splines.h"

using iTorv::NurbsSurf;

namespace {

// Steps from 0.05 to 20 mm with sharp turns, as hasty clicks give them, far from the origin.
CDataPointList unevenWalk(int count, unsigned seed) {
  std::mt19937 generator(seed);
  // The 32-bit output divided by 2^31 lies in [0, 2), so the result lies in [-1, 1), and 20 to
  // that power gives the step lengths from 1/20 to 20.
  const auto random = [&] { return generator() / 0x1p31 - 1; };
  CDataPointList points;
  Vector position(300, -200, 100);
  for (int i = 0; i < count; ++i) {
    // The 0.7 added to x makes the walk drift along +x on average, while single steps can still
    // turn back, as x reaches down to -0.3.
    position += std::pow(20, random()) * Vector{0.7 + random(), random(), random()}.normalized();
    points.emplace_back(position);
  }
  return points;
}

// Reads uv[0] of each point, so the parameters must have been set before. A null curve becomes a
// failure message, which lets callers pass a fit result unchecked and dereference it after an
// ASSERT_TRUE.
testing::AssertionResult PassesThrough(const NurbsSurf* curve, const CDataPointList& points) {
  if (!curve) return testing::AssertionFailure() << "no curve";
  for (const CDataPoint& point : points) {
    const double miss = distanceBetween(curve->pointAt(point.uv[0]), point.Point);
    // Written as a negated less-than so that a NaN distance fails too; `miss >= 1e-8` would let it
    // pass.
    if (!(miss < 1e-8)) return testing::AssertionFailure() << "misses a point by " << miss;
  }
  return testing::AssertionSuccess();
}

TEST(Interpolation, PassesThroughEveryPointWithoutSwinging) {
  for (const int count : {2, 3, 4, 5, 12, 200}) {
    for (const int degree : {1, 2, 3}) {
      for (const auto kind :
           {kUniformParams, kChordLengthParams, kCentripetalParams, kAngleWeightedParams}) {
        // Bit 0 becomes the fourth argument and bit 1 the cyclic one, so 0 to 3 covers each
        // pairing; flags 2, for example, is cyclic with the other off.
        for (int flags = 0; flags < 4; ++flags) {
          SCOPED_TRACE(testing::Message() << count << ' ' << degree << ' ' << kind << ' ' << flags);
          const bool cyclic = flags & 2;
          // The list is built anew for each fit, so no parameters carry over. The seed leaves out
          // degree and kind, which therefore meet the same walk: count 12 with flags 2 uses seed
          // 14 throughout.
          CDataPointList points = unevenWalk(count, count + flags);
          const auto curve =
              interpolPoints(CDataPointSubset(points), kind, degree, flags & 1, cyclic);
          ASSERT_TRUE(PassesThrough(curve.get(), points));
          EXPECT_EQ(curve->getNumCtrlPtsU(), count);
          // Two points can carry no more than a line and three no more than a parabola, so degree
          // 3 through 2 points comes out as min(3, 1) = 1.
          EXPECT_EQ(curve->getDegreeU(), std::min(degree, count - 1));
          EXPECT_EQ(curve->uKnots().isCyclic(), cyclic);
          // The length bound is asked of centripetal parameters only; the other kinds have to meet
          // the points but may swing further between them.
          if (kind != kCentripetalParams) continue;
          EXPECT_LT(curve->approxLength(), 1.6 * getLengthU(*polylineCurve(points, cyclic)));
        }
      }
    }
  }
}

TEST(Interpolation, ClosedCurveIsAsRoundAtTheSeamAsElsewhere) {
  for (const int count : {12, 13}) {  // The thirteenth point repeats the first.
    CDataPointList points;
    for (int i = 0; i < count; ++i) {
      const double angle = i * std::numbers::pi / 6;
      // Points 30° apart on a circle of radius 10. With 13 points the last angle is 2π, which
      // meets the first point up to rounding.
      points.emplace_back(10 * Vector(std::cos(angle), std::sin(angle), 0));
    }
    const auto curve = interpolPoints(CDataPointSubset(points), kCentripetalParams, 3, true, true);
    ASSERT_TRUE(PassesThrough(curve.get(), points));
    for (int i = 0; i < 100; ++i) {
      // Cubic interpolation of a circle at steps of 0.5236 rad errs by about 10 · 0.5236^4 / 384 =
      // 0.002, just inside the limit. An end condition that flattened the seam would show here,
      // since the samples start at it.
      EXPECT_NEAR(curve->pointAt(curve->getRange(kDirU).at(i / 100.0)).norm(), 10, 0.003);
    }
  }
}

TEST(Interpolation, ADoubleClickCountsOnceButOnePlaceIsNoCurve) {
  CDataPointList points = unevenWalk(6, 1);
  points.InsertAfter(points[2], 2);
  // All seven entries are checked, so the repeated point needs a usable parameter as well,
  // although it adds no condition to the curve.
  EXPECT_TRUE(PassesThrough(
      interpolPoints(CDataPointSubset(points), kCentripetalParams, 3, true, false).get(), points));

  const test::CapturedDiagnostics diagnostics;
  // Four points in one place have no chord length to spread parameters over, so the fit must
  // return null and report the count.
  points.assign(4, CDataPoint(Vector(1, 2, 3)));
  EXPECT_FALSE(interpolPoints(CDataPointSubset(points), kCentripetalParams, 3, true, false));
  EXPECT_THAT(diagnostics.text(), testing::HasSubstr("emergency case in Interpolation of 4"));
}

// A tracked canal as a partner sends it: 0.5 mm steps round a bend, every parameter 0.
TEST(Interpolation, ThroughAllPointsOfAListWithoutParameters) {
  CDataPointList points;
  for (int i = 0; i <= 80; ++i) {
    // A step of 0.5 on radius 8 turns by 0.0625 rad, so 80 steps reach 5 rad, about 286°, and the
    // arc stays open.
    const double angle = i * 0.5 / 8;
    points.emplace_back(Vector{8 * std::sin(angle), 8 - 8 * std::cos(angle), -20.0}, Vector{0, 0});
  }
  const auto curve = fitNurbsThroughAllPoints(points, kCentripetalParams, 3, true, false);
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(curve->getDegreeU(), 3);
  EXPECT_FALSE(curve->uKnots().isCyclic());
  for (int i = 0; i < points.count(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_LT(distanceBetween(curve->pointAt(points[i].uv[0]), points[i].Point), 1e-6);
    if (i > 0) {
      // The parameters all started at 0, so strict growth shows that the fit has written its own
      // into the list.
      EXPECT_GT(points[i].uv[0], points[i - 1].uv[0]);
    }
  }
  EXPECT_LT(distanceBetween(curve->pointAt(curve->getStartU()), points[0].Point), 1e-6);
  EXPECT_LT(distanceBetween(curve->pointAt(curve->getEndU()), points[80].Point), 1e-6);
  // Between the points it keeps to the arc they were taken from.
  for (int i = 0; i <= 200; ++i) {
    const Vector p = curve->pointAt(curve->getRange(kDirU).at(i / 200.0));
    EXPECT_NEAR(distanceBetween(p, Vector{0, 8, -20}), 8, 0.002);
  }

  CDataPointList one{CDataPoint(Vector{1, 2, 3}, Vector{0, 0})};
  EXPECT_EQ(fitNurbsThroughAllPoints(one, kCentripetalParams, 3, true, false), nullptr);
}

TEST(Interpolation, ANearMissIsAFailure) {
  // The two middle points lie 0.1 apart but share parameter 0.5. No curve can meet both, so the
  // solver has to notice the remaining miss instead of returning a compromise.
  CDataPointList points{
      {{0, 0, 0}, {0, 0}}, {{1, 0, 0}, {0.5, 0}}, {{1, 0.1, 0}, {0.5, 0}}, {{2, 0, 0}, {1, 0}}};
  const test::CapturedDiagnostics diagnostics;
  EXPECT_FALSE(interpolatePoints(knots(3, 3, 0, 1), CDataPointSubset(points)));
  EXPECT_THAT(diagnostics.text(), testing::HasSubstr("too large:"));
}

TEST(Interpolation, WithKnotsAtThePointsStaysNearThePolyline) {
  CDataPointList points = unevenWalk(40, 3);
  // The walk carries no parameters of its own; this call is made for the ones it stores in the
  // points, which the next call builds its knots on.
  fitCurveToPoints(CDataPointSubset(points), 1, kCentripetalParams);
  const auto curve = interpolateCurveThroughPoints(CDataPointSubset(points), 3);
  ASSERT_TRUE(PassesThrough(curve.get(), points));
  // A cubic with a knot at each of 40 points has 38 inner knots and 38 + 3 + 1 = 42 control
  // points, two more than there are points.
  EXPECT_EQ(curve->getNumCtrlPtsU(), 42);

  CDataPointList ends{{{0, 0, 0}, {0, 0}}, {{3, 6, 0}, {1, 0}}};
  // Two points leave a single cubic span with two conditions to spare, and the result must be the
  // straight line run through at constant speed.
  EXPECT_TRUE(test::HasShape(*interpolateCurveThroughPoints(CDataPointSubset(ends), 3),
                             [](double t, double) { return t * Vector(3, 6, 0); }));
}

TEST(Interpolation, SurfacePassesThroughAGridWithAndWithoutWeights) {
  CDataPointGrid grid(7, 4);
  std::vector<double> weights;
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 7; ++i) {
      grid(i, j).Point = Vector(2 * i + 0.3 * j, 3 * j, std::sin(i) * std::cos(j));
      // Weights are listed with i running fastest, in step with the loops, and range from 1 to
      // 1.6.
      weights.push_back(1 + 0.3 * ((i + j) % 3));
    }
  }
  GridFitOptions options{.useGreville = false, .reparametrize = true};
  for (const auto& given : {std::vector<double>(), weights}) {
    options.weights = given;
    const auto surface = SolveSparseLScg_MTSAVE(grid, options);
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->rational(), !given.empty());
    for (const CDataPoint& point : grid) {
      EXPECT_LT(distanceBetween(surface->pointAt(point.uv[0], point.uv[1]), point.Point), 1e-9);
    }
  }
  CSimpleProgress cancelled(false);
  cancelled.setCancelled(true);
  // A progress object cancelled beforehand must yield no surface, even for a grid that can be
  // solved.
  EXPECT_FALSE(SolveSparseLScg_MTSAVE(grid, {.progress = &cancelled}));
}

TEST(Interpolation, RemovingACornerRetestsTheOneBefore) {
  CDataPointList points;
  for (const Vector& corner :
       {Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0.5, 0), Vector(1, 1, 0), Vector(1, 5, 0)}) {
    points.emplace_back(corner);
  }
  // With the limit read as a turn of 1 radian: (1, 0) turns by 0.46 and stays at first, (2, 0.5)
  // turns by 2.21 and goes. Now (1, 0) turns by 1.57 and goes as well, while (1, 1) is left with
  // 0.79. A single forward pass would remove only one.
  EXPECT_EQ(removeSharpCorners(points, 1), 2);
  EXPECT_EQ(points[1].Point, Vector(1, 1, 0));
}

TEST(Interpolation, ReinterpolationPassesThroughTheCornersOfAClosedPolygon) {
  const CDataPointList corners{CDataPoint(Vector(0, 0, 0)), CDataPoint(Vector(10, 0, 0)),
                               CDataPoint(Vector(10, 6, 0)), CDataPoint(Vector(0, 6, 1))};
  const auto polygon = polylineCurve(corners, true);
  ASSERT_TRUE(polygon);
  const auto smooth = reinterpolateWithDegree(*polygon, 2);
  ASSERT_TRUE(smooth);
  EXPECT_EQ(smooth->uKnots().degree(), 2);
  EXPECT_TRUE(smooth->uKnots().isCyclic());
  const Interval range = smooth->getRange(0);
  for (const CDataPoint& corner : corners) {
    double nearest = 1e300;
    // The corners' parameters on the new curve are not known, so the nearest sample is searched.
    // The curve is at least as long as the polygon, 32.1, which makes the average step 0.0016 or
    // more; much coarser sampling could fail the 1e-3 limit on a correct curve.
    for (int i = 0; i <= 20000; ++i)
      nearest = std::min(
          nearest,
          distanceBetween(smooth->pointAt(range.start + i * (range.end - range.start) / 20000),
                          corner.Point));
    EXPECT_LT(nearest, 1e-3);
  }
  const CDataPointList two{CDataPoint(Vector(0, 0, 0)), CDataPoint(Vector(1, 0, 0))};
  // Two points closed into a loop only run out and back, which gives no smooth curve.
  EXPECT_FALSE(reinterpolateWithDegree(*polylineCurve(two, true), 2));
}

}  // namespace
