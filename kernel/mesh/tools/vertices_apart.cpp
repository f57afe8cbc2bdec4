#include "kernel/mesh/tools/vertices_apart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <set>
#include <vector>

#include "kernel/base/parallel.h"
#include "kernel/base/transformation.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/tools/transform_mesh.h"

namespace {

// The most grid steps that a vertex is drawn in; past them it stays where it was.
constexpr int kMostSteps = 8;
// Blocks of the sort of a template's vertices.
constexpr int kSortGrain = 4096;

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
  // The vertices by their places, and at one place in their order: the later ones are drawn in.
  // On all cores; the order is total.
  std::vector<std::pair<Place, int>> at(mesh.getNumberOfVertices());
  parallelFor(mesh.getNumberOfVertices(), [&](int vertex) {
    at[vertex] = {placeOf(transformation.transformVertex(mesh.getVertex(vertex))), vertex};
  });
  parallelSort(at, std::less<>{}, kSortGrain);
  std::vector<Place> places;
  places.reserve(at.size());
  for (const auto& [place, vertex] : at) {
    if (places.empty() || places.back() < place) places.push_back(place);
  }
  // Those that the drawn vertices take, besides.
  std::set<Place> drawnTo;
  const auto taken = [&](const Place& place) {
    return std::ranges::binary_search(places, place) || drawnTo.contains(place);
  };
  // Those drawn in go along their normals in the mesh as it is given: the few are measured.
  std::vector<int> later;
  for (std::size_t k = 1; k < at.size(); ++k) {
    if (!(at[k - 1].first < at[k].first)) later.push_back(at[k].second);
  }
  const std::vector<Vec3f> normals = mesh.computeNormals(later);
  int drawn = 0;
  for (std::size_t k = 0; k < later.size(); ++k) {
    const int vertex = later[k];
    const Point3d from(mesh.getVertex(vertex));
    const Vec3d inward = -Vec3d(normals[k]).normalized();
    const double step = gridStep(transformation.transformVertex(mesh.getVertex(vertex)));
    for (int steps = 1; steps <= kMostSteps; ++steps) {
      const Point3f moved(from + steps * step * inward);
      const Place rounded = placeOf(transformation.transformVertex(moved));
      if (taken(rounded)) continue;
      drawnTo.insert(rounded);
      mesh.setVertex(vertex, moved);
      ++drawn;
      break;
    }
  }
  transformMesh(mesh, transformation);
  return drawn;
}
