/*
 * Extends a curve by a straight run at either end and samples the whole, so that positions and
 * fractions of the length convert into each other.
 */
#include "slicing/cross_section_path.h"

namespace {

// A multiple of three, so that the curve's ends are samples.
constexpr int kIntervals = 600;

double curveParameter(double position) { return std::clamp(position - 1, 0.0, 1.0); }

}  // namespace

CrossSectionPath::CrossSectionPath(const ISliceCurve& curve)
    : m_extended(curve), m_samples(m_extended, kIntervals) {}

CrossSectionPath::Extended::Extended(const ISliceCurve& curve)
    : m_curve(curve), m_runLength(distanceBetween(curve.pointAt(0), curve.pointAt(1))) {}

Point3d CrossSectionPath::Extended::pointAt(double t) const {
  const double onCurve = curveParameter(t * kEnd);
  // Exactly 0 on the curve, negative on the run-in: position 0.5 gives -0.5, half a run length
  // back from the curve's start.
  const double beyond = t * kEnd - 1 - onCurve;
  const Point3d point = m_curve.pointAt(onCurve);
  return beyond == 0 ? point : point + beyond * m_runLength * m_curve.directionAt(onCurve);
}

Vec3d CrossSectionPath::Extended::directionAt(double t) const {
  return m_curve.directionAt(curveParameter(t * kEnd));
}
