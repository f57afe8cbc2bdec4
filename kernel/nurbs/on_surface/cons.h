#pragma once

#include <memory>

#include "kernel/nurbs/geometry/parametric_geometry.h"

class CGeoRef;

/// A curve on a surface: a curve whose first two coordinates are (u, v), evaluated on that surface
/// up to the second derivative. A surface that is borrowed must outlive it; one that is shared
/// lives while this curve or a clone of it does. Reversing and trimming act on the uv curve.
class CCONS : public CParametricGeometry {
 public:
  /// Borrows the uv curve. Without one the object is good only for `getUVCurve` to say so.
  CCONS(CParametricGeometry* uvCurve, const CParametricGeometry* surface)
      : m_surface(surface), m_uvCurve(uvCurve) {}
  /// Owns the uv curve.
  CCONS(std::unique_ptr<CParametricGeometry> uvCurve, const CParametricGeometry* surface)
      : m_surface(surface), m_uvCurve(uvCurve.get()), m_ownedUVCurve(std::move(uvCurve)) {}
  /// Owns the uv curve and shares the surface, for a surface that nothing else keeps.
  CCONS(std::unique_ptr<CParametricGeometry> uvCurve,
        std::shared_ptr<const CParametricGeometry> surface)
      : CCONS(std::move(uvCurve), surface.get()) {
    m_sharedSurface = std::move(surface);
  }

  /// On the same surface, shared where this one shares it, with a copy of the uv curve that it
  /// owns. Null where the uv curve cannot be copied.
  std::unique_ptr<CParametricGeometry> clone() const override;
  int getMemorySize() const override { return 320; }
  /// The CONS record: the header and the ids of the uv curve and the surface, not their geometry.
  bool writeText(std::ostream& out) const override;
  /// Reads that record, from its first word on, and takes the uv curve and the surface that the
  /// registry holds under its ids; it does not own them. False when the record is incomplete or
  /// an id is not registered; a registered object that is no geometry leaves its pointer null.
  bool readText(std::istream& in, const CGeoRef& registry);

  const CParametricGeometry* getBaseSurface() const { return m_surface; }
  /// The uv curve stays as it is; it is read on the new surface from now on. A shared surface is
  /// let go.
  void setBaseSurface(const CParametricGeometry* surface) {
    if (surface != m_surface) m_sharedSurface.reset();
    m_surface = surface;
  }
  CParametricGeometry* getUVCurve() const { return m_uvCurve; }
  bool hasSurface() const override { return true; }

  Interval getRange(int dir) const override { return m_uvCurve->getRange(dir); }
  void trimRange(int dir, const Interval& range) override { m_uvCurve->trimRange(dir, range); }
  bool isReversedU() const override { return m_uvCurve && m_uvCurve->isReversedU(); }
  void reverseU() override;

  Vector getKnotVectorU() const override { return m_uvCurve->getKnotVectorU(); }
  Vector getKnotVectorV() const override { return {}; }
  Vector getSampleParamsU() const override { return m_uvCurve->getSampleParamsU(); }
  MK::List<double> getUVBreakParams(bool withEnds) const;

  /// The derivatives of (u, v) by t. Beyond its range a closed curve goes round again.
  virtual DerivTable evalUVDerivatives(int order, double t) const;
  Vector getUV(double t) const { return evalUVDerivatives(0, t)[0][0]; }
  Vector getUVTangent(double t) const { return evalUVDerivatives(1, t)[1][0]; }
  Vector getStartUV() const { return getUV(getStartU()); }
  Vector getEndUV() const { return getUV(getEndU()); }
  Vector getStartUVTangent() const { return getUVTangent(getStartU()); }
  Vector getEndUVTangent() const { return getUVTangent(getEndU()); }

  /// The surface's derivatives at the point of t.
  DerivTable evalOnSurface(int order, double t) const;
  Vector getSurfaceNormal(double u, double v) const { return m_surface->computeNormal(u, v); }

  struct SurfaceFrame {
    Vector su;
    Vector sv;
    Vector normal;
  };
  /// At t, or just beside it where the surface is degenerate.
  SurfaceFrame surfaceFrameAt(double t) const;

  DerivTable evalDerivatives(int order, double t, double v) const override;
  Vector computeNormal(double t, double) const override { return surfaceFrameAt(t).normal; }
  /// v' Su - u' Sv, which points to the RIGHT seen from the normal's side. `exact` makes it
  /// perpendicular to the curve.
  Vector getSideVector(double t, bool exact) const override;

  /// The length of 50 chords.
  double polygonLength() const;

 private:
  double wrapIfClosed(double t) const;

  const CParametricGeometry* m_surface;
  CParametricGeometry* m_uvCurve;
  std::unique_ptr<CParametricGeometry> m_ownedUVCurve;
  std::shared_ptr<const CParametricGeometry> m_sharedSurface;
};
