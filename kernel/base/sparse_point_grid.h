#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "kernel/base/vertex.h"

/// A point with the number that the caller knows it by.
struct GridPoint {
  Point3d position;
  int id = 0;
};

/// The points of one cell, in the order of insertion; never none.
struct C3DHashCell {
  std::vector<GridPoint> points;

  Point3d centroid() const;
  /// The point nearest to the centroid, the first of equals.
  const GridPoint& representative() const;
};

/// Points in cubic cells around an origin, of which only the occupied ones take memory.
/// Queries are safe from several threads.
class CSparsePointGrid {
 public:
  /// A cell size below 1e-8 counts as that.
  CSparsePointGrid(const Point3d& origin, double cellSize);

  /// Tunes `size` until the points, which should spread over a surface, occupy about `target`
  /// cells of a grid whose origin is the first of them. Returns the last count; `size` has been
  /// corrected once more after it.
  static int chooseCellSize(std::span<const Point3f> points, int target, double& size,
                            double tolerance);

  void insert(const Point3d& position, int id);
  void clear() { m_cells.clear(); }

  int countCells() const { return static_cast<int>(m_cells.size()); }
  /// By ascending x, then y, then z.
  std::vector<const C3DHashCell*> cells() const;

  /// The points closer than `radius`, cell by cell in the order of `cells`.
  std::vector<GridPoint> query(const Point3d& position, double radius) const;
  /// The nearest of them, the first of equals.
  std::optional<GridPoint> nearest(const Point3d& position, double radius) const;

 private:
  using Key = std::array<std::int64_t, 3>;
  struct KeyHash {
    std::size_t operator()(const Key& key) const noexcept;
  };

  Key keyOf(const Point3d& position) const;
  std::vector<const C3DHashCell*> cellsBetween(const Key& low, const Key& high) const;

  Point3d m_origin;
  double m_inverseCellSize;
  std::unordered_map<Key, C3DHashCell, KeyHash> m_cells;
};
