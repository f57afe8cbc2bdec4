/*
 * Assigns curve parameters to a sequence of points. `fitCurveToPoints` either adds up steps
 * between neighbours or projects the points on a spline, and then scales the result so that the
 * last point lands on `rangeEnd`. The subset is const, yet the `uv` of its points is overwritten.
 */
#include "kernel/nurbs/points/point_parameters.h"

#include "kernel/base/numeric.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

namespace {

// The zero outside the sequence removes the surcharge at its two ends.
double chordBefore(const CDataPointSubset& points, int i) {
  if (i < 1 || i >= points.count()) return 0;
  return distanceBetween(points[i - 1].Point, points[i].Point);
}

// In radians, up to a right angle.
double turnAt(const CDataPointSubset& points, int i) {
  if (i + 1 >= points.count()) return 0;
  const double angle = angleAtPoint(points[i - 1].Point, points[i + 1].Point, points[i].Point);
  return degToRad(std::min(90.0, 180 - angle));
}

double stepTo(const CDataPointSubset& points, int i, ParametrisationKind kind) {
  const double chord = chordBefore(points, i);
  if (kind == kUniformParams) return 1;
  if (kind == kChordLengthParams) return chord;
  if (kind == kCentripetalParams) return std::sqrt(chord);
  const auto surcharge = [&](int corner, double neighbour) {
    // The threshold avoids 0/0 when both chords vanish. Two chords of length 1 meeting at a right
    // angle give 1.5 * 1.571 * 0.5 = 1.18, so the step grows from 1 to 2.18.
    return neighbour > 1e-8 ? 1.5 * turnAt(points, corner) * neighbour / (neighbour + chord) : 0;
  };
  return chord * (1 + surcharge(i, chordBefore(points, i - 1)) +
                  surcharge(i + 1, chordBefore(points, i + 1)));
}

// Each point starts where it weighs most, so that the sequence keeps its order where it comes back
// to itself.
void projectOnOwnSpline(const CDataPointSubset& points, int degree) {
  const int last = points.count() - 1;
  iTorv::NurbsSurf curve(
      knots(last, std::clamp(degree, 1, std::min(last, knots::kMaxDegree)), 0, 1));
  for (int i = 0; i <= last; ++i) {
    curve.setCtrlPt(i, 0, points[i].Point);
    points[i].uv[0] = curve.uKnots().grevilleAbscissa(i);
  }
  // At degree 1 the control points lie on the curve at these very parameters, so there is nothing
  // to project.
  if (curve.getDegreeU() > 1) projectPoints(curve, points, 10);
}

}  // namespace

void fitCurveToPoints(const CDataPointSubset& points, double rangeEnd, ParametrisationKind kind,
                      int degree) {
  if (points.empty()) return;
  // The old u survives for `kGivenParams`, which only gets scaled.
  for (CDataPoint& point : points.points()) point.uv = Vector(point.uv.toVertex().x(), 0);
  points[0].uv[0] = 0;
  const int last = points.count() - 1;
  if (kind < kProjectedParams) {
    for (int i = 1; i <= last; ++i) points[i].uv[0] = points[i - 1].uv[0] + stepTo(points, i, kind);
  } else if (kind == kProjectedParams && last > 0) {
    projectOnOwnSpline(points, degree);
  }
  // The floor prevents a division by zero when all points coincide. Chords of 1 and 3 give 0, 1, 4
  // and, for a `rangeEnd` of 1, finally 0, 0.25, 1.
  const double total = std::max(points[last].uv[0], kLengthFloor);
  for (CDataPoint& point : points.points()) point.uv[0] = point.uv[0] / total * rangeEnd;
}

double angleAtPoint(const Vector& a, const Vector& b, const Vector& c) {
  // Compares addresses, so it catches the same object passed twice, not equal positions.
  if (&c == &a || &c == &b) return 180;
  if (squaredDistance(a, b) < 1e-16) return 0;
  const double sine = cross(a - c, b - c).norm();
  return sine > 0 ? std::atan2(sine, dot(a - c, b - c)) / degToRad(1) : 180;
}
