#pragma once

#include <memory>

#include "kernel/base/data_point.h"
#include "kernel/nurbs/points/point_parameters.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

// Curves through ordered points. A result passes through every point up to rounding; where no curve
// does, the result is null.

/// The curve with a control point for each point, on knots that average their parameters;
/// `kGivenParams` is for open curves only. The degree is lowered to what the points allow. `refine`
/// moves the parameters to the feet on the curve that has the points as control points, unless that
/// would make the result swing. A point that repeats its predecessor counts once above degree 1,
/// and so does a closing point that repeats the first.
///
/// The points receive their parameters. A `cyclic` curve of a degree above 1 does NOT start at the
/// first point: `setCyclicStart` moves its seam there.
std::unique_ptr<iTorv::NurbsSurf> interpolPoints(const CDataPointSubset& points,
                                                 ParametrisationKind kind, int degree, bool refine,
                                                 bool cyclic);

/// `interpolPoints` over every point of the list, in order; null for fewer than two.
std::unique_ptr<iTorv::NurbsSurf> fitNurbsThroughAllPoints(CDataPointList& points,
                                                           ParametrisationKind kind, int degree,
                                                           bool refine, bool cyclic);

/// On given knots, with as many control points as points, at the points' parameters.
std::unique_ptr<iTorv::NurbsSurf> interpolatePoints(const knots& along,
                                                    const CDataPointSubset& points);
/// With `mode` 1 the points first get chord-length parameters from 0 to the end of the knots.
std::unique_ptr<iTorv::NurbsSurf> interpolatePointsChordLength(const knots& along,
                                                               const CDataPointSubset& points,
                                                               int mode);

/// With the points' parameters as knots, and as near to their polyline as it can be. Inner points
/// lose their normals; if both ends have one, this is `interpolateCurveWithEndNormals`.
std::unique_ptr<iTorv::NurbsSurf> interpolateCurveThroughPoints(const CDataPointSubset& points,
                                                                int degree);
/// Fitted on the same knots so that its tangents run across the points' normals.
std::unique_ptr<iTorv::NurbsSurf> interpolateCurveWithEndNormals(const CDataPointSubset& points,
                                                                 int degree);

/// The polyline on uniform knots over [0, 1]; null for fewer than two points. A `cyclic` one need
/// not repeat its first point at the end, but may.
std::unique_ptr<iTorv::NurbsSurf> polylineCurve(const CDataPointSubset& points, bool cyclic);
std::unique_ptr<iTorv::NurbsSurf> polylineCurve(const CDataPointList& points, bool cyclic);

/// Removes points until the polyline turns by no more than `maxAngle` radians at any. Returns how
/// many went.
int removeSharpCorners(CDataPointList& points, double maxAngle);
