#include "kernel/boolean/engine/triangle_mesh.h"

#include <algorithm>
#include <numeric>

#include "kernel/base/parallel.h"

namespace csg {

// The sides of each block of triangles are sorted into bands of their lower points on all cores.
// Each band then takes those of the blocks in turn, so that the uses of an edge stand in the order
// of the triangles, however many cores there are.
EdgeTable::EdgeTable(const TriangleMesh& mesh, const std::vector<char>* among)
    : m_starts(mesh.points.size() + 1) {
  constexpr int kBlock = 65536;
  const int triangleCount = static_cast<int>(mesh.triangles.size());
  const int bands = std::clamp(static_cast<int>(mesh.points.size() / kBlock), 1, parallelCores());
  const int bandWidth = static_cast<int>(mesh.points.size() / bands + 1);
  using Side = std::pair<int, Use>;
  std::vector<std::vector<std::vector<Side>>> sides(triangleCount / kBlock + 1,
                                                    std::vector<std::vector<Side>>(bands));
  const auto sortBlock = [&](int begin, int end) {
    std::vector<std::vector<Side>>& byBand = sides[begin / kBlock];
    for (int index = begin; index < end; ++index) {
      const auto [a, b, c] = mesh.triangles[index];
      for (const auto& [from, to] : {Edge{a, b}, Edge{b, c}, Edge{c, a}}) {
        if (among && !((*among)[from] && (*among)[to])) continue;
        const int low = std::min(from, to);
        byBand[low / bandWidth].push_back({low, Use{std::max(from, to), index, from < to}});
      }
    }
  };
  parallelForBlocks(triangleCount, kBlock, sortBlock);
  const auto forEachSide = [&](auto visit) {
    parallelFor(
        bands,
        [&](int band) {
          for (const auto& block : sides) {
            for (const auto& [low, use] : block[band]) visit(low, use);
          }
        },
        1);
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
  const EdgeTable table(mesh);
  constexpr int kGrain = 16384;
  std::vector<EdgeCensus> blocks(mesh.points.size() / kGrain + 1);
  const auto count = [&](int begin, int end) {
    EdgeCensus census;
    table.forEachEdgeFrom(begin, end, [&](Edge edge, std::span<const EdgeTable::Use> uses) {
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
    blocks[begin / kGrain] = std::move(census);
  };
  parallelForBlocks(static_cast<int>(mesh.points.size()), kGrain, count);
  EdgeCensus census;
  for (const EdgeCensus& block : blocks) {
    census.rim.insert(census.rim.end(), block.rim.begin(), block.rim.end());
    census.manifold &= block.manifold;
    census.hasDuplicates |= block.hasDuplicates;
  }
  return census;
}

std::vector<Edge> findCoincidentPoints(std::span<const Point3f> points,
                                       std::span<const int> candidates, double tolerance) {
  constexpr int kGrain = 16384;
  // No designed body has a row of points across this direction.
  const Vec3d sweep = Vec3d(0.5377, 0.6180, 0.5736).normalized();
  std::vector<std::vector<std::pair<double, int>>> blocks(candidates.size() / kGrain + 1);
  parallelForBlocks(static_cast<int>(candidates.size()), kGrain, [&](int begin, int end) {
    std::vector<std::pair<double, int>>& block = blocks[begin / kGrain];
    for (const int point : candidates.subspan(begin, end - begin)) {
      if (points[point].isFinite()) block.emplace_back(dot(Point3d(points[point]), sweep), point);
    }
  });
  std::vector<std::pair<double, int>> order = concatenate(blocks);
  parallelSort(order);

  std::vector<std::vector<Edge>> found(order.size() / kGrain + 1);
  parallelForBlocks(static_cast<int>(order.size()), kGrain, [&](int begin, int end) {
    for (auto a = order.begin() + begin; a != order.begin() + end; ++a) {
      for (auto b = a + 1; b != order.end() && b->first - a->first <= tolerance; ++b) {
        const Edge pair = undirected(a->second, b->second);
        if (distanceBetween(Point3d(points[pair.first]), Point3d(points[pair.second])) <= tolerance)
          found[begin / kGrain].push_back(pair);
      }
    }
  });
  std::vector<int> earliest(points.size());
  std::iota(earliest.begin(), earliest.end(), 0);
  for (const std::vector<Edge>& block : found) {
    for (const auto& [low, high] : block) earliest[high] = std::min(earliest[high], low);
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
