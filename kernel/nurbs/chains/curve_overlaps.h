#pragma once

#include <vector>

#include "kernel/nurbs/geometry/parametric_geometry.h"

/// Moves `ta` and `tb` to where the curves come closest, by a local search that is begun again
/// towards either end if it fails. True when the points are within `tolerance`; the best pair is
/// given either way.
bool closestCurvePoints(const CParametricGeometry& a, const CParametricGeometry& b, double& ta,
                        double& tb, double tolerance);

/// Matching stretches of two curves; at a crossing both are a single parameter.
struct OverlapRegion {
  Interval onA;
  Interval onB;
};

struct CurveOverlaps {
  std::vector<OverlapRegion> regions;  ///< In the order of the first curve.
  bool opposite = false;               ///< Whether the curves run against each other in the first.
};

/// Where two curves run together, followed in `steps` steps to a curve's length, and where they
/// cross within `tolerance`. With `pointsOnly`, a stretch is given by one of its points.
///
/// Above a tolerance of 1e-6, a stretch may have a gap of up to the ROOT of the tolerance.
CurveOverlaps findCurveOverlaps(const CParametricGeometry& a, const CParametricGeometry& b,
                                double tolerance, bool pointsOnly, int steps);
