#include "kernel/boolean/engine/triangle_mesh.h"

#include <algorithm>
#include <numeric>

#include "kernel/base/parallel.h"

namespace csg {

EdgeTable::EdgeTable(const TriangleMesh& mesh, const std::vector<char>* among)
    : m_starts(mesh.points.size() + 1) {
  const auto forEachSide = [&](auto visit) {
    for (int index = 0; index < std::ssize(mesh.triangles); ++index) {
      const auto [a, b, c] = mesh.triangles[index];
      for (const auto& [from, to] : {Edge{a, b}, Edge{b, c}, Edge{c, a}}) {
        if (among && !((*among)[from] && (*among)[to])) continue;
        visit(std::min(from, to), Use{std::max(from, to), index, from < to});
      }
    }
  };
  forEachSide([this](int low, Use) { ++m_starts[low]; });
  std::partial_sum(m_starts.begin(), m_starts.end(), m_starts.begin());
  m_uses.resize(m_starts.back());
  forEachSide([this](int low, Use use) { m_uses[--m_starts[low]] = use; });
  const auto sortUses = [this](int low) {
    std::sort(m_uses.begin() + m_starts[low], m_uses.begin() + m_starts[low + 1],
              [](Use a, Use b) { return a.high < b.high; });
  };
  parallelFor(static_cast<int>(mesh.points.size()), sortUses, 16384);
}

EdgeCensus countEdges(const TriangleMesh& mesh) {
  // Of triangles at one edge, this tells whether the third corner is the same too.
  const auto cornerSum = [&](EdgeTable::Use use) {
    const auto [a, b, c] = mesh.triangles[use.triangle];
    return std::int64_t{a} + b + c;
  };
  EdgeCensus census;
  EdgeTable(mesh).forEachEdge([&](Edge edge, std::span<const EdgeTable::Use> uses) {
    int balance = 0;
    for (std::size_t i = 0; i < uses.size(); ++i) {
      balance += uses[i].rising ? 1 : -1;
      for (std::size_t k = 0; k < i; ++k)
        census.hasDuplicates |= cornerSum(uses[k]) == cornerSum(uses[i]);
    }
    census.manifold &= uses.size() <= 2;
    if (balance == 0) return;
    if (balance < 0) std::swap(edge.first, edge.second);
    census.rim.insert(census.rim.end(), std::abs(balance), edge);
  });
  return census;
}

std::vector<Edge> findCoincidentPoints(std::span<const Point3f> points,
                                       std::span<const int> candidates, double tolerance) {
  // No designed body has a row of points across this direction.
  const Vec3d sweep = Vec3d(0.5377, 0.6180, 0.5736).normalized();
  std::vector<std::pair<double, int>> order;
  order.reserve(candidates.size());
  for (const int point : candidates) {
    if (points[point].isFinite()) order.emplace_back(dot(Point3d(points[point]), sweep), point);
  }
  std::ranges::sort(order);

  std::vector<int> earliest(points.size());
  std::iota(earliest.begin(), earliest.end(), 0);
  for (auto a = order.begin(); a != order.end(); ++a) {
    for (auto b = a + 1; b != order.end() && b->first - a->first <= tolerance; ++b) {
      const auto [low, high] = undirected(a->second, b->second);
      if (distanceBetween(Point3d(points[low]), Point3d(points[high])) <= tolerance) {
        earliest[high] = std::min(earliest[high], low);
      }
    }
  }
  std::vector<Edge> pairs;
  for (const int point : candidates) {
    if (earliest[point] != point) pairs.emplace_back(point, earliest[point]);
  }
  return pairs;
}

std::vector<int> weldPoints(std::span<const Point3f> points, std::span<const int> candidates,
                            double tolerance) {
  std::vector<int> welded(points.size());
  std::iota(welded.begin(), welded.end(), 0);
  for (const auto& [point, earlier] : findCoincidentPoints(points, candidates, tolerance)) {
    welded[point] = welded[earlier];
  }
  return welded;
}

void removeUnusedPoints(TriangleMesh& mesh) {
  std::vector<int> renumbered(mesh.points.size(), -1);
  for (const Triangle& triangle : mesh.triangles) {
    for (const int corner : triangle) renumbered[corner] = 0;
  }
  int count = 0;
  for (std::size_t point = 0; point < renumbered.size(); ++point) {
    if (renumbered[point] < 0) continue;
    mesh.points[count] = mesh.points[point];
    renumbered[point] = count++;
  }
  mesh.points.resize(count);
  for (Triangle& triangle : mesh.triangles) {
    for (int& corner : triangle) corner = renumbered[corner];
  }
}

double coordinateRange(const TriangleMesh& mesh) {
  float range = 1;
  for (const Point3f& point : mesh.points) range = std::max(range, point.maxAbsComponent());
  return range;
}

}  // namespace csg
