/*
 * Wraps the kernel's transforms, volume measure and booleans as edits of a mesh in place. A
 * boolean that fails is logged and reported to the caller.
 */
#include "implants/bodies/mesh_steps.h"

#include <numbers>

#include "implants/bodies/sleeve_body_stages.h"
#include "kernel/base/log.h"
#include "kernel/base/transformation.h"
#include "kernel/boolean/mesh_boolean.h"
#include "kernel/boolean/mesh_measures.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/tools/transform_mesh.h"

void moveMesh(CFlatMesh& mesh, const Vec3d& by) {
  C3DTransformation move;
  move.translation = by;
  transformMesh(mesh, move);
}

void faceOutwards(CFlatMesh& mesh) {
  // The signed volume is negative when the faces point inwards; an open mesh has no such reliable
  // sign.
  if (meshVolume(mesh) < 0) mesh.flipAllPolygons();
}

bool combineInto(CFlatMesh& mesh, const CFlatMesh& tool, int operation) {
  std::string reason;
  auto result = meshBoolean(&mesh, &tool, operation, nullptr, 1.75, kKeepStrays, &reason);
  if (!result || result->getNumberOfPolygons() == 0) {
    logfile::diagnostics() << "sleeve body: boolean " << operation << " failed: " << reason << '\n';
    return false;
  }
  // The mesh is an operand of the boolean, so it is replaced only once the result has been
  // checked.
  mesh = std::move(*result);
  return true;
}

void rotateMeshAboutZ(double radians, CFlatMesh& mesh) {
  if (std::abs(radians) < 1e-10) return;
  C3DTransformation turn;
  turn.setAxisAngleRotation(Vector(0, 0, 1), radians);
  transformMesh(mesh, turn);
}
