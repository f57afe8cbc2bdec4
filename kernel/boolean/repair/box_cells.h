#pragma once

#include <array>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kernel/base/box.h"

/// Items with boxes, found again by a box through a grid of cells that their boxes cover; those
/// over many cells lie in a list of their own. For few items among many, which a tree of all would
/// have to be rebuilt for.
class BoxCells {
 public:
  void add(const Box3f& box, int item);
  /// The items whose boxes meet the box, each once, in rising order.
  std::vector<int> meeting(const Box3f& box) const;

 private:
  using Cell = std::array<int, 3>;
  struct CellHash {
    std::size_t operator()(const Cell& c) const {
      return (static_cast<std::size_t>(c[0]) * 73856093) ^
             (static_cast<std::size_t>(c[1]) * 19349663) ^
             (static_cast<std::size_t>(c[2]) * 83492791);
    }
  };

  std::vector<std::pair<Box3f, int>> m_boxes;
  std::unordered_map<Cell, std::vector<int>, CellHash> m_cells;  ///< Places in `m_boxes`.
  std::vector<int> m_wide;  ///< Places in `m_boxes` of those over many cells.
};
