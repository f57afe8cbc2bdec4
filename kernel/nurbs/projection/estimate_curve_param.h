#pragma once

#include "kernel/nurbs/facetting/facet_curve.h"

/// A fine polyline of a curve, which tells for many points the parameter that lies nearest. The
/// curve is not kept. A surface stands for its boundary at the start of v.
class CEstimateCurveParam {
 public:
  /// Without a curve: every estimate is 0.
  CEstimateCurveParam() = default;
  /// With chords that keep within `tolerance` of the curve and are about twenty times as long.
  CEstimateCurveParam(const CParametricGeometry& curve, double tolerance);
  CEstimateCurveParam(const CParametricGeometry& curve, const FacetOptions& options);

  /// The parameter of the nearest corner, or with `onSegments` of the nearest point, of the
  /// polyline; the first of equals. `distance` receives how far away that is.
  double estimate(const Vector& point, bool onSegments, double* distance = nullptr) const;

  const MK::List<double>& parameters() const { return m_parameters; }
  const std::vector<Point3d>& points() const { return m_points; }

 private:
  void sample(const CParametricGeometry& curve, const FacetOptions& options);

  MK::List<double> m_parameters;
  std::vector<Point3d> m_points;
};
