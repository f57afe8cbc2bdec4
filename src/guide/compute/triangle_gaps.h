#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "kernel/base/box.h"
#include "kernel/base/vertex.h"

// How far points, segments, triangles and boxes lie apart, and bounds from below that part them
// sooner than measuring would, for the walks that measure the template against the scan. The small
// ones are called in those walks' inner loops and stay inline.

/// The distance of the point to the segment ab.
inline double distanceToSegment(const Point3d& p, const Point3d& a, const Point3d& b) {
  const Vec3d ab = b - a;
  const double squared = ab.squaredLength();
  const double t = squared > 0 ? std::clamp(dot(p - a, ab) / squared, 0.0, 1.0) : 0.0;
  return (p - (a + t * ab)).length();
}

/// Where the segment pq passes through the triangle, if it does.
inline std::optional<Point3d> segmentCrossing(const Point3d& p, const Point3d& q,
                                              const std::array<Point3d, 3>& t) {
  const Vec3d normal = cross(t[1] - t[0], t[2] - t[0]);
  const double from = dot(normal, p - t[0]), to = dot(normal, q - t[0]);
  if ((from > 0 && to > 0) || (from < 0 && to < 0) || from == to) return std::nullopt;
  const Point3d at = p + (from / (from - to)) * (q - p);
  for (int k = 0; k < 3; ++k) {
    if (dot(normal, cross(t[(k + 1) % 3] - t[k], at - t[k])) < 0) return std::nullopt;
  }
  return at;
}

/// The least distance between two triangles, and the point of the first where it is taken: at a
/// corner against the other's face, between two sides, or 0 where a side passes through the other.
std::pair<double, Point3d> trianglesApart(const std::array<Point3d, 3>& a,
                                          const std::array<Point3d, 3>& b);

/// The heights of a triangle's corners over its own plane, along the unit normal that rounding
/// gives it: a sliver's normal can be far off, and then the triangle is a slab between the lowest
/// and highest of its corners rather than a plane.
struct TriangleSlab {
  explicit TriangleSlab(const std::array<Point3d, 3>& t)
      : origin(t[0]), normal(cross(t[1] - t[0], t[2] - t[0]).normalized()) {
    for (int k = 1; k < 3; ++k) {
      const double height = dot(normal, t[k] - origin);
      low = std::min(low, height);
      high = std::max(high, height);
    }
  }

  /// Whether every point of the other triangle lies at least `apart` beyond the slab, on one side.
  bool keepsApart(const std::array<Point3d, 3>& other, double apart) const {
    double least = 1e300, most = -1e300;
    for (const Point3d& corner : other) {
      const double height = dot(normal, corner - origin);
      least = std::min(least, height);
      most = std::max(most, height);
    }
    return least - high >= apart || low - most >= apart;
  }

  Point3d origin;
  Vec3d normal;  ///< Zero for a triangle without area, which keeps nothing apart.
  double low = 0, high = 0;
};

/// Whether the two triangles lie more than `apart` from each other along a direction across a side
/// of each: every point of one lies that far beyond every point of the other, measured along it.
/// Where neither's plane parts two triangles, these directions mostly do, at a tenth of the cost of
/// measuring them. It is a bound on the distance from below, taken with a margin far beyond
/// rounding, so that no pair it parts would have come nearer than `apart` when measured.
bool partedAcrossSides(const std::array<Point3d, 3>& a, const std::array<Point3d, 3>& b,
                       double apart);

/// Whether the point lies more than `apart` from the triangle along its normal: beyond the slab
/// between the planes of its corners' heights, which rounding leaves apart for a sliver. A bound
/// from below, with a margin far beyond rounding, so that no triangle it tells of would have been
/// measured nearer than `apart`.
inline bool beyondThePlane(const Point3d& p, const std::array<Point3d, 3>& t, double apart) {
  constexpr double kMargin = 1e-9;
  const Vec3d normal = cross(t[1] - t[0], t[2] - t[0]);
  const double b = dot(normal, t[1] - t[0]), c = dot(normal, t[2] - t[0]);
  const double at = dot(normal, p - t[0]);
  const double gap = std::max(at - std::max({0.0, b, c}), std::min({0.0, b, c}) - at);
  const double reach = apart + kMargin;
  return gap > 0 && gap * gap >= reach * reach * normal.squaredLength();
}

// The squared gap between a point, or a box, and a box; 0 where they meet. A walk of the scan's
// tree spends most of its time here, and a branch on the sign of each axis's gap, mispredicted at
// every other node, took more than the arithmetic: the gaps are taken as the compiler keeps them
// free of branches, the nearest point of the box to the point, or the greater of the gap and
// `apart - apart`, which is nought but not a constant that it could branch on.

inline double squaredGap(const Box3f& box, const Point3d& p) {
  double sum = 0;
  for (int axis = 0; axis < 3; ++axis) {
    const double nearest =
        std::min(std::max(p[axis], double(box.min[axis])), double(box.max[axis]));
    const double gap = p[axis] - nearest;
    sum += gap * gap;
  }
  return sum;
}

inline double squaredGap(const Box3f& a, const Box3f& b) {
  double sum = 0;
  for (int axis = 0; axis < 3; ++axis) {
    const double apart =
        std::max(double(a.min[axis]) - b.max[axis], double(b.min[axis]) - a.max[axis]);
    const double gap = std::max(apart, apart - apart);
    sum += gap * gap;
  }
  return sum;
}
