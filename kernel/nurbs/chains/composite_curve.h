#pragma once

#include "kernel/nurbs/chains/chained_curves.h"

/// A chain that serves as one curve.
class CCompositeCurve : public CParametricGeometry, public CChainedCurves {
 public:
  /// Owns copies of the members and has the same range, but is NOT reversed. Null if a member
  /// cannot be copied.
  std::unique_ptr<CParametricGeometry> clone() const override;
  int getMemorySize() const override { return 320 + 100 * getNumCurves(); }

  using CChainedCurves::isClosed;
  using CParametricGeometry::isClosed;
  /// Of the composite and of its members.
  void setColour(double red, double green, double blue);

  Interval getRange(int /*dir*/) const override { return m_range; }
  /// On a closed chain the range may reach into the next turn.
  void trimRange(int dir, const Interval& range) override;
  /// The ends and the joins.
  Vector getKnotVectorU() const override;
  Vector getKnotVectorV() const override { return {}; }
  MK::List<double> getBreakParamsU(bool withEnds) const override;
  Vector getSampleParamsU() const override;

  DerivTable evalDerivatives(int order, double t, double v) const override;
  bool hasSurface() const override;
  Vector getSideVector(double t, bool exact) const override;
  Vector computeNormal(double t, double v) const override;
  std::optional<Vector> getNormalAt(double t) const override;

  /// The text holds its own header, and of the members only the ids.
  bool writeText(std::ostream& out) const override;
  bool write(std::ostream& out) const override { return writeText(out); }
  /// Reads on after the word "CompositeCurve" and borrows the members that `registry` knows. Their
  /// directions are not in the text: `sortCurves` must follow.
  bool readText(std::istream& in, const CGeoRef& registry);

 private:
  double chainParam(double t) const;
  Vector traversedWithinRange(const Vector& chainParams) const;
};
