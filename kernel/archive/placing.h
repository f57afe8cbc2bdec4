#pragma once

#include "kernel/archive/xform.h"
#include "kernel/base/vertex.h"

// A placement applied to the points and directions of the geometry code.

inline Point3d placePoint(const ON_Xform& placement, const Point3d& point) {
  const ON_3dPoint placed = placement * ON_3dPoint(point.data());
  return {placed.x, placed.y, placed.z};
}

/// Of unit length.
inline Vec3d placeDirection(const ON_Xform& placement, const Vec3d& direction) {
  const ON_3dVector placed = placement * ON_3dVector(direction.data());
  return Vec3d(placed.x, placed.y, placed.z).normalized();
}
