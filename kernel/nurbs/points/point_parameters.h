#pragma once

#include "kernel/base/data_point.h"

/// How far apart the parameters of neighbouring points lie.
enum ParametrisationKind {
  kUniformParams = 0,
  kChordLengthParams = 1,
  kCentripetalParams = 2,    ///< By the root of the chord.
  kAngleWeightedParams = 3,  ///< By the chord, lengthened where the points turn.
  kProjectedParams = 4,      ///< As their feet on the spline that has them for control points.
  kGivenParams = 5           ///< As they are.
};

/// Gives the points of a sequence the `uv` (u, 0), with u from 0 to `rangeEnd`. `degree` is that of
/// the spline of `kProjectedParams`.
void fitCurveToPoints(const CDataPointSubset& points, double rangeEnd, ParametrisationKind kind,
                      int degree = 3);

/// The angle at c between a and b in degrees: 0 if a and b coincide, else 180 for any c on their
/// line.
double angleAtPoint(const Vector& a, const Vector& b, const Vector& c);
