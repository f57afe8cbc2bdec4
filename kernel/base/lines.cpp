/*
 * Finds where two lines come closest, and the segment in which a plane cuts a quad. Both work with
 * tolerances, for nearly parallel directions and for hits at corners.
 */
#include "kernel/base/lines.h"

#include <array>
#include <iomanip>

#include "kernel/base/log.h"

ClosestPoints closestPointsOfLines(const Ray3D& first, const Ray3D& second) {
  const Vector offset = second.origin - first.origin;
  const Vector normal = cross(first.direction, second.direction);
  const double squaredSine = normal.squaredNorm();
  // For unit directions this means an angle below about 1e-8. `q` is then the squared distance of
  // the origins, whereas below it is the signed distance of the lines.
  if (squaredSine < 1e-16) {
    return {.parallel = true,
            .s = 1e20,
            .u = 1e20,
            .point = Vector::interpolate(first.origin, second.origin, 0.5),
            .q = offset.squaredNorm()};
  }
  // Crossing the offset with one direction and projecting on the normal cancels that line's share.
  // For the x axis and a line along y through (2, 3, 5), s = 2 and t = -3: the points are (2, 0,
  // 0) and (2, 0, 5), and `q` is 5.
  const double s = dot(cross(offset, second.direction), normal) / squaredSine;
  const double t = dot(cross(offset, first.direction), normal) / squaredSine;
  return {.s = s,
          .u = -t,
          .point = Vector::interpolate(first.pointAt(s), second.pointAt(t), 0.5),
          .q = dot(offset, normal) / std::sqrt(squaredSine)};
}

bool intersectQuadWithPlane(const Point3d& p, const Point3d& q, const Point3d& r, const Point3d& s,
                            const Point3d& planePoint, const Vec3d& planeNormal, Point3d& first,
                            Point3d& second, bool verbose) {
  constexpr double kTolerance = 1e-8;
  // `s` comes before `r` to walk the outline: the edges are p-q, q-s, s-r and r-p.
  const std::array corners{p, q, s, r};
  if (verbose) {
    auto trace = logfile::diagnostics();
    const ScopedVectorPrecision precision(3);
    for (const Point3d& corner : corners) trace << Vector(corner) << '\n';
    trace << "pl=" << Vector(planePoint) << ' ' << Vector(planeNormal) << '\n';
  }

  bool hasFirst = false;
  bool hasSecond = false;
  for (int edge = 0; edge < 4; ++edge) {
    const Point3d& start = corners[edge];
    const Point3d& end = corners[(edge + 1) % 4];
    const double rise = dot(end - start, planeNormal);
    // An edge along the plane has no single crossing; if it lies in the plane, its neighbours
    // supply its ends.
    if (std::abs(rise) < kTolerance) continue;
    const double t = dot(planePoint - start, planeNormal) / rise;
    if (!(t > -kTolerance && t < 1 + kTolerance)) continue;
    if (verbose) {
      logfile::diagnostics() << "hit" << edge + 1 << ",l=" << std::setprecision(3) << t << '\n';
    }

    // A corner in the plane is met by both of its edges.
    const Point3d hit = interpolatePoint(t, start, end);
    // A plane that touches one corner sets `first` but still returns false.
    if (!hasFirst) {
      first = hit;
      hasFirst = true;
    } else if (distanceBetween(hit, first) > 4 * kTolerance * distanceBetween(start, end)) {
      second = hit;
      hasSecond = true;
    }
  }
  return hasSecond;
}
