#pragma once

#include "slicing/slice_curve.h"

/// The way that the cross-section takes along the arch: a straight run-in, the curve, and a
/// straight run-out, each run as long as the curve's ends are apart.
///
/// A position on it goes from 0 to 3, the curve itself lying between 1 and 2. The curve must
/// outlive the path and stay as it is.
class CrossSectionPath {
 public:
  static constexpr double kEnd = 3;
  /// The middle of the curve: the other side of the jaw starts here.
  static constexpr double kMiddle = 1.5;

  /// Whether a position lies on the other side of the jaw. A curve read back from its stored
  /// handles puts its middle a rounding error off; that is still the middle, or the views would
  /// face one way or the other by chance where they first cut across the arch.
  static bool isOnSecondHalf(double position) { return position >= kMiddle - 1e-6; }

  explicit CrossSectionPath(const ISliceCurve& curve);
  CrossSectionPath(const CrossSectionPath&) = delete;

  Point3d pointAt(double position) const { return m_extended.pointAt(position / kEnd); }
  Vec3d directionAt(double position) const { return m_extended.directionAt(position / kEnd); }

  double length() const { return m_samples.length(); }
  /// Between a position and the fraction of the length.
  double positionAt(double fraction) const { return kEnd * m_samples.parameterAt(fraction); }
  double fractionAt(double position) const { return m_samples.fractionAt(position / kEnd); }
  double closestPosition(const Point3d& p) const { return kEnd * m_samples.closestParameter(p); }

 private:
  class Extended : public ISliceCurve {
   public:
    explicit Extended(const ISliceCurve& curve);
    Point3d pointAt(double t) const override;
    Vec3d directionAt(double t) const override;

   private:
    const ISliceCurve& m_curve;
    double m_runLength;
  };

  Extended m_extended;
  SampledCurve m_samples;
};
