#pragma once

#include "kernel/archive/placing.h"

class vtkTransform;

// An object's placement, as the widgets set and move it.

inline ON_Xform translationBy(const Vec3d& offset) {
  return ON_Xform::Translation(ON_3dVector(offset.data()));
}

/// Leaves the transform's time stamp alone if it has that matrix, so that nothing is cut anew.
void setMatrix(vtkTransform& transform, const ON_Xform& matrix);
