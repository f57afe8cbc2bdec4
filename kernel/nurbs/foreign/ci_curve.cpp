/*
 * Presents a foreign curve to the kernel by translating parameters on the way in and derivatives
 * on the way out. A parameter is mirrored if the curve is reversed, then wrapped into [0, 1] if
 * the piece crosses a seam, and only then reaches the source. Conversion to NURBS samples through
 * this same path.
 */
#include "kernel/nurbs/foreign/ci_curve.h"

#include "kernel/base/log.h"
#include "kernel/nurbs/construction/interpolation.h"
#include "kernel/nurbs/facetting/facet_curve.h"
#include "kernel/nurbs/points/point_parameters.h"

ciCurve::ciCurve(std::unique_ptr<const C3DCurveInterface> source) : m_source(std::move(source)) {
  auto [start, end] = m_source->getRange();
  m_wraps = start > end;
  // A piece from 0.8 across the seam to 0.3 gets the range [0.8, 1.3]; its parameter 1.1 reads the
  // source at 0.1.
  if (m_wraps) end += 1;
  if (start > end) {
    logfile::diagnostics() << " upps, a Single enhancement did not suceed [0,1] [0,0]\n";
  }
  m_range = Interval(start, end);
}

std::unique_ptr<iTorv::NurbsSurf> ciCurve::toNurbs(int degree, int intervals) const {
  const MK::List<double> params = uniformParams(*this, intervals);
  const bool closed = isClosed();
  CDataPointList points;
  // The last sample of a closed curve repeats the first and is left out: 8 intervals give 9
  // parameters but 8 points.
  for (int i = 0; i < params.count() - (closed ? 1 : 0); ++i)
    points.emplace_back(pointAt(params[i]));
  auto curve = interpolPoints(CDataPointSubset(points), kCentripetalParams, degree, true, closed);
  return curve ? std::move(curve) : polylineCurve(*this, params);
}

double ciCurve::unreversed(double t) const { return isReversedU() ? mirrorInRange(t, m_range) : t; }

double ciCurve::sourceParam(double t) const {
  return m_wraps ? wrapIntoRange(unreversed(t), 0, 1) : unreversed(t);
}

void ciCurve::trimRange(int /*dir*/, const Interval& range) {
  m_range = Interval(unreversed(range.start), unreversed(range.end));
}

DerivTable ciCurve::evalDerivatives(int order, double t, double /*v*/) const {
  order = std::min(order, 2);
  const std::array<Vec3d, 3> values = m_source->evaluate(order, sourceParam(t));
  DerivTable table;
  for (int k = 0; k <= order; ++k) table[k][0] = values[k];
  if (isReversedU()) negateOddDerivatives(table, kDirU);
  return table;
}

bool ciCurve::hasSurface() const {
  // One probe in the middle stands for the whole curve, so a source should give normals everywhere
  // or nowhere.
  return m_source->getNormal(sourceParam(m_range.at(0.5))).has_value();
}

Vector ciCurve::computeNormal(double t, double /*v*/) const {
  return m_source->getNormal(sourceParam(t)).value_or(Vec3d());
}
