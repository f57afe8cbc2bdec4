#pragma once

#include "kernel/base/data_point.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

// Searches over the whole of a curve or surface, for the parameters that a projection starts from.

/// The parameter nearest to `point`, read off chords that keep within `dTol` of the curve. For a
/// surface, that of its boundary at the start of v.
double closestCurveParam(const CParametricGeometry& curve, const Vector& point, double dTol);

/// (u, v) near `point`. On a NURBS, the best of the projections from `count` + 1 starts in each
/// direction; on other geometry, the best corner met in `count` halvings of the range.
Vector closestSampleParam(const CParametricGeometry& geometry, const Vector& point, int count);

/// The parameter that belongs to the middle of the nearest leg of the control polygon.
double closestLegParam(const iTorv::NurbsSurf& curve, const Vector& point);

namespace iTorv {

/// Gives the points the `uv` (of the stored shape) of a near one among evenly spaced samples.
///
/// With `useSampleHash` on a surface, points with fixed parameters and points far from every sample
/// LEAVE the selection. Otherwise EVERY point of the underlying list is given a `uv`, selected or
/// not, fixed or not, and points that lie close together share one.
void assignStartParams(const NurbsSurf& surface, CDataPointSubset& points, int samplesPerCtrlPtU,
                       int samplesPerCtrlPtV, bool useSampleHash);

}  // namespace iTorv
