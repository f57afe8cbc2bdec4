#include "kernel/boolean/repair/clean_mesh.h"

#include <set>

#include "kernel/boolean/engine/triangle_mesh.h"
#include "kernel/boolean/repair/close_holes.h"
#include "kernel/boolean/repair/loop_filler.h"
#include "kernel/mesh/flat_mesh.h"

namespace {

constexpr int kSmallHole = 50;
constexpr int kMostPeels = 4;
// Peeling is for shreds. On a coarse body it would take whole walls away.
constexpr double kMostPeeledShare = 0.02;

void weldSeams(CFlatMesh& mesh) {
  std::set<int> rim;
  for (const int index : mesh.boundaryEdges()) {
    rim.insert({mesh.polygonEdges()[index].from, mesh.polygonEdges()[index].to});
  }
  const std::vector<int> welded =
      csg::weldPoints(mesh.vertices(), std::vector(rim.begin(), rim.end()), csg::kSeamWidth);
  for (int polygon = 0; polygon < mesh.getNumberOfPolygons(); ++polygon) {
    for (int corner = 0; corner < mesh.getPolygonSize(polygon); ++corner) {
      const int vertex = mesh.getPolygonVertex(polygon, corner);
      if (welded[vertex] != vertex) mesh.setPolygonVertex(polygon, corner, welded[vertex]);
    }
  }
  mesh.removePolygonsWithRepeatedVertices();
}

// The polygons of the sides that a repair should leave none of, and the size of what it must leave.
struct Flaws {
  explicit Flaws(const CFlatMesh& mesh) {
    std::set<std::pair<int, int>> large;
    for (const Mesh::EdgeList& loop : findSimpleLoops(mesh)) {
      if (loop.count() < kSmallHole) continue;
      for (const Mesh::CPolygonEdge& side : loop) {
        large.insert(side.vertexPair());
        largeHoleLength += mesh.getEdgeLength(side);
      }
    }
    for (const Mesh::CPolygonEdge& side : mesh.polygonEdges()) {
      if (side.sideCount > 2) atOverSharedEdges.push_back(side.polygon);
      if (side.isBoundary() && !large.contains(side.vertexPair()))
        atOpenEdges.push_back(side.polygon);
    }
  }

  std::size_t count() const { return atOpenEdges.size() + atOverSharedEdges.size(); }

  std::vector<int> atOpenEdges;
  std::vector<int> atOverSharedEdges;
  double largeHoleLength = 0;
};

// Works on a copy, and takes it over only when it is better in every way.
void peelFlaws(CFlatMesh& mesh) {
  Flaws best(mesh);
  if (best.count() == 0) return;
  CFlatMesh trial = mesh;
  Flaws flaws = best;
  double spareArea = kMostPeeledShare * mesh.getTotalArea();
  for (int round = 0; round < kMostPeels && flaws.count() > 0; ++round) {
    // A fin goes with its open edges; only where that is not enough does the surface go with it.
    std::set<int> peeled(flaws.atOpenEdges.begin(), flaws.atOpenEdges.end());
    if (round > 1 || peeled.empty()) {
      peeled.insert(flaws.atOverSharedEdges.begin(), flaws.atOverSharedEdges.end());
    }
    for (const int polygon : peeled) spareArea -= trial.getPolygonArea(polygon);
    if (spareArea < 0) return;
    trial.deletePolygons(std::vector(peeled.begin(), peeled.end()));
    closeHoles(trial, kSmallHole);
    flaws = Flaws(trial);
    if (flaws.count() < best.count() && flaws.largeHoleLength <= best.largeHoleLength + 1e-6) {
      mesh = trial;
      best = flaws;
    }
  }
}

}  // namespace

bool cleanMesh(CFlatMesh* mesh) {
  if (!mesh) return false;
  if (mesh->countBoundaryEdges() == 0) return true;
  weldSeams(*mesh);
  closeHoles(*mesh, kSmallHole);
  peelFlaws(*mesh);
  return true;
}

bool peelBoundaryFacets(CFlatMesh* mesh, int count) {
  if (!mesh || count < 0) return false;
  for (int pass = 0; pass / 2 <= count && mesh->countBoundaryEdges() > 0; ++pass) {
    std::vector<int> polygons;
    for (const int index : mesh->boundaryEdges())
      polygons.push_back(mesh->polygonEdges()[index].polygon);
    mesh->deletePolygons(polygons, true);
  }
  mesh->changed = true;
  return true;
}
