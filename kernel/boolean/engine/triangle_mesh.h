#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "kernel/base/parallel.h"
#include "kernel/base/unset_vector.h"
#include "kernel/base/vertex.h"

namespace csg {

/// The grain of loops whose items take a few nanoseconds each, such as a copy or a mark. Such a
/// loop cut finer than an eighth of it (where `itemsPerBlock` stops) costs the cores that wait for
/// its blocks more than they save: on 25,000 triangles it takes longer on six cores than on its
/// caller alone.
inline constexpr int kCheapGrain = 1 << 17;

using Triangle = std::array<int, 3>;
using Edge = std::pair<int, int>;

/// Its arrays leave new items unset: the loops that fill them touch them first, on their cores.
struct TriangleMesh {
  UnsetVector<Point3f> points;
  UnsetVector<Triangle> triangles;

  /// The normal at twice the triangle's area.
  Vec3d areaNormal(const Triangle& triangle) const {
    const Point3d first(points[triangle[0]]);
    return cross(Point3d(points[triangle[1]]) - first, Point3d(points[triangle[2]]) - first);
  }

  std::array<Point3f, 3> cornersOf(int triangle) const {
    const auto& [p, q, r] = triangles[triangle];
    return {points[p], points[q], points[r]};
  }

  double edgeLength(int from, int to) const {
    return distanceBetween(Point3d(points[from]), Point3d(points[to]));
  }
};

inline Edge undirected(int first, int second) { return std::minmax(first, second); }

inline bool repeatsCorner(const Triangle& triangle) {
  return triangle[0] == triangle[1] || triangle[1] == triangle[2] || triangle[2] == triangle[0];
}

/// The triangles at every edge.
class EdgeTable {
 public:
  /// One triangle's use of an edge, which runs between a lower and a higher point index.
  struct Use {
    int high;
    int triangle : 31;
    unsigned rising : 1;
  };

  /// With `among`, only the edges between points that are marked there. Built on all cores;
  /// `beside`, work that the table does not depend on, runs on one of them while the others look
  /// for the edges among the points, and before the table otherwise.
  explicit EdgeTable(const TriangleMesh& mesh, const std::vector<char>* among = nullptr)
      : EdgeTable(mesh.points.size(), mesh.triangles, among) {}
  EdgeTable(std::size_t pointCount, std::span<const Triangle> triangles,
            const std::vector<char>* among = nullptr, const std::function<void()>& beside = {});
  /// Calls `settled(*this, begin, end)` while it is built, on all cores, for ranges of points
  /// that together hold each point once, each as soon as the edges from its points are in place.
  using Settled = std::function<void(const EdgeTable& table, int begin, int end)>;
  EdgeTable(const TriangleMesh& mesh, const Settled& settled);

  /// Calls `visit(edge, uses)` for every edge, in ascending order.
  template <class Visit>
  void forEachEdge(Visit visit) const {
    forEachEdgeFrom(0, m_pointCount, visit);
  }

  /// The same for the edges whose lower point lies in [begin, end).
  template <class Visit>
  void forEachEdgeFrom(int begin, int end, Visit visit) const {
    if (m_sparse) {
      const auto first = std::ranges::lower_bound(m_lows, begin);
      const auto last = std::lower_bound(first, m_lows.end(), end);
      for (auto low = first; low != last; ++low)
        visitEdgesOf(*low, static_cast<int>(low - m_lows.begin()), visit);
      return;
    }
    // The same walk written out: the census's loop is the hottest, and stays whole.
    for (int low = begin; low < end; ++low) {
      for (int first = m_starts[low], last = first; first < m_starts[low + 1]; first = last) {
        while (last < m_starts[low + 1] && m_uses[last].high == m_uses[first].high) ++last;
        visit(Edge{low, m_uses[first].high}, std::span(m_uses).subspan(first, last - first));
      }
    }
  }

 private:
  // The edges from `low`, whose uses are those of `m_starts[entry]`.
  template <class Visit>
  void visitEdgesOf(int low, int entry, Visit& visit) const {
    for (int first = m_starts[entry], last = first; first < m_starts[entry + 1]; first = last) {
      while (last < m_starts[entry + 1] && m_uses[last].high == m_uses[first].high) ++last;
      visit(Edge{low, m_uses[first].high}, std::span(m_uses).subspan(first, last - first));
    }
  }

  void listAmong(std::span<const Triangle> triangles, const std::vector<char>& among,
                 const std::function<void()>& beside);
  /// Sorts the uses of the entries in [begin, end) by their higher points.
  void sortUses(int begin, int end);

  int m_pointCount;
  /// With few edges, only the points that have some are listed, and `m_starts` is by their entries.
  bool m_sparse = false;
  std::vector<int> m_lows;
  UnsetVector<int> m_starts;
  UnsetVector<Use> m_uses;
};

struct EdgeCensus {
  /// The directed edges that no opposite one cancels. Empty for a closed mesh.
  std::vector<Edge> rim;
  /// No edge has more than two triangles.
  bool manifold = true;
  /// Some triangles have the same three corners.
  bool hasDuplicates = false;
};

EdgeCensus countEdges(const TriangleMesh& mesh);

/// For each of `candidates` (ascending) that lies within `tolerance` of an earlier one, the pair
/// (candidate, earliest such one), ascending.
std::vector<Edge> findCoincidentPoints(std::span<const Point3f> points,
                                       std::span<const int> candidates, double tolerance);

/// Open edges that lie closer than this are the two sides of a seam.
inline constexpr double kSeamWidth = 2e-5;

/// For every point, the one that stands for it once the coincident `candidates` are welded.
std::vector<int> weldPoints(std::span<const Point3f> points, std::span<const int> candidates,
                            double tolerance);

/// Whether each of `count` points is a corner of one of the triangles, found on all cores.
std::vector<char> usedPoints(std::size_t count, std::span<const Triangle> triangles);

/// Marks a triangle's corners in `used`, as `usedPoints` does; for loops that already read it.
inline void markCorners(std::vector<char>& used, const Triangle& triangle) {
  char* const marks = used.data();  // A char could alias the vector's own pointer.
  for (const int corner : triangle)
    std::atomic_ref(marks[corner]).store(1, std::memory_order_relaxed);
}

/// Makes the points marked in `used` the mesh's points, taken from `pointOf(index)` in their
/// order, and returns each marked point's new index, by its old one; the corners are left to the
/// caller. On all cores.
template <class PointOf>
UnsetVector<int> takeMarkedPoints(TriangleMesh& mesh, const std::vector<char>& used,
                                  PointOf pointOf) {
  const int count = static_cast<int>(used.size());
  const int grain = itemsPerBlock(count, kCheapGrain);  // The blocks' points are joined in order.
  const std::vector<int> before =
      offsetsOfBlocks(count, grain, [&](int point) { return used[point]; });
  UnsetVector<int> renumbered(count);  // Read only where used.
  UnsetVector<Point3f> points(before.back());
  parallelForBlocks(count, grain, [&](int begin, int end) {
    int next = before[begin / grain];
    for (int point = begin; point < end; ++point) {
      if (!used[point]) continue;
      points[next] = pointOf(point);
      renumbered[point] = next++;
    }
  });
  mesh.points = std::move(points);
  return renumbered;
}

/// Makes the points marked in `used` the mesh's points, taken from `pointOf(index)` in their
/// order, and numbers the corners anew. On all cores.
template <class PointOf>
void keepMarkedPoints(TriangleMesh& mesh, const std::vector<char>& used, PointOf pointOf) {
  const UnsetVector<int> renumbered = takeMarkedPoints(mesh, used, pointOf);
  const auto renumber = [&](int index) {
    for (int& corner : mesh.triangles[index]) corner = renumbered[corner];
  };
  parallelFor(static_cast<int>(mesh.triangles.size()), renumber, kCheapGrain);
}

/// Makes the points of the mesh's triangles its points, taken from `pointOf(index)` for the
/// indices below `count` that its corners have now, in their order, and numbers the corners anew.
/// On all cores.
template <class PointOf>
void keepUsedPoints(TriangleMesh& mesh, int count, PointOf pointOf) {
  keepMarkedPoints(mesh, usedPoints(count, mesh.triangles), pointOf);
}

/// Keeps the order of the others.
void removeUnusedPoints(TriangleMesh& mesh);

/// The largest magnitude of a coordinate, and at least 1 mm.
double coordinateRange(const TriangleMesh& mesh);

/// No less than the step between floats of that magnitude.
inline double floatResolution(double range) { return range * 0x1p-23; }

}  // namespace csg
