/*
 * Orders the neighbours round a vertex and selects the region that a loop of vertices encloses.
 * findInterior floods from a start polygon with the loop as a barrier, turns the reached vertices
 * into polygons and settles for the smaller side of the loop. It gives an empty result if the
 * start is no polygon or the flood grows too large.
 */
#include <atomic>
#include <cstdio>

#include "kernel/base/log.h"
#include "kernel/base/sorting.h"
#include "kernel/mesh/flat_mesh.h"

namespace {

MK::List<int> polygonsAround(const CFlatMesh& mesh, std::span<const int> vertices) {
  MK::List<int> polygons;
  for (const int vertex : vertices) {
    std::ranges::copy(mesh.getVertexNeighbours(vertex), std::back_inserter(polygons));
  }
  // Removes the polygons shared by several vertices and gives the ascending order that
  // smallerSide's searches need.
  sortUnique(polygons);
  return polygons;
}

// The loop's vertices and all that `start` reaches without crossing it; nothing if that takes more
// steps than any inside of so short a loop could.
std::optional<std::vector<int>> floodFrom(const CFlatMesh& mesh, std::span<const int> loop,
                                          int start) {
  std::vector<bool> isReached(mesh.getNumberOfVertices());
  std::vector<int> reached(loop.begin(), loop.end());
  // Marked in advance, so the flood neither queues the loop's vertices nor goes on from them.
  for (const int vertex : loop) isReached[vertex] = true;
  const auto reach = [&](int vertex) {
    if (!isReached[vertex]) reached.push_back(vertex);
    isReached[vertex] = true;
  };
  for (const int vertex : mesh.getPolygonVertices(start)) reach(vertex);

  // A loop of 12 vertices allows 1440 steps. The check comes before each vertex, so the last one
  // may overshoot.
  const std::size_t limit = 10 * loop.size() * loop.size();
  for (std::size_t next = loop.size(), steps = 0; next < reached.size(); ++next) {
    if (steps >= limit) {
      if (logfile::isLogging()) {
        logfile::diagnostics() << "too many visitors in findInterior " << limit
                               << " on #boundaryv=" << loop.size() << '\n';
      }
      return std::nullopt;
    }
    const int vertex = reached[next];
    for (const int edge : mesh.getVertexEdges(vertex)) {
      reach(mesh.polygonEdges()[edge].otherEnd(vertex));
      ++steps;
    }
  }
  return reached;
}

// Within the piece of the mesh that the region lies on; both lists ascend.
MK::List<int> smallerSide(const CFlatMesh& mesh, MK::List<int> region, std::span<const int> loop) {
  for (const MK::List<int>& piece : mesh.computeComponents()) {
    if (region.empty() || !std::ranges::binary_search(piece, region.front())) continue;
    // In a piece of 100 polygons a region of 50 stays, while one of 51 is exchanged for the other
    // side.
    if (2 * region.size() <= piece.size()) break;
    // The region holds all polygons that touch the loop, so the difference alone would lack the
    // strip along it.
    MK::List<int> other = polygonsAround(mesh, loop);
    std::ranges::set_difference(piece, region, std::back_inserter(other));
    sortUnique(other);
    return other;
  }
  return region;
}

void dumpChart(const CFlatMesh& mesh, const MK::List<int>& polygons) {
  // Shared by all calls, so that dumps made at the same time get different numbers.
  static std::atomic<int> written = 0;
  char name[32];
  std::snprintf(name, sizeof name, "chart-%04i.stl", written++);
  mesh.writeBinaryStl(logfile::debugPath(name), &polygons);
}

}  // namespace

// Steps from each leg's next vertex to its previous one, which runs anticlockwise if the polygons
// do. An open fan has to start at its opening leg, or part of it would be missed, and yields one
// neighbour more than polygons. Only one fan is walked.
MK::List<int> CFlatMesh::getVertexRing(int vertex, MK::List<int>* polygons) const {
  std::vector<CPolygonLeg> legs;
  getVertexLegs(vertex, legs);
  MK::List<int> ring;
  if (legs.empty()) return ring;

  const auto opensTheFan = [&legs](const CPolygonLeg& leg) {
    return std::ranges::find(legs, leg.next, &CPolygonLeg::previous) == legs.end();
  };
  const auto opening = std::ranges::find_if(legs, opensTheFan);
  int neighbour = opening != legs.end() ? opening->next : legs.front().previous;
  do {
    ring.push_back(neighbour);
    const auto leg = std::ranges::find(legs, neighbour, &CPolygonLeg::next);
    // The far end of an open fan, already in the ring.
    if (leg == legs.end()) break;
    if (polygons) polygons->push_back(leg->polygon);
    neighbour = leg->previous;
    // Each leg is used once, so the walk ends even where neighbours repeat.
    legs.erase(leg);
  } while (neighbour != ring.front());
  return ring;
}

MK::List<int> CFlatMesh::findInterior(std::span<const int> loop, int start, bool returnPolygons,
                                      MK::List<Vec3f>* normals) const {
  const auto reached = isPolygon(start) ? floodFrom(*this, loop, start) : std::nullopt;
  if (!reached) return {};
  MK::List<int> polygons = smallerSide(*this, polygonsAround(*this, *reached), loop);
  if (normals) {
    // One normal per polygon, in the polygons' order, even when vertices are returned.
    for (const int polygon : polygons) normals->push_back(getPolygonNormal(polygon));
  }
  if (logfile::isLogging()) dumpChart(*this, polygons);
  return returnPolygons ? polygons : collectPolygonVertices(polygons);
}
