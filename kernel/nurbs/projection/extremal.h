#pragma once

#include "kernel/nurbs/geometry/parametric_geometry.h"

struct CurveSegmentApproach {
  double t;  ///< On the curve.
  double s;  ///< On the segment, from 0 at its start to 1 at its end.
  double distance;
};

/// The closest pair of points that a LOCAL search finds, from `t` and the middle of the segment.
CurveSegmentApproach closestPointsOfCurveAndSegment(const CParametricGeometry& curve, double t,
                                                    const Vector& a, const Vector& b);

/// The highest of the peaks of curvature that are reached uphill from three places of the curve.
double findMaxCurvature(const CParametricGeometry& curve);

/// The largest curvature at 20 evenly spaced parameters between the ends.
double maxCurvatureBySampling(const CParametricGeometry& curve);
