/*
 * Groups polygons that hang together by shared vertices and can copy each group into a mesh of its
 * own. One common corner is enough to join two polygons, with no common edge needed. The grouping
 * of the whole mesh is cached, and splitIntoComponents works from it.
 */
#include "kernel/base/disjoint_sets.h"
#include "kernel/mesh/flat_mesh.h"

namespace Mesh {

// Without vertexMode the groups hold positions in `polygons`, not polygon indices.
// computeComponents uses them as indices, so allPolygons() has to list the polygons in index
// order.
MK::List<MK::List<int>> CBaseMesh::buildPolygonEdges(std::span<const int> polygons,
                                                     bool vertexMode) const {
  DisjointSets sets(getNumberOfVertices());
  for (const int polygon : polygons) {
    forEachSide(polygon, [&sets](int from, int to) { sets.unite(from, to); });
  }

  MK::List<MK::List<int>> groups;
  std::vector<int> groupOfRoot(m_vertexCoords.size(), -1);
  for (int position = 0; position < std::ssize(polygons); ++position) {
    if (getPolygonSize(polygons[position]) < 2) continue;
    // Any corner would do, as the sides have united all of them.
    int& group = groupOfRoot[sets.root(getPolygonVertex(polygons[position], 0))];
    if (group < 0) group = groups.Add({});
    if (!vertexMode) groups[group].push_back(position);
  }
  for (int vertex = 0; vertexMode && vertex < getNumberOfVertices(); ++vertex) {
    // Vertices that no listed polygon uses have a root without a group and are left out.
    if (const int group = groupOfRoot[sets.root(vertex)]; group >= 0) groups[group].Add(vertex);
  }
  return groups;
}

const MK::List<MK::List<int>>& CBaseMesh::computeComponents() const {
  return m_components.get([this] { return buildPolygonEdges(allPolygons(), false); });
}

std::vector<std::unique_ptr<CFlatMesh>> CBaseMesh::splitIntoComponents() const {
  std::vector<std::unique_ptr<CFlatMesh>> pieces;
  // A mesh in one piece gives an empty list, not a copy of itself.
  if (computeComponents().count() < 2) return pieces;
  // Needs no reset between pieces, as no vertex belongs to two of them.
  std::vector<int> newIndex(m_vertexCoords.size());
  std::vector<int> corners;
  for (const MK::List<int>& polygons : computeComponents()) {
    CFlatMesh& piece = *pieces.emplace_back(std::make_unique<CFlatMesh>());
    for (const int vertex : collectPolygonVertices(polygons)) {
      newIndex[vertex] = piece.addVertex(getVertex(vertex));
    }
    for (const int polygon : polygons) {
      corners.clear();
      for (const int vertex : getPolygonVertices(polygon)) corners.push_back(newIndex[vertex]);
      piece.addPolygon(corners);
    }
  }
  return pieces;
}

}  // namespace Mesh
