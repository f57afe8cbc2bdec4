/*
 * Prints a patch curvature for every vertex, on the given mesh when it already holds derived data
 * and otherwise on a local copy, as the const mesh cannot build them itself.
 */
#include "kernel/modelling/vertex_curvatures.h"

#include "kernel/mesh/flat_mesh.h"
#include "kernel/modelling/mesh_patch_surface.h"

namespace {

void printAtEveryVertex(const CFlatMesh& mesh) {
  for (int vertex = 0; vertex < mesh.getNumberOfVertices(); ++vertex) {
    CMeshPatchSurface(mesh, vertex).printVertexCurvature();
  }
}

}  // namespace

bool printVertexPatchCurvatures(const CFlatMesh& mesh) {
  if (mesh.hasDerivedData()) {
    printAtEveryVertex(mesh);
    return true;
  }
  CFlatMesh derived(mesh);
  derived.buildDerivedData();
  printAtEveryVertex(derived);
  return true;
}
