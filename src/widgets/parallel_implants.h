#pragma once

#include "kernel/base/transformation.h"

/// The new placement of an implant, whose own z axis is its length: turned about its position so
/// that its abutment points along the master's. It keeps its heading about that direction. Both
/// abutment axes are in the case's coordinates.
C3DTransformation alignImplantParallel(const Vec3d& masterAbutmentAxis,
                                       const C3DTransformation& placement,
                                       const Vec3d& abutmentAxis);
