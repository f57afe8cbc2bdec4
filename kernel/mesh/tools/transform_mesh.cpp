/*
 * Overwrites each vertex with its transformed position, then drops the derived data, which would
 * still describe the old places.
 */
#include "kernel/mesh/tools/transform_mesh.h"

#include "kernel/base/transformation.h"
#include "kernel/mesh/base_mesh.h"

void transformMesh(Mesh::CBaseMesh& mesh, const C3DTransformation& transformation) {
  for (int vertex = 0; vertex < mesh.getNumberOfVertices(); ++vertex) {
    mesh.setVertex(vertex, transformation.transformVertex(mesh.getVertex(vertex)));
  }
  mesh.clearDerivedData();
}
