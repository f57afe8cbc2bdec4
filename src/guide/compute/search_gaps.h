#pragma once

#include <algorithm>
#include <array>
#include <optional>

#include "kernel/base/box.h"
#include "kernel/base/vertex.h"

// What the searches of the scan's tree share: the gaps that they test its boxes by, and where a
// segment passes through a triangle that they reach. Called in their inner loops, they stay inline.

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

/// Where the segment pq passes through the triangle, if it does.
inline std::optional<Point3d> segmentThroughTriangle(const Point3d& p, const Point3d& q,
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
