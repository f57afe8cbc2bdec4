#pragma once

#include "kernel/nurbs/geometry/parametric_geometry.h"

class ON_Surface;

/// A surface of the archive as one of the kernel, evaluated in its own parameters: a trim's curve
/// lies on it exactly where it lies on the archive's surface, which the NURBS form does not promise
/// of a turned surface. It does not own the surface, which must outlive it; being stateless it is
/// as safe from several threads as the surface. It can be neither copied nor written.
class ciSurface : public CParametricGeometry {
 public:
  /// `flipped` turns the normal round, for a face that faces against its surface.
  ciSurface(const ON_Surface& surface, bool flipped);

  const ON_Surface& source() const { return m_surface; }
  bool isFlipped() const { return m_flipped; }

  std::unique_ptr<CParametricGeometry> clone() const override { return nullptr; }
  int getMemorySize() const override { return 0; }
  bool writeText(std::ostream& /*out*/) const override { return false; }

  bool isSurface() const override { return true; }
  Interval getRange(int dir) const override { return m_range[dir]; }
  /// Restricts one direction; the other keeps its range.
  void trimRange(int dir, const Interval& range) override;
  Vector getKnotVectorU() const override { return {}; }
  Vector getKnotVectorV() const override { return {}; }

  /// Up to the second derivatives; higher ones are zero.
  DerivTable evalDerivatives(int order, double u, double v) const override;
  Vector computeNormal(double u, double v) const override;

 private:
  double sourceParam(int dir, double t) const;

  const ON_Surface& m_surface;
  std::array<Interval, 2> m_range;
  bool m_flipped;
};
