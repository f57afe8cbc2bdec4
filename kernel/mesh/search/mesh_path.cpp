/*
 * Finds the shortest way along mesh edges between two vertices, or the vertices closest to two
 * points, by showing the mesh to an A* search as a graph. Lengths become whole costs in hundredths
 * of a scale length.
 */
#include <climits>

#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/search/a_star.h"

namespace {

class MeshMap : public IMap {
 public:
  MeshMap(const CFlatMesh& mesh, double scale) : m_mesh(mesh), m_scale(scale) {}

  void getSuccessors(int vertex, std::vector<int>& successors) override {
    successors.clear();
    for (const int edge : m_mesh.getVertexEdges(vertex)) {
      successors.push_back(m_mesh.polygonEdges()[edge].otherEnd(vertex));
    }
  }

  // Steps are rounded up and estimates down, so that an estimate never exceeds the way.
  int getCost(int from, int to) override { return toCost(std::ceil(units(from, to))); }
  int getHeuristic(int from, int goal) override { return toCost(units(from, goal)); }

 private:
  double units(int a, int b) const {
    return distanceBetween(m_mesh.getVertex(a), m_mesh.getVertex(b)) / m_scale;
  }
  // Casting a double beyond the int range is undefined, so larger values, and NaN, which fails the
  // comparison, become INT_MAX.
  static int toCost(double units) { return units < INT_MAX ? static_cast<int>(units) : INT_MAX; }

  const CFlatMesh& m_mesh;
  double m_scale;
};

}  // namespace

MK::List<int> CFlatMesh::getShortestPath(int from, int to, double scaleLength) const {
  if (!isVertex(from) || !isVertex(to)) return {};
  if (scaleLength < 0) scaleLength = getEdgeLengthStatistics().rms();
  // With a scale length of 2 a unit is 0.02: an edge of 1.23 costs 62 and is estimated at 61. The
  // lower bound keeps a zero scale from dividing by zero.
  MeshMap map(*this, std::max(1e-8, scaleLength / 100));
  MK::List<int> path = AStarPathfinder().findPath(map, from, to);
  std::ranges::reverse(path);
  return path;
}

MK::List<int> CFlatMesh::getShortestPathBetweenPoints(const Point3f& from, const Point3f& to,
                                                      double scaleLength) const {
  return getShortestPath(findClosestVertex(from), findClosestVertex(to), scaleLength);
}
