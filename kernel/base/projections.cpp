/*
 * Rotates points about an axis or by the turn between two directions, and cuts segments with
 * planes. The rotations change the point in place and return false, leaving it as it was, when
 * there is nothing to turn.
 */
#include "kernel/base/projections.h"

#include "kernel/base/numeric.h"
#include "kernel/base/rotation.h"

bool rotatePointAroundAxis(const Point3d& axisPoint, const Vec3d& axisDirection,
                           double angleDegrees, Point3d& point) {
  if (angleDegrees == 0 || axisDirection.length() < kLengthFloor) return false;
  point = axisPoint + RotationMatrix(axisDirection, degToRad(angleDegrees)) * (point - axisPoint);
  return true;
}

bool rotatePointBetweenDirections(const Point3d& centre, const Vec3d& from, const Vec3d& to,
                                  Point3d& point) {
  const RotationMatrix turn{Vector(from), Vector(to)};
  if (turn.angle() == 0) return false;
  point = centre + turn * (point - centre);
  return true;
}

PlaneHit intersectPlaneWithSegment(const Point3d& planePoint, const Vec3d& normal,
                                   const LineSegment& segment, double& t) {
  constexpr double kTolerance = 1e-8;
  const double climb = dot(segment.p1 - segment.p0, normal);
  const double height = dot(planePoint - segment.p0, normal);
  // Parallel to the plane: the height of `p0` decides for the whole segment, and `t` stays unset.
  if (std::abs(climb) < kTolerance) {
    return std::abs(height) < kTolerance ? PlaneHit::InPlane : PlaneHit::None;
  }
  // With `p0` at z = 0, `p1` at 4 and the plane at 3, `t` is 3 / 4. It is written even if it then
  // lies outside the segment's range.
  t = height / climb;
  return segment.t0 - kTolerance < t && t < segment.t1 + kTolerance ? PlaneHit::Point
                                                                    : PlaneHit::None;
}
