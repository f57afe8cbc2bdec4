#pragma once

#include <array>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kernel/base/box.h"

/// Items with boxes, found again by a box through grids of cells that their boxes cover: a fine
/// grid for small boxes, a coarse one for those over many fine cells, and a list for those over
/// many coarse cells. For few items among many, which a tree of all would have to be rebuilt for.
class BoxCells {
 public:
  void add(const Box3f& box, int item);
  /// The items whose boxes meet the box, each once, in no particular order. Not on several
  /// threads at once.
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
  using Grid = std::unordered_map<Cell, std::vector<int>, CellHash>;  ///< Places in `m_boxes`.

  std::vector<std::pair<Box3f, int>> m_boxes;
  Grid m_fine;                           ///< The small boxes.
  Grid m_coarseWide;                     ///< The boxes over many fine cells.
  Grid m_coarseAll;                      ///< All boxes but those over many coarse cells.
  std::vector<int> m_widest;             ///< Places in `m_boxes` of those over many coarse cells.
  mutable std::vector<unsigned> m_seen;  ///< For each place, the last search that met it.
  mutable unsigned m_search = 0;
};
