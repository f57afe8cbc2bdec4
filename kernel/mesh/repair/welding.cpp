#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>

#include "kernel/base/parallel.h"
#include "kernel/mesh/base_mesh.h"
#include "kernel/mesh/buckets.h"
#include "kernel/mesh/repair/point_table.h"
#include "kernel/mesh/search/spatial_hash.h"

namespace Mesh {

namespace {

using CellKey = std::array<std::int64_t, 3>;

// The cell of a grid of the given inverse size that holds the point moved by `shift` on each axis,
// as the spatial hash numbers its cells.
CellKey cellOf(const Point3f& point, double inverseSize, double shift = 0) {
  CellKey key;
  for (int k = 0; k < 3; ++k) {
    const double scaled = (point[k] + shift) * inverseSize;
    const double bounded = scaled > -1e18 ? std::min(scaled, 1e18) : -1e18;
    const auto truncated = static_cast<std::int64_t>(bounded);
    key[k] = truncated - (bounded < static_cast<double>(truncated));
  }
  return key;
}

struct CellEntry {
  CellKey key;
  int at;  ///< In the list of candidates.

  auto operator<=>(const CellEntry&) const = default;
};

// Whether each candidate has another candidate strictly closer than the tolerance. The candidates
// are sorted by their cells on the cores, and each looks in the cells that its ball reaches.
std::vector<char> findCrowdedPoints(std::span<const Point3f> points,
                                    std::span<const int> candidates, double tolerance,
                                    double cellSize) {
  const int count = static_cast<int>(candidates.size());
  const double inverseSize = 1 / std::max(cellSize, 1e-8);
  std::vector<CellEntry> cells(candidates.size());
  parallelForBlocks(count, 1 << 14, [&](int begin, int end) {
    for (int k = begin; k < end; ++k) cells[k] = {cellOf(points[candidates[k]], inverseSize), k};
  });
  parallelSort(cells);
  const double squaredRadius = tolerance * tolerance;
  std::vector<char> crowded(candidates.size());
  // A point's own cell lies round it in the sorted list; the ball rarely reaches another.
  parallelForBlocks(count, 1 << 14, [&](int begin, int end) {
    for (int i = begin; i < end; ++i) {
      const int k = cells[i].at;
      const CellKey& own = cells[i].key;
      const Point3f& point = points[candidates[k]];
      const auto near = [&](const CellEntry& entry) {
        return squaredDistance(points[candidates[entry.at]].data(), point.data(), 3) <
               squaredRadius;
      };
      bool found = false;
      for (int j = i - 1; !found && j >= 0 && cells[j].key == own; --j) found = near(cells[j]);
      for (int j = i + 1; !found && j < count && cells[j].key == own; ++j) found = near(cells[j]);
      const CellKey low = cellOf(point, inverseSize, -tolerance);
      const CellKey high = cellOf(point, inverseSize, tolerance);
      for (std::int64_t x = low[0]; x <= high[0] && !found; ++x) {
        for (std::int64_t y = low[1]; y <= high[1] && !found; ++y) {
          for (std::int64_t z = low[2]; z <= high[2] && !found; ++z) {
            const CellKey key{x, y, z};
            if (key == own) continue;
            auto at = std::ranges::lower_bound(cells, CellEntry{key, -1});
            for (; !found && at != cells.end() && at->key == key; ++at) found = near(*at);
          }
        }
      }
      crowded[k] = found;
    }
  });
  return crowded;
}

}  // namespace

// Only kept points enter the hash. A point with no other within the tolerance is kept and draws
// none to it: in a large list, the points that have a neighbour are found first, on the cores, and
// only they are welded in their order.
std::vector<int> findKeptPoints(std::span<const Point3f> points, double tolerance) {
  // Beyond this, neighbouring floats are further apart than the tolerance.
  const double fineRange = tolerance * (0x1p24 + 2);
  // Cells far wider than the tolerance let nearly every query stay within one.
  const double cellSize = std::max(2 * tolerance, std::min(256 * tolerance, 1e-3));
  const auto isFine = [fineRange](const Point3f& point) {
    return std::min({std::abs(point.x()), std::abs(point.y()), std::abs(point.z())}) <= fineRange;
  };
  const int count = static_cast<int>(points.size());
  std::vector<int> candidates;
  candidates.reserve(points.size());
  for (int index = 0; index < count; ++index) {
    if (isFine(points[index])) candidates.push_back(index);
  }
  if (candidates.size() >= std::size_t{1} << 16) {
    const std::vector<char> crowded = findCrowdedPoints(points, candidates, tolerance, cellSize);
    std::size_t left = 0;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
      if (crowded[k]) candidates[left++] = candidates[k];
    }
    candidates.resize(left);
  }

  C3DHash<IndexedPoint<float>> kept(cellSize);
  kept.reserve(static_cast<int>(candidates.size()), static_cast<int>(candidates.size()));
  std::vector<int> targets(points.size());
  std::iota(targets.begin(), targets.end(), 0);
  for (const int index : candidates) {
    int& target = targets[index];
    kept.forEachWithinRadius(points[index], tolerance, [&target](const auto& near) {
      target = std::min(target, near.index);
    });
    if (target == index) kept.add({points[index], index});
  }
  return targets;
}

namespace {

// A polygon's corners, read round from the smallest.
class Cycle {
 public:
  explicit Cycle(std::span<const int> corners)
      : m_corners(corners), m_start(std::ranges::min_element(corners) - corners.begin()) {}

  int operator[](std::size_t k) const {
    return m_corners[m_start + k < m_corners.size() ? m_start + k : m_start + k - m_corners.size()];
  }

  std::strong_ordering operator<=>(const Cycle& other) const {
    auto order = m_corners.size() <=> other.m_corners.size();
    for (std::size_t k = 0; order == 0 && k < m_corners.size(); ++k)
      order = (*this)[k] <=> other[k];
    return order;
  }

 private:
  std::span<const int> m_corners;
  std::size_t m_start;
};

}  // namespace

double CBaseMesh::weldTolerance(double tolerance) const {
  return std::max(tolerance, 0.4 * getCoordinateTolerance());
}

// The kept points lie no nearer than the tolerance to each other, where floats can lie nearer:
// within less, their weld merges none of them again.
bool CBaseMesh::mergeDuplicateVertices(double tolerance) {
  if (getNumberOfVertices() < 3) return m_vertexCoords.empty();
  const double within = weldTolerance(tolerance);
  DistinctPoints merged = numberDistinctPoints(m_vertexCoords);
  const std::vector<int> targets = findKeptPoints(merged.points, within);
  for (int& index : merged.indices) index = targets[index];
  renumberVertices(std::move(merged.points), merged.indices);
  removePolygonsWithRepeatedVertices();
  removeUnusedVertices();
  return true;
}

namespace {

// Blocks of a sort of a mesh's vertices: those of a template are sorted on all cores.
constexpr int kSortGrain = 4096;

}  // namespace

bool CBaseMesh::mergeIdenticalVertices() {
  if (getNumberOfVertices() < 3) return false;
  std::vector<int> order(m_vertexCoords.size());
  std::iota(order.begin(), order.end(), 0);
  const auto numbers =
      std::ranges::partition(order, [this](int vertex) { return !getVertex(vertex).isFinite(); });
  // On all cores, and at one place by number: which vertex of a place comes first is then the
  // same on any number of them.
  std::vector<int> sorted(numbers.begin(), numbers.end());
  parallelSort(
      sorted,
      [this](int a, int b) {
        const Point3f &p = getVertex(a), &q = getVertex(b);
        return p < q || (!(q < p) && a < b);
      },
      kSortGrain);
  std::ranges::copy(sorted, numbers.begin());

  std::vector<Point3f> points;
  std::vector<int> newIndex(order.size());
  for (const int vertex : order) {
    if (points.empty() || points.back() != getVertex(vertex)) points.push_back(getVertex(vertex));
    newIndex[vertex] = static_cast<int>(points.size()) - 1;
  }
  renumberVertices(std::move(points), newIndex);
  return true;
}

int CBaseMesh::removeUnusedVertices() {
  const MK::List<int> used = collectUsedVertices();
  const int removed = getNumberOfVertices() - used.count();
  if (removed == 0 || used.count() < 3) return 0;
  std::vector<Point3f> points;
  std::vector<int> newIndex(m_vertexCoords.size(), -1);
  for (const int vertex : used) {
    newIndex[vertex] = static_cast<int>(points.size());
    points.push_back(getVertex(vertex));
  }
  renumberVertices(std::move(points), newIndex);
  return removed;
}

int CBaseMesh::removePolygonsWithRepeatedVertices() {
  // -1 for a polygon that has collapsed.
  std::vector<int> smallestCorner(m_polygonOffsets.size(), -1);
  parallelForBlocks(getNumberOfPolygons(), 1 << 16, [&](int begin, int end) {
    for (int polygon = begin; polygon < end; ++polygon) {
      bool collapsed = getPolygonSize(polygon) == 0;
      forEachSide(polygon, [&collapsed](int from, int to) { collapsed |= from == to; });
      if (!collapsed) smallestCorner[polygon] = std::ranges::min(getPolygonVertices(polygon));
    }
  });
  std::vector<int> doomed;
  for (int polygon = 0; polygon < getNumberOfPolygons(); ++polygon) {
    if (smallestCorner[polygon] < 0) doomed.push_back(polygon);
  }

  // Equal polygons have the same smallest corner, so each is compared with a handful of others.
  Buckets<int> groups(getNumberOfVertices(), [&](auto put) {
    for (int polygon = 0; polygon < getNumberOfPolygons(); ++polygon) {
      if (smallestCorner[polygon] >= 0) put(smallestCorner[polygon], polygon);
    }
  });
  const auto compare = [this](int a, int b) {
    return Cycle(getPolygonVertices(a)) <=> Cycle(getPolygonVertices(b));
  };
  constexpr int kGrain = 1 << 14;
  std::vector<std::vector<int>> repeated((groups.keyCount() + kGrain - 1) / kGrain);
  parallelForBlocks(groups.keyCount(), kGrain, [&](int begin, int end) {
    std::vector<int>& found = repeated[begin / kGrain];
    for (int vertex = begin; vertex < end; ++vertex) {
      const std::span<int> group = groups[vertex];
      std::ranges::sort(group, [&](int a, int b) {
        const auto order = compare(a, b);
        return order == 0 ? a < b : order < 0;
      });
      for (std::size_t k = 1; k < group.size(); ++k) {
        if (compare(group[k - 1], group[k]) == 0) found.push_back(group[k]);
      }
    }
  });
  for (const std::vector<int>& found : repeated)
    doomed.insert(doomed.end(), found.begin(), found.end());
  deletePolygons(doomed);
  return static_cast<int>(doomed.size());
}

}  // namespace Mesh
