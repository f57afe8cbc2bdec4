/*
 * Builds and queries the list of all directed polygon sides. The list is sorted by smaller vertex,
 * larger vertex and polygon, so the sides of one edge stand together and the first one's sideCount
 * leads to the next edge. Searches for an edge, walks over the edges and the per-vertex tables all
 * rest on that order. The list and the tables are cached, while computePolygonEdges changes the
 * polygons themselves.
 */
#include <atomic>

#include "kernel/base/log.h"
#include "kernel/base/parallel.h"
#include "kernel/base/sorting.h"
#include "kernel/mesh/base_mesh.h"
#include "kernel/mesh/buckets.h"

namespace Mesh {
namespace {

// `sides` all have the same smaller vertex, so the sum of the ends orders them by the larger one.
void sortAndLink(std::span<CPolygonEdge> sides) {
  // With the smaller vertex 3, the far ends 7 and 9 give 10 and 12. The sum of two ints may need
  // 32 bits, hence the wider type.
  const auto farEnd = [](const CPolygonEdge& side) { return std::int64_t{side.from} + side.to; };
  // The polygon takes the low 31 bits and the sum at most 32 above them, so the key fits in 63
  // bits.
  std::ranges::sort(sides, {},
                    [&](const CPolygonEdge& side) { return farEnd(side) << 31 | side.polygon; });
  for (std::size_t first = 0, end = 0; first < sides.size(); first = end) {
    while (end < sides.size() && farEnd(sides[end]) == farEnd(sides[first])) ++end;
    for (std::size_t k = first; k < end; ++k) {
      sides[k].sideCount = static_cast<int>(end - first);
      // The first side points to the second and the others to the first: polygons 4, 6 and 9 get
      // the opposites 6, 4 and 4. A lone side keeps its initial value.
      if (end - first > 1) sides[k].opposite = sides[k == first ? k + 1 : first].polygon;
    }
  }
}

// Puts each side under its smaller vertex, so sorting within each bucket puts the whole list in
// order. The buckets do not overlap and can be sorted in parallel.
EdgeList buildEdges(const CBaseMesh& mesh) {
  Buckets<CPolygonEdge> sides(mesh.getNumberOfVertices(), [&mesh](auto put) {
    for (int polygon = 0; polygon < mesh.getNumberOfPolygons(); ++polygon) {
      mesh.forEachSide(polygon, [&](int from, int to) {
        put(std::min(from, to), {from, to, polygon});
      });
    }
  });
  parallelFor(
      sides.keyCount(), [&sides](int vertex) { sortAndLink(sides[vertex]); }, 16384);
  return std::move(sides.values);
}

// Calls `visit(index of the first side, sides)` for each edge.
template <class Visit>
void forEachEdge(const EdgeList& edges, Visit visit) {
  for (int first = 0; first < edges.count(); first += edges[first].sideCount) {
    visit(first, std::span(edges).subspan(first, edges[first].sideCount));
  }
}

// Finds edges that a later polygon runs along in the same direction as the first one. Both
// polygons are listed, and sortUnique removes the repeats.
std::vector<int> polygonsSharingADirectedSide(const EdgeList& edges) {
  std::vector<int> polygons;
  forEachEdge(edges, [&](int, auto sides) {
    for (const CPolygonEdge& side : sides.subspan(1)) {
      if (side.from != sides[0].from) continue;
      polygons.insert(polygons.end(), {sides[0].polygon, side.polygon});
    }
  });
  sortUnique(polygons);
  return polygons;
}

// Far cheaper than the edges, which most meshes that are read never need.
bool somePolygonRepeatsAllItsSides(const CBaseMesh& mesh) {
  Buckets<int> successors(mesh.getNumberOfVertices(), [&mesh](auto put) {
    for (int polygon = 0; polygon < mesh.getNumberOfPolygons(); ++polygon)
      mesh.forEachSide(polygon, put);
  });
  parallelFor(
      successors.keyCount(), [&](int vertex) { std::ranges::sort(successors[vertex]); }, 16384);
  std::atomic<bool> found = false;
  parallelForBlocks(mesh.getNumberOfPolygons(), 1 << 16, [&](int begin, int end) {
    for (int polygon = begin; polygon < end && !found; ++polygon) {
      bool repeats = true;
      mesh.forEachSide(polygon, [&](int from, int to) {
        // The polygon's own side is among the matches, so a repeat needs two.
        repeats = repeats && std::ranges::equal_range(successors[from], to).size() > 1;
      });
      // Blocks may set this at the same time, hence the atomic; the others then stop early.
      if (repeats) found = true;
    }
  });
  return found;
}

// Looks at edges with exactly two sides. In a reversed patch of several polygons joined by edges,
// each agrees with a neighbour and so is not listed.
std::vector<int> polygonsAgainstAllNeighbours(const CBaseMesh& mesh) {
  if (!somePolygonRepeatsAllItsSides(mesh)) return {};
  std::vector<int> conflicts(mesh.getNumberOfPolygons());
  std::vector<int> polygons;
  forEachEdge(mesh.polygonEdges(), [&](int, auto sides) {
    if (sides.size() != 2 || sides[0].from != sides[1].from) return;
    for (const CPolygonEdge& side : sides) {
      // Equality holds just once per polygon, at the third conflict of a triangle, so none is
      // listed twice.
      if (++conflicts[side.polygon] == mesh.getPolygonSize(side.polygon)) {
        polygons.push_back(side.polygon);
      }
    }
  });
  return polygons;
}

}  // namespace

const EdgeList& CBaseMesh::polygonEdges() const {
  return m_polygonEdges.get([this] { return buildEdges(*this); });
}

void CBaseMesh::computePolygonEdges(bool removeDuplicates) {
  if (removeDuplicates) {
    const std::vector<int> duplicates = polygonsSharingADirectedSide(polygonEdges());
    if (deletePolygons(duplicates, true)) {
      logfile::diagnostics() << "computePolygonEdges::removing " << duplicates.size()
                             << " duplicate polygons \n";
    }
  }
  // Works on the polygons left after the deletion, whose neighbours may have changed.
  flipPolygons(polygonsAgainstAllNeighbours(*this));
}

// Returns the first of the edge's sides, whichever way it runs, or -1. Callers may step on from it
// by sideCount.
int CBaseMesh::findEdgeUnordered(int a, int b) const {
  const EdgeList& edges = polygonEdges();
  const std::pair<int, int> pair = std::minmax(a, b);
  const auto found = std::ranges::lower_bound(edges, pair, {}, &CPolygonEdge::vertexPair);
  if (found == edges.end() || found->vertexPair() != pair) return -1;
  return static_cast<int>(found - edges.begin());
}

// Finds a side that runs from a to b. If the edge has only the side from b to a, the result is -1.
int CBaseMesh::findEdge(int a, int b) const {
  const int first = findEdgeUnordered(a, b);
  if (first < 0) return -1;
  const EdgeList& edges = polygonEdges();
  for (int edge = first; edge < first + edges[first].sideCount; ++edge) {
    if (edges[edge].from == a) return edge;
  }
  return -1;
}

int CBaseMesh::findPolygonWithSide(int a, int b) const {
  const int edge = findEdge(a, b);
  return edge < 0 ? -1 : polygonEdges()[edge].polygon;
}

// Gives one side per edge. With a list it is the first side whose polygon is listed, so `polygon`
// in the result is always one of those asked for.
EdgeList CBaseMesh::getUniqueEdges(const MK::List<int>* polygons) const {
  const MK::Set<int> listed(polygons ? *polygons : MK::List<int>());
  EdgeList unique;
  forEachEdge(polygonEdges(), [&](int, auto sides) {
    const auto found = std::ranges::find_if(sides, [&](const CPolygonEdge& side) {
      return !polygons || listed.contains(side.polygon);
    });
    if (found != sides.end()) unique.push_back(*found);
  });
  return unique;
}

// Returns polygons, not vertices, in ascending order.
std::span<const int> CBaseMesh::getVertexNeighbours(int vertex) const {
  const auto produce = [this](auto put) {
    std::vector<int> lastPolygon(m_vertexCoords.size(), -1);
    for (int polygon = 0; polygon < getNumberOfPolygons(); ++polygon) {
      for (const int corner : getPolygonVertices(polygon)) {
        // A polygon with the corners 5, 8, 5 is put under vertex 5 once.
        if (std::exchange(lastPolygon[corner], polygon) != polygon) put(corner, polygon);
      }
    }
  };
  return m_vertexPolygons.get([&] { return Buckets<int>(getNumberOfVertices(), produce); })[vertex];
}

// Gives each end a side that leaves it, if there is one. With 2-5 at index 10 and 5-2 at 11,
// vertex 2 gets 10 and vertex 5 gets 11; if 2-5 stands alone, both get 10.
std::span<const int> CBaseMesh::getVertexEdges(int vertex) const {
  const auto produce = [this](auto put) {
    forEachEdge(polygonEdges(), [&](int first, auto sides) {
      // A side from a vertex to itself would be listed twice there.
      if (sides[0].from == sides[0].to) return;
      const auto back = std::ranges::find(sides, sides[0].to, &CPolygonEdge::from);
      put(sides[0].from, first);
      put(sides[0].to,
          back == sides.end() ? first : first + static_cast<int>(back - sides.begin()));
    });
  };
  return m_vertexEdges.get([&] { return Buckets<int>(getNumberOfVertices(), produce); })[vertex];
}

// Edges with a single polygon pass; more than two polygons on an edge fail.
bool CBaseMesh::isManifold() const {
  const auto count = std::ranges::count_if(
      polygonEdges(), [](const CPolygonEdge& side) { return side.sideCount > 2; });
  if (count > 0 && logfile::isLogging()) {
    logfile::diagnostics() << "isManifold got " << count << " nonmanifold edges \n";
  }
  return count == 0;
}

}  // namespace Mesh
