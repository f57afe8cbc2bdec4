/*
 * Replaces a curve by a polyline once, then answers each query by a linear scan over its pieces.
 * `sample` fills two lists in step, entry i of one being the parameter of entry i of the other,
 * and `estimate` reads nothing else.
 */
#include "kernel/nurbs/projection/estimate_curve_param.h"

#include "kernel/base/lines.h"
#include "kernel/base/log.h"
#include "kernel/nurbs/on_surface/iso_parametric_curve.h"

CEstimateCurveParam::CEstimateCurveParam(const CParametricGeometry& curve, double tolerance)
    : CEstimateCurveParam(
          curve, {.dTol = tolerance, .maxStepsPerSpan = 3000, .maxChordLength = 20 * tolerance}) {
  if (curve.isSurface()) logfile::diagnostics() << "trying pIso, uvSouth \n";
}

CEstimateCurveParam::CEstimateCurveParam(const CParametricGeometry& curve,
                                         const FacetOptions& options) {
  if (curve.isSurface()) {
    sample(CIsoParametricCurve(curve, uvSouth), options);
  } else {
    sample(curve, options);
  }
}

void CEstimateCurveParam::sample(const CParametricGeometry& curve, const FacetOptions& options) {
  m_parameters = facetCurve(curve, options);
  m_points = pointsAtParams(curve, m_parameters);
}

double CEstimateCurveParam::estimate(const Vector& point, bool onSegments, double* distance) const {
  const Point3d target = point.toVertex();
  double t = m_parameters.empty() ? 0 : m_parameters.front();
  double least = std::numeric_limits<double>::infinity();
  for (int i = 0; i < m_parameters.count(); ++i) {
    // Without `onSegments` both ends are the same corner, as they are for i = 0, so the
    // interpolation below yields that corner's own parameter.
    const int from = onSegments ? std::max(i - 1, 0) : i;
    double foot = 0;
    const double dist2 = pointSegmentDistanceSquared(m_points[from], m_points[i], target, &foot);
    if (!(dist2 < least)) continue;
    least = dist2;
    // Between parameters 2 and 4, a foot at 0.25 gives 2.5.
    t = std::lerp(m_parameters[from], m_parameters[i], std::clamp(foot, 0.0, 1.0));
  }
  // Still infinite if the polyline is empty.
  if (distance) *distance = std::sqrt(least);
  return t;
}
