/*
 * Follows directed edges from end to start until a chain returns to its first vertex. The edges
 * are sorted by start vertex, so the candidates to go on are found by binary search.
 */
#include "kernel/mesh/topology/edge_chains.h"

#include "kernel/mesh/base_mesh.h"

using Mesh::CPolygonEdge;

MK::List<Mesh::EdgeList> chainBoundaryEdges(Mesh::EdgeList edges, const Mesh::CBaseMesh& mesh) {
  std::ranges::stable_sort(edges, {}, &CPolygonEdge::from);
  std::vector<bool> visited(edges.size());
  const auto direction = [&mesh](const CPolygonEdge& edge) {
    return (mesh.getVertex(edge.to) - mesh.getVertex(edge.from)).normalized();
  };
  const auto straightestAfter = [&](const CPolygonEdge& current) {
    int best = -1;
    float bestCosine = 0;
    for (const auto& next : std::ranges::equal_range(edges, current.to, {}, &CPolygonEdge::from)) {
      const int index = static_cast<int>(&next - edges.data());
      const float cosine = dot(direction(current), direction(next));
      // On equal cosines the earlier edge stays.
      if (visited[index] || (best >= 0 && cosine <= bestCosine)) continue;
      best = index;
      bestCosine = cosine;
    }
    return best;
  };

  MK::List<Mesh::EdgeList> loops;
  for (int first = 0; first < edges.count(); ++first) {
    if (visited[first]) continue;
    Mesh::EdgeList chain;
    for (int edge = first; edge >= 0; edge = straightestAfter(edges[edge])) {
      // Stays set if the chain runs out, so the edges of a dropped chain are not tried again.
      visited[edge] = true;
      chain.push_back(edges[edge]);
      // Only the first vertex closes the loop; the chain may pass through another vertex twice.
      if (edges[edge].to != edges[first].from) continue;
      loops.push_back(std::move(chain));
      break;
    }
  }
  return loops;
}
