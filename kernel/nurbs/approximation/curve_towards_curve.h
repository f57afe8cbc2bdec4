#pragma once

#include "kernel/base/data_point.h"
#include "kernel/base/interval.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

// Changes a NURBS curve in place so that it follows a target curve, keeping its degree and adding
// knots where it stays too far away. Deviations go to the diagnostics.

namespace iTorv {

/// Replaces the control points by those of the curve on the same knots that passes, at each
/// control point's Greville abscissa (or with `atBasisMaxima` where its basis function peaks),
/// through the target point nearest to it. The projections start from `s0` on the target, and with
/// `sameParametrisation` from the curve's own parameter. False, and no change, when the
/// interpolation fails.
bool interpolateTowards(NurbsSurf& curve, const CParametricGeometry& target, double s0,
                        bool atBasisMaxima, bool sameParametrisation);

/// Re-interpolates towards the target and, with `adaptive`, halves the knot spans that stay more
/// than 1.2 `tolerance` away, for at most ten rounds. True when the curve ends within `tolerance`;
/// the knots inserted are appended to `inserted`.
bool refineCurveTowards(NurbsSurf& curve, const CParametricGeometry& target, double tolerance,
                        MK::List<double>* inserted, bool adaptive, bool simplified);

/// Fits the curve to samples of the target by the constrained fit (its ends held with `fixEnds`,
/// its knots spread evenly first with `uniformKnots`) and halves the spans whose samples stay more
/// than twice `tolerance` away, for at most seven rounds. The best curve seen is kept, and a run
/// whose error grows is broken off. True when the curve lies within 1.2 `tolerance`. `covered`
/// receives the part of the target that the samples reached.
bool tierToCurveApprox(NurbsSurf& curve, const CParametricGeometry& target, double tolerance,
                       Interval& covered, MK::List<double>* inserted, bool iterate,
                       bool uniformKnots, bool fixEnds, int maxCtrlPts, bool dense);

/// One of the two, the first with `tear`. With `checkLength` the result must be as long as the
/// covered part of the target, within 15 %.
bool approximateCurveByCurve(NurbsSurf& curve, const CParametricGeometry& target, double tolerance,
                             MK::List<double>* inserted, bool tear, bool iterate, bool uniformKnots,
                             bool fixEnds, bool checkLength, int maxCtrlPts, bool dense,
                             bool simplified);

}  // namespace iTorv

/// Whether `curve` stays within `tolerance` of `target` at five parameters between each two of the
/// fit points' parameters on it.
bool isWithinDeviation(const CParametricGeometry& target, const CParametricGeometry& curve,
                       double tolerance, const CDataPointList& points);

/// Appends the parameters of m + 1 points at equal arc length, m = ceil(length / step) within
/// 2 ... 10000. True when it appended any.
bool arcLengthSampleParams(const CParametricGeometry& curve, double step, MK::List<double>& params);
