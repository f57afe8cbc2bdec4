#pragma once

#include <memory>

#include "kernel/base/containers.h"
#include "kernel/nurbs/on_surface/cons.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

/// The side of a face's edge in space: the edge as a curve of its own, beside the surface that it
/// bounds.
class CEdge {
 public:
  CEdge(const CParametricGeometry* surface, std::unique_ptr<CParametricGeometry> curve3d)
      : surface(surface), curve3d(std::move(curve3d)) {}
  virtual ~CEdge() = default;

  const CParametricGeometry* surface;
  std::unique_ptr<CParametricGeometry> curve3d;  ///< May be null.
};

/// An edge of a trimmed face: a uv curve on the base surface that it owns, with samples of itself
/// and, optionally, its curve in space.
///
/// The samples are refreshed by `resample`, which every reversal and trim calls; the three lists
/// then have equal length. A face may drop `uvPoints` alone, to have them rebuilt on demand.
class CParCurve : public CCONS {
 public:
  /// With `withEdge`, a uv curve and a surface, also the edge in space from `buildSpaceCurve`,
  /// and its samples.
  CParCurve(std::unique_ptr<CParametricGeometry> uvCurve, const CParametricGeometry* surface,
            bool withEdge);
  /// Always with an edge, whose curve may be null; sampled.
  CParCurve(std::unique_ptr<CParametricGeometry> uvCurve,
            std::unique_ptr<CParametricGeometry> curve3d, const CParametricGeometry* surface);
  ~CParCurve() override;

  /// On the same surface, with a copy of the uv curve trimmed to this range, and no edge.
  std::unique_ptr<CParametricGeometry> clone() const override;
  /// Reverses the uv curve and the edge's curve, and samples anew.
  void reverseU() override;
  void trimRange(int dir, const Interval& range) override;

  /// Chords within `tolerance` of the curve on the surface. Returns the number of samples: none
  /// without a uv curve or a surface.
  int resample(double tolerance, bool checkChord);

  /// The edge in space as a NURBS curve of its own: the surface's iso-curve where the uv curve
  /// runs along a parameter line, otherwise a re-interpolation within `dTol`, or with `fit` a
  /// least-squares fit of points and tangents. Null when that fails.
  std::unique_ptr<iTorv::NurbsSurf> buildSpaceCurve(int degree, double dTol, bool fit) const;

  /// Moves this curve and its edge onto another surface; the uv curve stays.
  void setBaseSurface(const CParametricGeometry* surface);

  CEdge* edge() const { return m_edge.get(); }

  MK::List<Point3d> points;  ///< In space.
  MK::List<iTorv::tuple<double, 2>> uvPoints;
  MK::List<double> params;  ///< Of the uv curve.

 private:
  std::unique_ptr<CEdge> m_edge;
};
