/*
 * Moves curves towards a target curve, or rebuilds a curve within a tolerance, and measures the
 * result by sampling. The usual target is an exact quarter circle and the usual start a cubic
 * along its chord, so the start is far off but shares the target's ends. The approximation calls
 * change the curve in place and list the knots they insert, which the tests weigh against the
 * number of control points. The re-interpolation tests get a new curve back and measure it by
 * projecting points of the original onto it.
 */
#include "kernel/nurbs/approximation/curve_towards_curve.h"

#include <gmock/gmock.h>

#include "kernel/nurbs/approximation/re_interpolation.h"
#include "kernel/nurbs/projection/projection.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/splines.h"

using iTorv::NurbsSurf;

namespace {

// A quarter of the circle of radius 10, exactly.
NurbsSurf quarterCircle() {
  NurbsSurf arc(knots(2, 2, 0, 1));
  arc.setCtrlPtXyzW(0, 0, Vector{10, 0, 0}, 1);
  // The weight is the cosine of half the 90° sweep, which makes a rational quadratic follow the
  // circle exactly; with weight 1 it would be a parabola.
  arc.setCtrlPtXyzW(1, 0, Vector{10, 10, 0}, std::sqrt(0.5));
  arc.setCtrlPtXyzW(2, 0, Vector{0, 10, 0}, 1);
  return arc;
}

// A cubic with four control points along the chord of the arc.
NurbsSurf chordCubic() {
  NurbsSurf curve(knots(3, 3, 0, 1));
  // The ends are the arc's ends, (10, 0) and (0, 10). The middle (5, 5) lies 7.07 from the centre,
  // so the curve starts out about 2.93 off the arc.
  for (int i = 0; i < 4; ++i) curve.setCtrlPt(i, 0, Vector{10 - 10.0 * i / 3, 10.0 * i / 3, 0});
  return curve;
}

// Compares distances from the circle's centre, not from the arc, so a curve that stops short of
// the arc's ends would still measure 0. The ends need checks of their own.
double farthestFromArc(const NurbsSurf& curve) {
  double miss = 0;
  for (int k = 0; k <= 200; ++k) {
    const Vector p = curve.pointAt(curve.getRange(kDirU).at(k / 200.0));
    miss = std::max(miss, std::abs(std::hypot(p[0], p[1]) - 10));
  }
  return miss;
}

TEST(CurveTowardsCurve, BothMethodsReachTheTargetWithinTolerance) {
  const test::CapturedDiagnostics diagnostics;
  const NurbsSurf arc = quarterCircle();
  for (const bool tear : {true, false}) {
    SCOPED_TRACE(tear ? "tear" : "re-interpolate");
    NurbsSurf curve = chordCubic();
    MK::List<double> inserted;
    EXPECT_TRUE(iTorv::approximateCurveByCurve(curve, arc, 0.001, &inserted, tear, true, false,
                                               true, true, 2500, false, false));
    EXPECT_LT(farthestFromArc(curve), 1.2 * 0.001 + 1e-6);
    EXPECT_FALSE(inserted.empty());
    // Every inserted knot adds one control point to the four the cubic started with.
    EXPECT_EQ(curve.getNumCtrlPtsU(), 4 + inserted.count());
    EXPECT_EQ(curve.getDegreeU(), 3);
    if (tear) {  // the ends stayed on the target's ends
      EXPECT_LT(distanceBetween(curve.getStartPoint(), Vector{10, 0, 0}), 1e-12);
      EXPECT_LT(distanceBetween(curve.getEndPoint(), Vector{0, 10, 0}), 1e-12);
    }
  }
}

TEST(CurveTowardsCurve, ACurveAlreadyThereIsLeftAsItIs) {
  const test::CapturedDiagnostics diagnostics;
  const NurbsSurf arc = quarterCircle();
  NurbsSurf curve = arc;
  Interval covered;
  MK::List<double> inserted;
  EXPECT_TRUE(iTorv::tierToCurveApprox(curve, arc, 0.01, covered, &inserted, false, false, false,
                                       100, false));
  EXPECT_TRUE(inserted.empty());
  // The net is compared exactly: a curve within tolerance must not be refitted, while covered
  // still reports the whole range.
  EXPECT_EQ(curve.ctrlNet(), arc.ctrlNet());
  EXPECT_NEAR(covered.start, 0, 1e-9);
  EXPECT_NEAR(covered.end, 1, 1e-9);
  // A cubic that is its target is interpolated once, as it was.
  NurbsSurf cubic = chordCubic();
  EXPECT_TRUE(iTorv::refineCurveTowards(cubic, chordCubic(), 0.01, &inserted, true, false));
  EXPECT_TRUE(inserted.empty());
  EXPECT_LT(distanceBetween(cubic.getCtrlPt(1), chordCubic().getCtrlPt(1)), 1e-9);

  // Outside 1.2 tol, one fit without iterating gives false.
  NurbsSurf chord = chordCubic();
  EXPECT_FALSE(iTorv::tierToCurveApprox(chord, arc, 0.001, covered, &inserted, false, false, true,
                                        100, false));
  // The call failed, yet the curve keeps the fit and is closer than the chord it started from.
  EXPECT_LT(farthestFromArc(chord), farthestFromArc(chordCubic()));
}

TEST(CurveTowardsCurve, TooManyControlPointsRestoreTheBestCurve) {
  const test::CapturedDiagnostics diagnostics;
  NurbsSurf curve = chordCubic();
  Interval covered;
  MK::List<double> inserted;
  // A tolerance of 1e-7 is out of reach with at most 6 control points, so the call has to give up.
  // The inserted list must then match the restored curve, not the last attempt.
  EXPECT_FALSE(iTorv::tierToCurveApprox(curve, quarterCircle(), 1e-7, covered, &inserted, true,
                                        false, true, 6, false));
  EXPECT_LE(curve.getNumCtrlPtsU(), 6);
  EXPECT_EQ(curve.getNumCtrlPtsU(), 4 + inserted.count());
}

TEST(ArcLengthSampleParams, CountsFollowTheStep) {
  const NurbsSurf arc = quarterCircle();  // 5 π long
  const auto countFor = [&](double step) {
    MK::List<double> params;
    EXPECT_TRUE(arcLengthSampleParams(arc, step, params));
    return params.count();
  };
  EXPECT_EQ(countFor(100), 3);
  // A length of 15.7 at a step of 1 needs 16 pieces, hence 17 parameters. A step longer than the
  // curve still gives 3, and a step of 0 ends at 10001 instead of running on.
  EXPECT_EQ(countFor(1), 17);
  EXPECT_EQ(countFor(0), 10001);
  MK::List<double> params;
  arcLengthSampleParams(arc, 100, params);
  EXPECT_NEAR(params[1], 0.5, 1e-3);  // the middle by length
}

}  // namespace

namespace {

// Samples `from` and projects onto `curve`, so the order of arguments matters: parts of `curve`
// that reach beyond `from` are not noticed.
double farthestFrom(const CParametricGeometry& curve, const CParametricGeometry& from) {
  double miss = 0;
  double t = curve.getStartU();
  for (int k = 0; k <= 300; ++k) {
    const Vector p = from.pointAt(from.getRange(kDirU).at(k / 300.0));
    miss = std::max(miss, projectPointOnCurve(curve, p, t));
  }
  return miss;
}

TEST(ReInterpolation, StaysWithinTheToleranceAndRecordsTheParameters) {
  const test::CapturedDiagnostics diagnostics;
  const NurbsSurf arc = quarterCircle();
  CurveCorrespondence correspondence;
  const auto curve = reInterpolate(arc, 0.001, 3, true, nullptr, &correspondence);
  ASSERT_TRUE(curve);
  // The arc has weights and the result must not, so it can only approximate the circle.
  EXPECT_FALSE(curve->rational());
  EXPECT_LT(farthestFrom(*curve, arc), 1.02 * 0.001);
  ASSERT_FALSE(correspondence.inputParams.empty());
  // Equal indices in the two lists must name the same point on both curves, which lets a caller
  // carry parameters over.
  for (int i = 0; i < correspondence.inputParams.count(); ++i) {
    EXPECT_LT(distanceBetween(arc.pointAt(correspondence.inputParams[i]),
                              curve->pointAt(correspondence.newParams[i])),
              1e-9);
  }

  // A corner of 90°: the tolerance grows by 2.5, and the corner is kept to it.
  NurbsSurf corner(knots(2, 1, 0, 1));
  corner.setCtrlPt(0, 0, Vector{0, 0, 0});
  corner.setCtrlPt(1, 0, Vector{10, 0, 0});
  corner.setCtrlPt(2, 0, Vector{10, 10, 0});
  const auto rounded = reInterpolate(corner, 0.01, 3, true);
  ASSERT_TRUE(rounded);
  // The bound is 2.5 * 0.01 * 1.02 = 0.0255.
  EXPECT_LT(farthestFrom(*rounded, corner), 2.5 * 0.01 * 1.02);

  // A straight line stays one.
  NurbsSurf line(knots(1, 1, 0, 1));
  // Control point 0 is left at the origin, so the line runs from there to (5, 5, 0).
  line.setCtrlPt(1, 0, Vector{5, 5, 0});
  const auto straight = reInterpolate(line, 0.01, 3, true);
  ASSERT_TRUE(straight);
  EXPECT_LT(farthestFrom(*straight, line), 1e-9);
}

TEST(ReInterpolation, ApproximationKeepsToleranceAndLength) {
  const test::CapturedDiagnostics diagnostics;
  const NurbsSurf arc = quarterCircle();
  bool succeeded = false;
  const auto curve = lengthCheckedApproximation(&arc, 0.01, 3, ApproximationOptions{}, &succeeded);
  ASSERT_TRUE(curve);
  EXPECT_TRUE(succeeded);
  EXPECT_LT(farthestFrom(*curve, arc), 1.2 * 0.01);
  // The arc is about 15.7 long, so the length may differ by about 2.36.
  EXPECT_NEAR(curve->approxLength(), arc.approxLength(), 0.15 * arc.approxLength());
  EXPECT_LT(distanceBetween(curve->getStartPoint(), arc.getStartPoint()), 0.012);
  EXPECT_FALSE(lengthCheckedApproximation(nullptr, 0.01, 3, ApproximationOptions{}));
}

}  // namespace
