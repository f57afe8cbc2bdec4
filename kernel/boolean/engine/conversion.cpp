#include "kernel/boolean/engine/conversion.h"

#include <algorithm>
#include <vector>

#include "kernel/base/parallel.h"
#include "kernel/boolean/repair/close_holes.h"

namespace csg {

// On all cores: each polygon's triangles go where those of the polygons before it end.
TriangleMesh trianglesOf(const Mesh::CBaseMesh& mesh) {
  constexpr int kGrain = 1 << 14;
  TriangleMesh result;
  const std::span<const Point3f> points = mesh.vertices();
  result.points.resize(points.size());
  parallelForBlocks(static_cast<int>(points.size()), 1 << 16, [&](int begin, int end) {
    std::copy(points.begin() + begin, points.begin() + end, result.points.begin() + begin);
  });
  const int count = mesh.getNumberOfPolygons();
  std::vector<int> first(count + 1, 0);
  parallelForBlocks(count, kGrain, [&](int begin, int end) {
    for (int polygon = begin; polygon < end; ++polygon)
      first[polygon + 1] = std::max(mesh.getPolygonSize(polygon) - 2, 0);
  });
  parallelPartialSum(first);
  result.triangles.resize(first.back());
  parallelForBlocks(count, kGrain, [&](int begin, int end) {
    for (int polygon = begin; polygon < end; ++polygon) {
      Mesh::CPolyTriangulator triangulator(mesh.getPolygonVertices(polygon));
      int at = first[polygon];
      for (Triangle triangle; triangulator.nextTriangle(triangle);)
        result.triangles[at++] = triangle;
    }
  });
  return result;
}

bool resultIsClosed(const Combination& combination) {
  if (combination.meshes.empty() || !combination.closed) return false;
  return std::ranges::none_of(combination.meshes.front().triangles, [](const Triangle& t) {
    return t[0] == t[1] || t[1] == t[2] || t[2] == t[0];
  });
}

std::unique_ptr<CFlatMesh> resultOf(const Combination& combination) {
  constexpr int kSmallHole = 10;
  const auto& [points, triangles] = combination.meshes.front();
  auto result = std::make_unique<CFlatMesh>(points, triangles);
  if (combination.surfacesCross && !combination.closed) closeHoles(*result, kSmallHole);
  return result;
}

}  // namespace csg
