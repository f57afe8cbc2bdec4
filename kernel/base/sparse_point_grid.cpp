/*
 * Buckets points by integer cell keys in a hash map, so that a search by radius looks only at
 * nearby cells. Both insertion and search turn a position into a key through `keyOf`; a search
 * then gathers candidate cells, filters their points by true distance, and `nearest` picks from
 * what is left. Wherever cells are listed, they come in key order rather than hash order, which
 * makes results repeatable.
 */
#include "kernel/base/sparse_point_grid.h"

#include <unordered_set>
#include <utility>

namespace {

constexpr int kMaxCounts = 13;

// Needs at least one point, as the end iterator would be dereferenced otherwise. The reference
// points into `points`.
const GridPoint& nearestOf(const std::vector<GridPoint>& points, const Point3d& position) {
  return *std::ranges::min_element(points, {}, [&position](const GridPoint& point) {
    return squaredDistance(point.position, position);
  });
}

}  // namespace

Point3d C3DHashCell::centroid() const {
  Point3d sum;
  for (const GridPoint& point : points) sum += point.position;
  return sum / points.size();
}

const GridPoint& C3DHashCell::representative() const { return nearestOf(points, centroid()); }

CSparsePointGrid::CSparsePointGrid(const Point3d& origin, double cellSize)
    : m_origin(origin), m_inverseCellSize(1 / std::max(1e-8, cellSize)) {}

std::size_t CSparsePointGrid::KeyHash::operator()(const Key& key) const noexcept {
  std::uint64_t hash = 0;
  // Multiplying after each addition makes the order count, so that (1,0,0) and (0,1,0) hash
  // differently.
  for (std::int64_t index : key) hash = (hash + index) * 0x9e3779b97f4a7c15;
  return hash;
}

CSparsePointGrid::Key CSparsePointGrid::keyOf(const Point3d& position) const {
  Key key;
  for (int i = 0; i < 3; ++i) {
    // Rounds down, not towards zero: with cells of size 1, -0.5 falls into cell -1 and 0.5 into
    // cell 0. The bounds of 1e18 keep the conversion to 64 bits defined.
    const double index = std::floor((position[i] - m_origin[i]) * m_inverseCellSize);
    // In this order of arguments a coordinate that is not a number gets a key too.
    key[i] = static_cast<std::int64_t>(std::max(-1e18, std::min(1e18, index)));
  }
  return key;
}

int CSparsePointGrid::chooseCellSize(std::span<const Point3f> points, int target, double& size,
                                     double tolerance) {
  if (points.empty()) return 0;
  std::unordered_set<Key, KeyHash> occupied;
  for (int pass = 0; pass < kMaxCounts; ++pass) {
    const CSparsePointGrid grid(Point3d(points.front()), size);
    occupied.clear();
    for (const Point3f& point : points) occupied.insert(grid.keyOf(Point3d(point)));
    const double share = static_cast<double>(occupied.size()) / std::max(target, 1);
    // On a surface the count falls with the square of the size, hence the root: 400 cells for a
    // target of 100 give a share of 4 and double the size.
    size *= std::sqrt(share);
    if (std::abs(1 - share) <= tolerance) break;
  }
  return static_cast<int>(occupied.size());
}

void CSparsePointGrid::insert(const Point3d& position, int id) {
  // A missing cell is created here and filled at once, which is why no cell is ever empty.
  m_cells[keyOf(position)].points.push_back({position, id});
}

std::vector<const C3DHashCell*> CSparsePointGrid::cells() const {
  std::vector<std::pair<Key, const C3DHashCell*>> keyed;
  for (const auto& [key, cell] : m_cells) keyed.emplace_back(key, &cell);
  // The map has no useful order of its own. The pointers survive later insertions, since rehashing
  // does not move elements, but not `clear`.
  std::ranges::sort(keyed, {}, [](const auto& entry) { return entry.first; });
  std::vector<const C3DHashCell*> ordered;
  for (const auto& entry : keyed) ordered.push_back(entry.second);
  return ordered;
}

// At least the cells of the block: all of them, when there are fewer than it has places.
std::vector<const C3DHashCell*> CSparsePointGrid::cellsBetween(const Key& low,
                                                               const Key& high) const {
  // Counted in double, because the product of three wide ranges would overflow an integer. A block
  // with more places than cells is dearer to probe than the whole map is to list.
  double places = 1;
  for (int i = 0; i < 3; ++i) places *= static_cast<double>(high[i] - low[i] + 1);
  if (places > std::max(countCells(), 64)) return cells();

  std::vector<const C3DHashCell*> block;
  // Ascends in x, y, z like `cells`, so `query` finds points in the same order on either path.
  for (auto x = low[0]; x <= high[0]; ++x) {
    for (auto y = low[1]; y <= high[1]; ++y) {
      for (auto z = low[2]; z <= high[2]; ++z) {
        const auto found = m_cells.find({x, y, z});
        if (found != m_cells.end()) block.push_back(&found->second);
      }
    }
  }
  return block;
}

std::vector<GridPoint> CSparsePointGrid::query(const Point3d& position, double radius) const {
  std::vector<GridPoint> found;
  if (!(radius > 0)) return found;
  const Vec3d reach(radius, radius, radius);
  for (const C3DHashCell* cell : cellsBetween(keyOf(position - reach), keyOf(position + reach))) {
    for (const GridPoint& point : cell->points) {
      if (squaredDistance(point.position, position) < radius * radius) found.push_back(point);
    }
  }
  return found;
}

std::optional<GridPoint> CSparsePointGrid::nearest(const Point3d& position, double radius) const {
  const std::vector<GridPoint> found = query(position, radius);
  return found.empty() ? std::nullopt : std::optional(nearestOf(found, position));
}
