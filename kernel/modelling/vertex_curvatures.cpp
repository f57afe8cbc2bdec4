#include "kernel/modelling/vertex_curvatures.h"

#include "kernel/mesh/flat_mesh.h"
#include "kernel/modelling/mesh_patch_surface.h"

bool printVertexPatchCurvatures(CFlatMesh& mesh) {
  mesh.buildDerivedData();
  for (int vertex = 0; vertex < mesh.getNumberOfVertices(); ++vertex) {
    CMeshPatchSurface(mesh, vertex).printVertexCurvature();
  }
  return true;
}
