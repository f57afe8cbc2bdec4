#include "kernel/mesh/tools/vertices_apart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "kernel/base/transformation.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/tools/transform_mesh.h"

namespace {

// The most grid steps that a vertex is drawn in; past them it stays where it was.
constexpr int kMostSteps = 8;

using Place = std::array<float, 3>;

Place placeOf(const Point3f& point) { return {point[0], point[1], point[2]}; }

// The widest step of the float grid at the point.
double gridStep(const Point3f& point) {
  double step = 0;
  for (int i = 0; i < 3; ++i) {
    step =
        std::max(step, double(std::nextafter(std::abs(point[i]), INFINITY)) - std::abs(point[i]));
  }
  return step;
}

}  // namespace

int transformMeshKeepingVerticesApart(CFlatMesh& mesh, const C3DTransformation& transformation) {
  mesh.buildDerivedData();
  std::map<Place, std::vector<int>> at;
  for (int vertex = 0; vertex < mesh.getNumberOfVertices(); ++vertex) {
    at[placeOf(transformation.transformVertex(mesh.getVertex(vertex)))].push_back(vertex);
  }
  std::set<Place> taken;
  for (const auto& [place, vertices] : at) taken.insert(place);
  int drawn = 0;
  for (const auto& [place, vertices] : at) {
    for (std::size_t k = 1; k < vertices.size(); ++k) {
      const int vertex = vertices[k];
      const Point3d from(mesh.getVertex(vertex));
      const Vec3d inward = -Vec3d(mesh.getVertexNormal(vertex)).normalized();
      const double step = gridStep(transformation.transformVertex(mesh.getVertex(vertex)));
      for (int steps = 1; steps <= kMostSteps; ++steps) {
        const Point3f moved(from + steps * step * inward);
        const Place rounded = placeOf(transformation.transformVertex(moved));
        if (taken.contains(rounded)) continue;
        taken.insert(rounded);
        mesh.setVertex(vertex, moved);
        ++drawn;
        break;
      }
    }
  }
  transformMesh(mesh, transformation);
  return drawn;
}
