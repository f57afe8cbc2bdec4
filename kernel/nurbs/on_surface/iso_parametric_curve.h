#pragma once

#include "kernel/nurbs/on_surface/cons.h"

/// The curve of a surface on which one parameter is constant. It is a live view, with no uv curve
/// and no control points: changes of the surface show at once.
class CIsoParametricCurve : public CCONS {
 public:
  CIsoParametricCurve(const CParametricGeometry& surface, double isoValue, IsoDirection direction);
  /// Expects one of the four sides.
  CIsoParametricCurve(const CParametricGeometry& surface, BoundaryPosition side);

  double isoValue() const { return m_isoValue; }
  IsoDirection isoDirection() const { return m_direction; }
  /// `undefinedPosition` for a curve in the interior.
  BoundaryPosition boundary() const { return m_boundary; }

  std::unique_ptr<CParametricGeometry> clone() const override;
  Interval getRange(int dir) const override { return dir == kDirU ? m_range : Interval(0, 0); }
  void trimRange(int dir, const Interval& range) override;
  bool isReversedU() const override { return isReversed(kDirU); }
  void reverseU() override { CParametricGeometry::reverseU(); }

  Vector getKnotVectorU() const override { return getBreakParamsInRange(); }
  Vector getSampleParamsU() const override;
  /// The ends of the range and the surface's possible creases between them.
  Vector getBreakParamsInRange() const;
  bool hasInnerBreakParams() const { return getBreakParamsInRange().size() > 2; }

  DerivTable evalUVDerivatives(int order, double t) const override;
  Vector computeNormal(double t, double v) const override;
  /// The unit direction of the fixed parameter, towards the nearer side: at a boundary it points
  /// off the surface. `orthogonal` makes it perpendicular to the curve.
  Vector getCrossDirection(double t, bool orthogonal) const;
  Vector getSideVector(double t, bool exact) const override { return getCrossDirection(t, exact); }

 private:
  int runningDir() const { return m_direction == kAlongU ? kDirU : kDirV; }
  int fixedDir() const { return 1 - runningDir(); }
  Vector ownParams(const Vector& surfaceParams) const;

  double m_isoValue;
  IsoDirection m_direction;
  BoundaryPosition m_boundary = undefinedPosition;
  Interval m_range;
};
