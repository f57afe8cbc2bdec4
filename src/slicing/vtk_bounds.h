#pragma once

#include <array>

#include "kernel/base/box.h"

/// The box of VTK's (xmin, xmax, ymin, ymax, zmin, zmax); empty for uninitialised bounds.
inline Box3d boxFromBounds(const double bounds[6]) {
  if (bounds[0] > bounds[1] || bounds[2] > bounds[3] || bounds[4] > bounds[5]) return {};
  return {{bounds[0], bounds[2], bounds[4]}, {bounds[1], bounds[3], bounds[5]}};
}

inline std::array<double, 6> boundsFromBox(const Box3d& box) {
  return {box.min[0], box.max[0], box.min[1], box.max[1], box.min[2], box.max[2]};
}

inline std::array<Point3d, 8> cornersOf(const Box3d& box) {
  std::array<Point3d, 8> corners;
  for (int i = 0; i < 8; ++i) {
    for (int axis = 0; axis < 3; ++axis)
      corners[i][axis] = (i >> axis & 1 ? box.max : box.min)[axis];
  }
  return corners;
}

/// The smallest and the largest of `direction · p` over a box that is not empty.
inline std::array<double, 2> spanAlong(const Box3d& box, const Vec3d& direction) {
  std::array<double, 2> span{};
  for (int axis = 0; axis < 3; ++axis) {
    span[0] += std::min(direction[axis] * box.min[axis], direction[axis] * box.max[axis]);
    span[1] += std::max(direction[axis] * box.min[axis], direction[axis] * box.max[axis]);
  }
  return span;
}
