#pragma once

#include <vector>

#include "kernel/base/vertex.h"

class CParametricGeometry;
class vtkParametricSpline;

/// A curve that slices follow. Its parameter runs from 0 to 1, at any speed.
class ISliceCurve {
 public:
  virtual ~ISliceCurve() = default;

  virtual Point3d pointAt(double t) const = 0;
  /// The unit tangent, by default from neighbouring points; zero where the curve stands still.
  virtual Vec3d directionAt(double t) const;
};

/// A spline of the views, which must outlive this. For one thread at a time.
class VtkSplineCurve : public ISliceCurve {
 public:
  explicit VtkSplineCurve(vtkParametricSpline& spline) : m_spline(spline) {}

  Point3d pointAt(double t) const override;

 private:
  vtkParametricSpline& m_spline;
};

/// A curve of the kernel, such as a NURBS, over its whole range. It must outlive this.
class KernelCurve : public ISliceCurve {
 public:
  explicit KernelCurve(const CParametricGeometry& curve) : m_curve(curve) {}

  Point3d pointAt(double t) const override;
  Vec3d directionAt(double t) const override;

 private:
  const CParametricGeometry& m_curve;
};

/// Evenly spaced parameters of a curve, which must outlive this, with their points and lengths.
class SampledCurve {
 public:
  SampledCurve(const ISliceCurve& curve, int intervals);

  double length() const { return m_lengths.back(); }
  /// Between the parameter and the fraction of the length; both are limited to [0, 1].
  double parameterAt(double fraction) const;
  double fractionAt(double t) const;
  double closestParameter(const Point3d& point) const;

 private:
  int intervals() const { return static_cast<int>(m_points.size()) - 1; }

  const ISliceCurve& m_curve;
  std::vector<Point3d> m_points;
  std::vector<double> m_lengths;
};
