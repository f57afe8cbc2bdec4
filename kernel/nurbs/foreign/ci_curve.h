#pragma once

#include <memory>
#include <optional>

#include "kernel/nurbs/geometry/parametric_geometry.h"

namespace iTorv {
class NurbsSurf;
}

/// What the kernel needs of a curve that is not its own.
class C3DCurveInterface {
 public:
  virtual ~C3DCurveInterface() = default;

  /// The parameters of the start and the end. A piece across the seam of a closed curve over [0, 1]
  /// has the greater one first.
  virtual std::array<double, 2> getRange() const = 0;
  /// The point and its derivatives up to `order`, which is at most 2.
  virtual std::array<Vec3d, 3> evaluate(int order, double t) const = 0;
  /// The normal of the surface that the curve lies on, if it does.
  virtual std::optional<Vec3d> getNormal(double /*t*/) const { return std::nullopt; }
};

/// A foreign curve as one of the kernel. It is as safe from several threads as its source, and can
/// be neither copied nor written: `toNurbs` makes a curve that can.
class ciCurve : public CParametricGeometry {
 public:
  explicit ciCurve(std::unique_ptr<const C3DCurveInterface> source);

  /// The curve of this degree through `intervals` + 1 evenly spaced parameters, or failing that the
  /// polyline through them.
  std::unique_ptr<iTorv::NurbsSurf> toNurbs(int degree, int intervals) const;

  std::unique_ptr<CParametricGeometry> clone() const override { return nullptr; }
  int getMemorySize() const override { return 0; }
  bool writeText(std::ostream& /*out*/) const override { return false; }

  Interval getRange(int /*dir*/) const override { return m_range; }
  void trimRange(int dir, const Interval& range) override;
  Vector getKnotVectorU() const override { return {}; }
  Vector getKnotVectorV() const override { return {}; }

  DerivTable evalDerivatives(int order, double t, double v) const override;
  bool hasSurface() const override;
  Vector computeNormal(double t, double v) const override;

 private:
  double unreversed(double t) const;
  double sourceParam(double t) const;

  std::unique_ptr<const C3DCurveInterface> m_source;
  Interval m_range;
  bool m_wraps = false;
};
