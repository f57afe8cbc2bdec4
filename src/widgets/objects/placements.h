#pragma once

#include "kernel/archive/xform.h"
#include "kernel/base/vertex.h"

class vtkTransform;

// An object's placement, applied to the points that the widgets work with.

inline Point3d placePoint(const ON_Xform& placement, const Point3d& point) {
  const ON_3dPoint placed = placement * ON_3dPoint(point.data());
  return {placed.x, placed.y, placed.z};
}

/// Of unit length.
inline Vec3d placeDirection(const ON_Xform& placement, const Vec3d& direction) {
  const ON_3dVector placed = placement * ON_3dVector(direction.data());
  return Vec3d(placed.x, placed.y, placed.z).normalized();
}

inline ON_Xform translationBy(const Vec3d& offset) {
  return ON_Xform::Translation(ON_3dVector(offset.data()));
}

/// Leaves the transform's time stamp alone if it has that matrix, so that nothing is cut anew.
void setMatrix(vtkTransform& transform, const ON_Xform& matrix);
