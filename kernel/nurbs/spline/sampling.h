#pragma once

#include <span>

#include "kernel/base/data_point.h"
#include "kernel/base/lines.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

/// Appends points with their parameters and unit tangents: about `count` of them, as many in each
/// knot span, or for degree 1 the corners. With `count` knots or more, exactly `count` evenly
/// spaced.
void sampleCurvePoints(CDataPointList& points, int count, const iTorv::NurbsSurf& curve);

/// The least-squares plane of the points at all pairs of Greville abscissae: their mean and a unit
/// normal.
Ray3D planeThroughSurfaces(std::span<const iTorv::NurbsSurf* const> surfaces);

/// The `getLengthU` of each curve.
Vector curveLengths(std::span<const iTorv::NurbsSurf* const> curves);

namespace iTorv {

/// The ends of `range` and the Greville abscissae well inside it, with `refine` more parameters
/// between all neighbours. A range that starts beyond the second abscissa has only its ends.
MK::List<double> sampleParamsInRange(const NurbsSurf& curve, const Interval& range, int refine);

/// Above degree 2 the arc length of each knot span. Up to degree 2 the legs of the CONTROL POLYGON,
/// which for a circle are longer than its arcs.
Vector segmentLengthsU(const NurbsSurf& curve);
/// Their sum.
double getLengthU(const NurbsSurf& curve);

}  // namespace iTorv
