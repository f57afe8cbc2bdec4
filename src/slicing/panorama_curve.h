#pragma once

#include <memory>
#include <optional>

#include "slicing/slice_curve.h"

/// The dental arch as the panorama unrolls it: flat, towards increasing x, and with a parameter
/// that is the fraction of its length. It never changes and is safe from several threads.
///
/// Panorama coordinates are (length along the curve, offset towards the tongue, height above the
/// curve's plane), in millimetres.
class PanoramaCurve final : public ISliceCurve {
 public:
  struct Frame {
    Point3d point;
    Vec3d derivative;
    Vec3d normal;  ///< Of unit length, in the curve's plane, into the arch.
  };

  /// Null for a curve without length. `source` is not kept.
  static std::shared_ptr<const PanoramaCurve> fit(const ISliceCurve& source);
  PanoramaCurve(const PanoramaCurve&) = delete;

  Point3d pointAt(double t) const override { return evaluate(t, 0); }
  Vec3d directionAt(double t) const override { return evaluate(t, 1).normalized(); }
  Frame frameAt(double t) const;

  double length() const { return m_length; }
  /// The unit normal of the curve's plane; it never points down.
  const Vec3d& up() const { return m_up; }
  /// Whether this runs against the curve that it was fitted to.
  bool isReversed() const { return m_reversed; }
  double maxCurvature() const;

  double heightOf(const Point3d& point) const { return dot(point - m_knots[0].point, m_up); }
  double closestParameter(const Point3d& point) const { return m_samples->closestParameter(point); }
  /// Inverse to each other for points beside the curve and nearer than its centres of curvature.
  Point3d toPanorama(const Point3d& volumePoint) const;
  Point3d toVolume(const Point3d& panoramaPoint) const;

 private:
  struct Knot {
    Point3d point;
    Vec3d direction;
  };

  PanoramaCurve(std::vector<Knot> knots, const Vec3d& up, double length, bool reversed);
  /// The point (order 0) or its first or second derivative.
  Vec3d evaluate(double t, int order) const;
  double inwardSide() const;

  std::vector<Knot> m_knots;
  Vec3d m_up;
  double m_length;
  bool m_reversed;
  double m_inwardSide = 1;
  std::optional<SampledCurve> m_samples;
};
