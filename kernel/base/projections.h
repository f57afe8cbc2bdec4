#pragma once

#include "kernel/base/vertex.h"

/// `direction` must be of unit length.
inline Point3d projectPointOntoLine(const Point3d& point, const Vec3d& direction,
                                    const Point3d& origin) {
  return origin + dot(point - origin, direction) * direction;
}

/// `normal` must be of unit length.
inline Point3d projectPointOntoPlane(const Point3d& point, const Vec3d& normal,
                                     const Point3d& planePoint) {
  return point - dot(point - planePoint, normal) * normal;
}

/// The part of `v` along an axis of any length.
inline Vec3d projectOntoAxis(const Vec3d& v, const Vec3d& axis) {
  return projectPointOntoLine(v, axis.normalized(), {});
}

/// `direction` may have any length.
inline double signedDistanceAlongAxis(const Point3d& point, const Vec3d& direction,
                                      const Point3d& origin) {
  return dot(point - origin, direction.normalized());
}

// Both are false, and leave the point, when there is no turn to make or no axis to make it about.
bool rotatePointAroundAxis(const Point3d& axisPoint, const Vec3d& axisDirection,
                           double angleDegrees, Point3d& point);
bool rotatePointBetweenDirections(const Point3d& centre, const Vec3d& from, const Vec3d& to,
                                  Point3d& point);

/// The line through two points, of which the parameters from `t0` to `t1` count.
struct LineSegment {
  Point3d p0;
  Point3d p1;
  double t0 = 0;
  double t1 = 1;

  Point3d pointAt(double t) const { return interpolatePoint(t, p0, p1); }
  double length() const { return distanceBetween(p0, p1); }
};

enum class PlaneHit { None, Point, InPlane };
/// Writes `t` unless the segment is parallel to the plane, also when it lies outside the range.
PlaneHit intersectPlaneWithSegment(const Point3d& planePoint, const Vec3d& normal,
                                   const LineSegment& segment, double& t);
