/*
 * Deletes slivers, surplus polygons at overfull edges and polygons round pinched vertices, and
 * splits larger polygons into triangles. The two helpers only collect polygon indices from the
 * current sides; the methods then delete them, so each list must be built after the deletion
 * before it.
 */
#include "kernel/mesh/flat_mesh.h"

namespace {

std::vector<int> surplusAtNonManifoldEdges(const CFlatMesh& mesh) {
  const Mesh::EdgeList& edges = mesh.polygonEdges();
  std::vector<int> surplus;
  // Sides between the same two vertices lie together, so a step of `sideCount` lands on the next
  // edge.
  for (int first = 0; first < edges.count(); first += edges[first].sideCount) {
    if (edges[first].sideCount <= 2) continue;
    std::vector<std::pair<double, int>> fan;
    for (const auto& side : std::span(edges).subspan(first, edges[first].sideCount)) {
      fan.emplace_back(std::max(0.0, mesh.getMinTriangleQuality(side.polygon)), side.polygon);
    }
    std::ranges::sort(fan);
    // The two best stay: of qualities 0.1, 0.5, 0.7 and 0.9, the first two go. On a tie the lower
    // index goes.
    for (std::size_t k = 0; k + 2 < fan.size(); ++k) surplus.push_back(fan[k].second);
  }
  return surplus;
}

std::vector<int> polygonsAtPinchedVertices(const CFlatMesh& mesh) {
  std::vector<int> boundarySides(mesh.getNumberOfVertices());
  std::vector<int> polygons;
  for (const int index : mesh.boundaryEdges()) {
    for (const int vertex : {mesh.polygonEdges()[index].from, mesh.polygonEdges()[index].to}) {
      // An ordinary border vertex has two boundary sides. Acting on exactly the third takes each
      // vertex once.
      if (++boundarySides[vertex] != 3) continue;
      std::ranges::copy(mesh.getVertexNeighbours(vertex), std::back_inserter(polygons));
    }
  }
  return polygons;
}

}  // namespace

int CFlatMesh::removeBadPolygons(double threshold, bool clearPinchedVertices) {
  if (threshold < 1) {
    MK::List<int> slivers = allPolygons();
    std::erase_if(slivers,
                  [&](int polygon) { return getMinTriangleQuality(polygon) >= threshold; });
    // The later steps run only when no sliver went.
    if (deletePolygons(slivers, true)) return slivers.count();
  }
  const bool thinned = deletePolygons(surplusAtNonManifoldEdges(*this), true);
  const bool cleared = clearPinchedVertices && deletePolygons(polygonsAtPinchedVertices(*this));
  // Counts steps that deleted something, 0 to 2, not polygons.
  return thinned + cleared;
}

bool CFlatMesh::triangulate() {
  MK::List<int> large = allPolygons();
  std::erase_if(large, [this](int polygon) { return getPolygonSize(polygon) <= 3; });
  if (large.empty()) return false;
  std::vector<int> corners;
  for (const int polygon : large) {
    corners.assign(getPolygonVertices(polygon).begin(), getPolygonVertices(polygon).end());
    Mesh::CPolyTriangulator triangulator(corners);
    for (std::array<int, 3> triangle; triangulator.nextTriangle(triangle);) addPolygon(triangle);
  }
  deletePolygons(large, true);
  // May renumber vertices and drop polygons, so indices held from before are stale.
  mergeDuplicateVertices(1e-8);
  return true;
}
