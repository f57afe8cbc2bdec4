/*
 * Turns an implant in three steps, without moving its position: a spin about its own length, a
 * tilt that brings the abutment onto the master's axis, and a turn about that axis to restore the
 * heading.
 */
#include "widgets/parallel_implants.h"

#include "kernel/base/solvers/best_alpha.h"

C3DTransformation alignImplantParallel(const Vec3d& masterAbutmentAxis,
                                       const C3DTransformation& placement,
                                       const Vec3d& abutmentAxis) {
  const Vec3d xAxis = placement.rotation.column(0);
  const Vec3d zAxis = placement.rotation.column(2);
  const RotationMatrix spin(zAxis, CFindBestAlpha(masterAbutmentAxis, zAxis, xAxis).angle());
  const Matrix3 tilt =
      RotationMatrix(Vector(spin * abutmentAxis), Vector(masterAbutmentAxis)) * spin;
  // About the master's axis, which the abutment has now: any other would undo the alignment.
  const RotationMatrix heading(masterAbutmentAxis,
                               angleAroundAxis(tilt * xAxis, xAxis, masterAbutmentAxis));
  // The rotations apply from right to left, after the old one.
  return {heading * tilt * placement.rotation, placement.transformVertex(Point3d()), Point3d()};
}
