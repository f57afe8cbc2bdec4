/*
 * Samples the curve once per distinct knot and interpolates these points as a closed curve with
 * chord-length parameters, so between the knots the result may depart from the curve.
 */
#include "kernel/nurbs/construction/reinterpolation.h"

#include "kernel/nurbs/construction/interpolation.h"

std::unique_ptr<iTorv::NurbsSurf> reinterpolateWithDegree(const iTorv::NurbsSurf& curve,
                                                          int degree) {
  // The closing knot repeats the first point of a closed curve.
  const Vector breaks = curve.uKnots().getDistinctKnots(false);
  CDataPointList points;
  for (const double u : breaks) points.push_back(CDataPoint(curve.pointAt(u)));
  if (points.size() < 3) return nullptr;
  CDataPointSubset all(points);
  return interpolPoints(all, kChordLengthParams, degree, false, true);
}
