#pragma once

#include "kernel/base/vector.h"
#include "kernel/base/vertex.h"

/// A point with a unit direction, both of three entries: a line, or a plane by its normal.
struct Ray3D {
  Vector origin{0, 0, 0};
  Vector direction{0, 0, 0};

  Ray3D() = default;
  Ray3D(const Vector& start, const Vector& towards) : origin(start.toVertex()) {
    setDirection(towards);
  }

  /// Normalises; zero stays zero.
  void setDirection(const Vector& towards) { direction = Vec3d(towards.toVertex()).normalized(); }

  Vector pointAt(double t) const { return origin + t * direction; }
  /// The foot of `point` in the PLANE through the origin across the direction.
  Vector projectPoint(const Vector& point) const {
    return point - dot(point - origin, direction) * direction;
  }
};

inline double pointLineDistance(const Ray3D& line, const Vector& point) {
  return distanceBetween(line.projectPoint(point), line.origin);
}

struct ClosestPoints {
  bool parallel = false;  ///< Then s and u are 1e20.
  double s = 0;           ///< The nearest point of the first line is `first.pointAt(s)`.
  double u = 0;           ///< Mind the sign: that of the second is `second.pointAt(-u)`.
  Vector point;           ///< Midway between the nearest points (the origins, if parallel).
  /// Distance from the first line to the second along first × second; for parallel lines the
  /// squared distance of the origins.
  double q = 0;
};

ClosestPoints closestPointsOfLines(const Ray3D& first, const Ray3D& second);

/// Squared distance of `point` from the segment. `t` receives the parameter of its foot on the
/// segment's line, not clamped to [0, 1]; 0 for a segment without length.
template <class T>
double pointSegmentDistanceSquared(const CVertex<T, 3>& start, const CVertex<T, 3>& end,
                                   const CVertex<T, 3>& point, double* t = nullptr) {
  const Vec3d along = Point3d(end) - Point3d(start);
  const Vec3d offset = Point3d(point) - Point3d(start);
  const double squaredLength = along.squaredLength();
  const double foot = squaredLength < kLengthFloor ? 0 : dot(along, offset) / squaredLength;
  if (t) *t = foot;
  return (offset - std::clamp(foot, 0.0, 1.0) * along).squaredLength();
}

inline double pointSegmentDistanceSquared(const Vector& start, const Vector& end,
                                          const Vector& point, double* t = nullptr) {
  return pointSegmentDistanceSquared(start.toVertex(), end.toVertex(), point.toVertex(), t);
}

/// The same as seen along the unit vector `direction`.
template <class T>
double projectedSegmentDistanceSquared(const CVertex<T, 3>& start, const CVertex<T, 3>& end,
                                       const CVertex<T, 3>& point, const CVector<T, 3>& direction,
                                       double* t = nullptr) {
  const auto project = [&](const CVertex<T, 3>& p) -> CVertex<T, 3> {
    return p - dot(p - point, direction) * direction;
  };
  return pointSegmentDistanceSquared(project(start), project(end), point, t);
}

/// Cuts the outline p, q, s, r (p opposite s) with a plane. True when it does so at two different
/// points: `first` on the first edge that is cut, `second` on the last that gives another point.
/// Edges parallel to the plane do not count.
bool intersectQuadWithPlane(const Point3d& p, const Point3d& q, const Point3d& r, const Point3d& s,
                            const Point3d& planePoint, const Vec3d& planeNormal, Point3d& first,
                            Point3d& second, bool verbose = false);
