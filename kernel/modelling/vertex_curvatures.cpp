#include "kernel/modelling/vertex_curvatures.h"

#include "kernel/base/log.h"

bool printVertexPatchCurvatures(CFlatMesh&) {
  // TODO(CMeshPatchSurface): buildDerivedData, then at every vertex a CMeshPatchSurface fitted to
  // its neighbourhood, its printVertexCurvature, and the patch destroyed.
  logfile::diagnostics() << "vertex curvatures need the mesh patch surface, which is not built\n";
  return false;
}
