/*
 * Relates a curve's parameter to its length through a table of parameters and summed chord
 * lengths. The constructor picks parameters and appendChords fills the table between them;
 * afterwards both lookups search one column and interpolate linearly in the other. The sampling
 * functions build such a table and read it at evenly spaced fractions, while approximateArcLength
 * works without one and supplies the chord limit for the adaptive table.
 */
#include "kernel/nurbs/facetting/arc_length.h"

#include "kernel/base/log.h"
#include "kernel/nurbs/facetting/facet_curve.h"
#include "kernel/nurbs/spline/bezier_arc.h"
#include "kernel/nurbs/spline/sampling.h"

namespace {

MK::List<double> adaptiveParams(const CParametricGeometry& curve) {
  MK::List<double> params = facetCurve(curve, {.dTol = 0.01});
  // Too few facets are replaced by three equal steps, four values; the refinement then puts one
  // more into each gap.
  if (params.count() < 2) params = uniformParams(curve, 3);
  refineParamList(params, 1);
  return params;
}

// The last index and the divisor are separate for closed curves: a count of 4 gives 0, 0.25, 0.5,
// 0.75, 1 on an open curve, but with divisor 5 it gives 0, 0.2, 0.4, 0.6, 0.8.
MK::List<double> paramsAtFractions(const CParametricGeometry& curve, int last, double divisor) {
  const CArcLengthParametrisation table(curve);
  MK::List<double> params;
  for (int i = 0; i <= last; ++i) params.Add(table.getParameter(i / divisor));
  return params;
}

}  // namespace

CArcLengthParametrisation::CArcLengthParametrisation(const CParametricGeometry& curve,
                                                     int intervals) {
  const bool adaptive = intervals < 1;
  const MK::List<double> params =
      adaptive ? adaptiveParams(curve) : uniformParams(curve, std::max(intervals, 2));
  // A curve of length 10 gets a limit of 0.25. The floor of 0.001 keeps the limit above zero for
  // tiny curves, as appendChords divides by it.
  const double maxChord = adaptive
                              ? std::max(0.001, 0.025 * approximateArcLength(curve, 100, false))
                              : std::numeric_limits<double>::max();
  // This first pair makes total() valid before a chord has been added.
  m_pairs.push_back({params.front(), 0});
  for (int j = 1; j < params.count(); ++j) {
    appendChords(curve, {params[j - 1], params[j]}, maxChord);
  }

  if (!logfile::isLogging()) return;
  MK::List<double> used;
  for (const CLengthParameterPair& pair : m_pairs) used.Add(pair.parameter);
  logfile::dumpGeometry("arcLengthLog.out", polylineCurve(curve, used).get(), std::ios::app);
}

void CArcLengthParametrisation::appendChords(const CParametricGeometry& curve,
                                             const Interval& stretch, double maxChord) {
  Vector previous = curve.pointAt(stretch.start);
  // Ends 0.7 apart with a limit of 0.25 give 3 chords, at equal steps of the parameter rather than
  // of length. Coinciding ends give none.
  const double steps = std::ceil(distanceBetween(previous, curve.pointAt(stretch.end)) / maxChord);
  // An infinite count would never let the loop end.
  if (!std::isfinite(steps)) return;
  for (int step = 1; step <= steps; ++step) {
    const double t = stretch.at(step / steps);
    const Vector point = curve.pointAt(t);
    const double length = total() + distanceBetween(previous, point);
    // Recording growth alone keeps the lengths strictly rising, so the lookups never divide by
    // zero.
    if (std::isfinite(length) && length > total()) m_pairs.push_back({t, length});
    previous = point;
  }
}

double CArcLengthParametrisation::getParameter(double fraction) const {
  const double length = fraction * total();
  if (!(length > 0)) return m_pairs.front().parameter;
  if (length >= total()) return m_pairs.back().parameter;
  // The checks above leave a length strictly inside the table, so a pair exists on both sides.
  // With pairs (0, 0), (1, 2), (3, 4) and fraction 0.75, the length 3 lies halfway between 2 and
  // 4, which gives the parameter 2.
  const auto after = std::ranges::upper_bound(m_pairs, length, {}, &CLengthParameterPair::length);
  const double share = (length - after[-1].length) / (after->length - after[-1].length);
  return std::lerp(after[-1].parameter, after->parameter, share);
}

double CArcLengthParametrisation::getLengthFraction(double t) const {
  if (!(t > m_pairs.front().parameter)) return 0;
  if (t >= m_pairs.back().parameter) return 1;
  // A table with a single pair has already returned 0 or 1, so the total divided by is positive.
  const auto after = std::ranges::upper_bound(m_pairs, t, {}, &CLengthParameterPair::parameter);
  const double share = (t - after[-1].parameter) / (after->parameter - after[-1].parameter);
  return std::lerp(after[-1].length, after->length, share) / total();
}

double approximateArcLength(const CParametricGeometry& curve, int intervals, bool useArcs) {
  const iTorv::NurbsSurf* nurbs = asNurbsSurf(&curve);
  // With two control points the curve is a straight segment, whose length needs no sampling.
  if (nurbs && nurbs->getLastIndexU() == 1) {
    return distanceBetween(curve.getStartPoint(), curve.getEndPoint());
  }
  const MK::List<double> t = uniformParams(curve, std::max(intervals, 1));
  const std::vector<Point3d> points = pointsAtParams(curve, t);
  double length = 0;
  for (int i = 1; i < t.count(); ++i) {
    length += useArcs ? getLengthU(*cubicBezierCurve(points[i - 1], curve.getTangent(t[i - 1]),
                                                     points[i], curve.getTangent(t[i])))
                      : distanceBetween(points[i - 1], points[i]);
  }
  return length;
}

MK::List<double> arcLengthSamples(const CParametricGeometry& curve, int count) {
  count = std::max(count, 1);
  return paramsAtFractions(curve, count, count);
}

MK::List<double> arcLengthParams(const CParametricGeometry& curve, int count, int maxCount) {
  count = std::max(std::min(count, maxCount), 1);
  return paramsAtFractions(curve, count, curve.isClosed() ? count + 1 : count);
}
