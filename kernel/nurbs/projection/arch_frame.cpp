/*
 * Builds directions for a point on the dental arch from the curve's tangent at the point's foot
 * and from the plane through the curve's start, middle and end. Cross products give the axes but
 * leave their signs open, so each sign is then settled by a reference direction, which makes the
 * frame independent of the way the curve runs.
 */
#include "kernel/nurbs/projection/arch_frame.h"

#include "kernel/nurbs/geometry/parametric_geometry.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/projection/start_params.h"

namespace {

Vector unitOrZero(const Vector& v) {
  const double length = v.norm();
  return length <= 1e-9 ? Vector(0, 0, 0) : v / length;
}

}  // namespace

ArchFrame getArchFrameAtPoint(const CParametricGeometry& biteCurve, bool lowerJaw,
                              const Vector& point) {
  double t = closestCurveParam(biteCurve, point, 1.0);
  // Refines the rough parameter found above, which serves as the start.
  projectPointOnCurve(biteCurve, point, t);
  const Vector T = unitOrZero(biteCurve.getTangent(t));

  const Interval range = biteCurve.getRange(kDirU);
  const double middle = (range.start + range.end) / 2;
  const Vector S = biteCurve.pointAt(range.start);
  const Vector M = biteCurve.pointAt(middle);
  const Vector E = biteCurve.pointAt(range.end);
  const Vector W = biteCurve.getTangent(middle)[0] < 0 ? -1.0 * T : T;

  ArchFrame frame;
  frame.planePoint = M;
  frame.planeNormal = unitOrZero(cross(S - M, E - M));
  const Vector up(0, 0, lowerJaw ? 1 : -1);
  // With S = (-30, -40, 0), M = 0 and E = (30, -40, 0) the product points to +z; swapping the ends
  // turns it to -z.
  if (dot(frame.planeNormal, up) < 0) frame.planeNormal = -1.0 * frame.planeNormal;
  frame.side = unitOrZero(cross(frame.planeNormal, W));
  const Vector centre = (S + M + E) / 3.0;
  if (dot(frame.side, centre - point) < 0) frame.side = -1.0 * frame.side;
  // The sum points from the middle back towards the ends, here (0, -80, 0).
  frame.tangent = dot(T, (S - M) + (E - M)) < 0 ? -1.0 * T : T;
  return frame;
}

bool runsFromPatientsLeft(const CParametricGeometry& arch) {
  const Interval range = arch.getRange(kDirU);
  return arch.pointAt(range.start)[0] > arch.pointAt(range.end)[0];
}
