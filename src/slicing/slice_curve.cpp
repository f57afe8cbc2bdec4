/*
 * Evaluates curves by a parameter from 0 to 1 and converts between that parameter and the length
 * travelled. The adapters map the parameter onto the wrapped curve's own range. SampledCurve walks
 * a curve once in its constructor and later reads its tables of points and summed chord lengths;
 * closestParameter also goes back to the curve itself to refine its answer.
 */
#include "slicing/slice_curve.h"

#include <vtkParametricSpline.h>

#include "kernel/nurbs/geometry/parametric_geometry.h"

Vec3d ISliceCurve::directionAt(double t) const {
  constexpr double kStep = 1e-4;
  // The limits make the difference one-sided at the ends: at t = 0 it spans 0 to 0.0001.
  return (pointAt(std::min(t + kStep, 1.0)) - pointAt(std::max(t - kStep, 0.0))).normalized();
}

Point3d VtkSplineCurve::pointAt(double t) const {
  double parameters[3] = {std::lerp(m_spline.GetMinimumU(), m_spline.GetMaximumU(), t), 0, 0};
  double derivatives[9];
  Point3d point;
  m_spline.Evaluate(parameters, point.data(), derivatives);
  return point;
}

Point3d KernelCurve::pointAt(double t) const {
  return m_curve.pointAt(m_curve.getRange(kDirU).at(t)).toVertex();
}

Vec3d KernelCurve::directionAt(double t) const {
  const Vector direction = m_curve.getTangent(m_curve.getRange(kDirU).at(t)).normalized();
  // At a repeated control point the derivative vanishes, though the curve has a direction.
  return direction.norm() > 0 ? Vec3d(direction.toVertex()) : ISliceCurve::directionAt(t);
}

SampledCurve::SampledCurve(const ISliceCurve& curve, int intervals)
    : m_curve(curve), m_points{curve.pointAt(0)}, m_lengths{0} {
  for (int i = 1; i <= intervals; ++i) {
    const Point3d point = curve.pointAt(static_cast<double>(i) / intervals);
    m_lengths.push_back(m_lengths.back() + distanceBetween(point, m_points.back()));
    m_points.push_back(point);
  }
}

double SampledCurve::parameterAt(double fraction) const {
  const double wanted = fraction * length();
  // Written as a negation so that NaN ends here too, as does a curve without length.
  if (!(wanted > 0)) return 0;
  if (wanted >= length()) return 1;
  // The first length above `wanted` ends an interval of positive length, even where repeated
  // points give equal entries, so the division is defined. With lengths 0, 2, 6 and wanted 3,
  // `behind` is 3/4 and the result (2 - 0.75) / 2 = 0.625.
  const auto after = std::ranges::upper_bound(m_lengths, wanted);
  const double behind = (*after - wanted) / (*after - after[-1]);
  return (static_cast<double>(after - m_lengths.begin()) - behind) / intervals();
}

double SampledCurve::fractionAt(double t) const {
  if (!(t > 0 && length() > 0)) return 0;
  if (t >= 1) return 1;
  const double position = t * intervals();
  // A t just below 1 may round up to the last point; the limit keeps before + 1 inside the table.
  const int before = std::min(static_cast<int>(position), intervals() - 1);
  return std::lerp(m_lengths[before], m_lengths[before + 1], position - before) / length();
}

double SampledCurve::closestParameter(const Point3d& point) const {
  int nearest = 0;
  double least = squaredDistance(m_points[0], point);
  for (int i = 1; i <= intervals(); ++i) {
    if (const double gap = squaredDistance(m_points[i], point); gap < least) {
      least = gap;
      nearest = i;
    }
  }

  // While the point lies ahead along the tangent, the foot of its perpendicular is at a larger t;
  // the bisection below halves the two intervals around the nearest sample by this sign.
  const auto liesAhead = [&](double t) {
    return dot(point - m_curve.pointAt(t), m_curve.directionAt(t)) > 0;
  };
  double low = std::max(nearest - 1.0, 0.0) / intervals();
  double high = std::min<double>(nearest + 1, intervals()) / intervals();
  // At an open end there may be no perpendicular foot, so the end itself is the answer.
  if (low == 0 && !liesAhead(0)) return 0;
  if (high == 1 && liesAhead(1)) return 1;
  while (high - low > 1e-8) {
    const double middle = (low + high) / 2;
    (liesAhead(middle) ? low : high) = middle;
  }
  return (low + high) / 2;
}
