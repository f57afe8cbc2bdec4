/*
 * Parts sheets that crowd one edge, in rounds that go on until one halves nothing. A round tables
 * the edges, pairs the triangles at each crowded one by direction and smoothness, and halves pairs
 * at midpoints of their own, which no other triangle there shares.
 */
#include "kernel/boolean/engine/over_shared_edges.h"

#include <algorithm>

namespace csg {
namespace {

// The uses of one edge in pairs of opposite direction, the smoothest continuations first.
std::vector<Edge> pairTriangles(const TriangleMesh& mesh, std::span<const EdgeTable::Use> uses) {
  std::vector<std::pair<double, Edge>> choices;
  const auto normalOf = [&](int index) {
    return mesh.areaNormal(mesh.triangles[index]).normalized();
  };
  for (const EdgeTable::Use& up : uses) {
    for (const EdgeTable::Use& down : uses) {
      if (!up.rising || down.rising) continue;
      // Smaller is smoother: two triangles in one plane give -1 and a sheet folded back on itself
      // gives 1.
      const double bend = -dot(normalOf(up.triangle), normalOf(down.triangle));
      choices.push_back({bend, {int{up.triangle}, int{down.triangle}}});
    }
  }
  std::ranges::sort(choices);
  std::vector<Edge> pairs;
  for (const auto& [bend, choice] : choices) {
    const auto competes = [&](Edge pair) {
      return pair.first == choice.first || pair.second == choice.second;
    };
    if (std::ranges::none_of(pairs, competes)) pairs.push_back(choice);
  }
  return pairs;
}

void halveEdge(TriangleMesh& mesh, Edge edge, Edge triangles) {
  const int middle = static_cast<int>(mesh.points.size());
  mesh.points.push_back(interpolatePoint(0.5, mesh.points[edge.first], mesh.points[edge.second]));
  for (const int index : {triangles.first, triangles.second}) {
    // Copied before the original changes: with edge (3, 7) and middle 20, triangle (3, 7, 9)
    // becomes (3, 20, 9) and its copy (20, 7, 9), both turning as before.
    Triangle half = mesh.triangles[index];
    std::ranges::replace(half, edge.first, middle);
    std::ranges::replace(mesh.triangles[index], edge.second, middle);
    mesh.triangles.push_back(half);
  }
}

}  // namespace

// The table does not know the halves of a triangle, so its other edges wait for the next round.
void splitOverSharedEdges(TriangleMesh& mesh) {
  for (bool changed = true; std::exchange(changed, false);) {
    std::vector<bool> halved(mesh.triangles.size());
    EdgeTable(mesh).forEachEdge([&](Edge edge, std::span<const EdgeTable::Use> uses) {
      const auto isStale = [&](const EdgeTable::Use& use) { return halved[use.triangle]; };
      if (uses.size() <= 2 || std::ranges::any_of(uses, isStale)) return;
      std::vector<Edge> pairs = pairTriangles(mesh, uses);
      // If every use has a partner, the least smooth pair can keep the old edge: of four
      // triangles, only two are halved.
      if (2 * pairs.size() == uses.size()) pairs.pop_back();
      for (const Edge& pair : pairs) {
        halveEdge(mesh, edge, pair);
        halved[pair.first] = halved[pair.second] = true;
        changed = true;
      }
    });
  }
}

}  // namespace csg
