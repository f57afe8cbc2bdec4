#include "kernel/boolean/repair/crossing_nudge.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/geometry/triangle.h"

namespace {

// Corners of crossing facets nearer than this are one that rounding parted.
constexpr double kWeld = 1e-5;

int faultCount(const Mesh::SolidFaults& faults) {
  return faults.openEdges + faults.overfullEdges + faults.misorientedEdges +
         faults.pinchedVertices + faults.degenerateFacets + faults.intersectingPairs;
}

// Whether `after` has fewer faults than `before`, and of no kind more.
bool fewerFaults(const Mesh::SolidFaults& after, const Mesh::SolidFaults& before) {
  return after.openEdges == 0 && after.parts <= before.parts &&
         after.overfullEdges <= before.overfullEdges &&
         after.misorientedEdges <= before.misorientedEdges &&
         after.pinchedVertices <= before.pinchedVertices &&
         after.degenerateFacets <= before.degenerateFacets &&
         after.intersectingPairs <= before.intersectingPairs &&
         faultCount(after) < faultCount(before);
}

// The step past a plane that floats where the point lies can take: a few of their spacings.
double hairAt(const Point3d& at) {
  float farthest = 0;
  for (int k = 0; k < 3; ++k) farthest = std::max(farthest, std::abs(float(at[k])));
  return 4.0 * double(std::nextafter(farthest, 2 * farthest + 1) - farthest) + 1e-7;
}

struct Move {
  int vertex;
  Point3f to;
};

// The moves that take a corner of one triangle of the pair, not shared with the other, to the
// other side of the other's plane, the shortest first.
std::vector<Move> movesOf(const CFlatMesh& mesh, const std::array<int, 2>& pair, double most) {
  std::vector<std::pair<double, Move>> moves;
  for (int side = 0; side < 2; ++side) {
    const auto corners = mesh.getPolygonVertices(pair[side]);
    const auto other = mesh.getPolygonVertices(pair[1 - side]);
    if (corners.size() != 3 || other.size() != 3) continue;
    const Point3d p(mesh.getVertex(other[0])), q(mesh.getVertex(other[1])),
        r(mesh.getVertex(other[2]));
    const Vec3d normal = triangleNormal(p, q, r);
    if (normal.length() <= 0) continue;
    const Vec3d unit = normal / normal.length();
    for (const int corner : corners) {
      if (std::ranges::find(other, corner) != other.end()) continue;
      const Point3d at(mesh.getVertex(corner));
      const double height = dot(at - p, unit);
      const double step = std::abs(height) + hairAt(at);
      if (step > most) continue;
      moves.push_back({step, {corner, Point3f(at - (height >= 0 ? step : -step) * unit)}});
    }
  }
  std::ranges::sort(moves, {}, [](const auto& move) { return move.first; });
  std::vector<Move> sorted;
  for (const auto& [step, move] : moves) sorted.push_back(move);
  return sorted;
}

// Moves a corner of the pair past the other's plane where that leaves fewer faults and `keeps`
// accepts it; `lay` holds where each corner lay before any move.
bool nudgeOne(CFlatMesh& mesh, Mesh::SolidFaults& faults, const std::array<int, 2>& pair,
              double most, const MendCheck& keeps, std::map<int, Point3d>& lay) {
  for (const Move& move : movesOf(mesh, pair, most)) {
    const Point3f was = mesh.getVertex(move.vertex);
    const Point3d first = lay.try_emplace(move.vertex, Point3d(was)).first->second;
    if ((Point3d(move.to) - first).length() > most) continue;
    const auto around = mesh.getVertexNeighbours(move.vertex);
    const std::vector<int> changed(around.begin(), around.end());
    mesh.setVertex(move.vertex, move.to);
    const Mesh::SolidFaults after = Mesh::findSolidFaultsAfter(mesh, faults, changed);
    if (fewerFaults(after, faults) && (!keeps || keeps(mesh, changed))) {
      faults = after;
      return true;
    }
    mesh.setVertex(move.vertex, was);
  }
  return false;
}

}  // namespace

bool dropFacetTwins(CFlatMesh& mesh, Mesh::SolidFaults& faults) {
  // The corners of the crossing facets, each taken to the first of them within a weld of it.
  std::vector<int> corners;
  for (const auto& pair : faults.crossings) {
    for (const int polygon : pair) {
      for (const int corner : mesh.getPolygonVertices(polygon)) corners.push_back(corner);
    }
  }
  std::ranges::sort(corners);
  corners.erase(std::ranges::unique(corners).begin(), corners.end());
  std::map<int, int> welded;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const double apart =
          (Point3d(mesh.getVertex(corners[i])) - Point3d(mesh.getVertex(corners[j]))).length();
      if (apart < kWeld && !welded.contains(corners[j])) {
        welded[corners[i]] = corners[j];
        break;
      }
    }
  }
  mesh.buildDerivedData();
  std::vector<int> touched;
  for (const int corner : corners) {
    for (const int polygon : mesh.getVertexNeighbours(corner)) touched.push_back(polygon);
  }
  std::ranges::sort(touched);
  touched.erase(std::ranges::unique(touched).begin(), touched.end());
  // The polygons that the weld leaves without area, and the pairs that it leaves on one set of
  // corners.
  std::map<std::vector<int>, std::vector<int>> byCorners;
  std::vector<int> doomed;
  for (const int polygon : touched) {
    std::vector<int> key;
    for (const int corner : mesh.getPolygonVertices(polygon)) {
      const auto found = welded.find(corner);
      key.push_back(found == welded.end() ? corner : found->second);
    }
    std::ranges::sort(key);
    if (std::ranges::adjacent_find(key) != key.end()) {
      doomed.push_back(polygon);
    } else {
      byCorners[std::move(key)].push_back(polygon);
    }
  }
  bool twins = false;
  for (const auto& [key, polygons] : byCorners) {
    if (polygons.size() != 2) continue;
    doomed.insert(doomed.end(), polygons.begin(), polygons.end());
    twins = true;
  }
  if (!twins) return false;
  CFlatMesh attempt(mesh);
  for (const int polygon : touched) {
    const auto polygonCorners = attempt.getPolygonVertices(polygon);
    for (std::size_t k = 0; k < polygonCorners.size(); ++k) {
      const auto found = welded.find(polygonCorners[k]);
      if (found != welded.end()) {
        attempt.setPolygonVertex(polygon, static_cast<int>(k), found->second);
      }
    }
  }
  attempt.deletePolygons(doomed);
  attempt.removeUnusedVertices();
  const Mesh::SolidFaults after = Mesh::findSolidFaults(attempt);
  if (!fewerFaults(after, faults)) return false;
  mesh = std::move(attempt);
  mesh.buildDerivedData();
  faults = after;
  return true;
}

int nudgeCrossings(CFlatMesh& mesh, Mesh::SolidFaults& faults, double most,
                   const MendCheck& keeps) {
  if (faults.crossings.empty() || faults.openEdges > 0) return 0;
  mesh.buildDerivedData();
  int moved = 0;
  // A corner moved for one pair may move again for another, no farther in all from where it lay.
  std::map<int, Point3d> lay;
  // A move that parts one pair may leave a corner of another where a move parts it too, or make
  // a pair of its own: the pairs left are taken again while a round parts any. At a knife edge
  // that the upper cast's template kept in a slit, 3 of 21 pairs stayed after one round, and the
  // cut beyond them moved its fitting side 17 µm.
  for (int before = -1; moved > before && !faults.crossings.empty();) {
    before = moved;
    // A move keeps every polygon where it is, and so the pairs' indices.
    const std::vector<std::array<int, 2>> crossings = faults.crossings;
    for (const std::array<int, 2>& pair : crossings) {
      if (std::ranges::find(faults.crossings, pair) == faults.crossings.end()) continue;
      if (nudgeOne(mesh, faults, pair, most, keeps, lay)) ++moved;
    }
  }
  return moved;
}
