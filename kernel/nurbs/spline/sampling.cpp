/*
 * Turns splines into parameters, points and lengths. Sampling starts from the distinct knots or
 * the Greville abscissae, so it follows the spline's own structure, and then refines between them.
 * Lengths are built up in steps: the segments of a curve, their sum, and the sums of several
 * curves.
 */
#include "kernel/nurbs/spline/sampling.h"

#include <numeric>

#include "kernel/base/point_fit.h"

namespace {

Vector sampleParams(const iTorv::NurbsSurf& curve, int count) {
  const Vector breaks = curve.uKnots().getDistinctKnots();
  if (breaks.size() < count) {
    // With 5 breaks and a count of 12, each of the 4 spans gets 12 / 5 + 1 = 3 steps, which makes
    // 13 parameters.
    const int steps = curve.getDegreeU() == 1 ? 1 : std::max(count / breaks.size() + 1, 2);
    return refineVector(breaks, steps - 1);
  }
  Vector params(count);
  for (int i = 0; i < count; ++i) {
    // For a count of 1 the divisor stays 1, which gives the start of the range instead of 0 / 0.
    params[i] = curve.getRange(kDirU).at(static_cast<double>(i) / std::max(count - 1, 1));
  }
  return params;
}

}  // namespace

void sampleCurvePoints(CDataPointList& points, int count, const iTorv::NurbsSurf& curve) {
  for (const double t : sampleParams(curve, count)) {
    CDataPoint point(curve.evalPoint(t), Vector(t, 0));
    point.Tangent = curve.getUnitTangent(t);
    if (curve.isSurface()) point.Normal = curve.getNormal(t, 0);
    points.append(std::move(point));
  }
}

// The points of all surfaces go into one fit, so a surface with more control points pulls harder
// on the plane.
Ray3D planeThroughSurfaces(std::span<const iTorv::NurbsSurf* const> surfaces) {
  CDataPointList points;
  for (const iTorv::NurbsSurf* surface : surfaces) {
    const Vector vs = surface->vKnots().getGrevilleAbscissae();
    for (const double u : surface->uKnots().getGrevilleAbscissae()) {
      for (const double v : vs) points.emplace_back(surface->evalPoint(u, v));
    }
  }
  return fitPlaneToPoints(points);
}

Vector curveLengths(std::span<const iTorv::NurbsSurf* const> curves) {
  Vector lengths;
  for (const iTorv::NurbsSurf* curve : curves) lengths.append(getLengthU(*curve));
  return lengths;
}

namespace iTorv {

MK::List<double> sampleParamsInRange(const NurbsSurf& curve, const Interval& range, int refine) {
  const Vector abscissae = curve.uKnots().getGrevilleAbscissae();
  MK::List<double> params;
  for (int i = 0; i < abscissae.size(); ++i) {
    if (isInRange(abscissae[i], range)) params.Add(abscissae[i]);
    // Looking one ahead lets the first abscissa lie outside. For 0, 0.25, 0.5, 0.75, 1 and the
    // range [0.2, 0.8] this collects 0.25, 0.5, 0.75, and the ends then make it 0.2, 0.5, 0.8.
    if (i + 1 == abscissae.size() || !isInRange(abscissae[i + 1], range)) break;
  }
  // The outermost abscissae give way to the ends.
  params.resize(std::max(params.count(), 2));
  params.front() = range.start;
  params.back() = range.end;
  refineParamList(params, refine);
  return params;
}

Vector segmentLengthsU(const NurbsSurf& curve) {
  const knots& k = curve.uKnots();
  Vector lengths;
  if (k.degree() > 2) {
    for (int i = k.degree(); i <= k.lastIndex(); ++i) {
      lengths.append(curve.spanLength(k[i], k[i + 1], k.degree()));
    }
    return lengths;
  }
  // Four control points have three legs, or four when cyclic, where the last leg closes the
  // polygon.
  const int legs = k.getNumCtrlPts() - (k.isCyclic() ? 0 : 1);
  for (int i = 0; i < legs; ++i) {
    lengths.append(distanceBetween(curve.getCtrlPt(i), curve.getCtrlPt(i + 1)));
  }
  return lengths;
}

double getLengthU(const NurbsSurf& curve) {
  const Vector lengths = segmentLengthsU(curve);
  return std::accumulate(lengths.begin(), lengths.end(), 0.0);
}

}  // namespace iTorv
