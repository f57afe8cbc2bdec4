#include "kernel/boolean/engine/conversion.h"

#include "kernel/boolean/repair/close_holes.h"

namespace csg {

TriangleMesh trianglesOf(const Mesh::CBaseMesh& mesh) {
  TriangleMesh result{{mesh.vertices().begin(), mesh.vertices().end()}, {}};
  result.triangles.reserve(mesh.getNumberOfTriangles());
  for (int polygon = 0; polygon < mesh.getNumberOfPolygons(); ++polygon) {
    Mesh::CPolyTriangulator triangulator(mesh.getPolygonVertices(polygon));
    for (Triangle triangle; triangulator.nextTriangle(triangle);)
      result.triangles.push_back(triangle);
  }
  return result;
}

std::unique_ptr<CFlatMesh> resultOf(const Combination& combination) {
  constexpr int kSmallHole = 10;
  const auto& [points, triangles] = combination.meshes.front();
  auto result = std::make_unique<CFlatMesh>(points, triangles);
  if (combination.surfacesCross && !combination.closed) closeHoles(*result, kSmallHole);
  return result;
}

}  // namespace csg
