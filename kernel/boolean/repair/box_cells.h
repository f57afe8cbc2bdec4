#pragma once

#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "kernel/base/box.h"

/// Items with boxes, found again by a box through grids of cells that their boxes cover: a fine
/// grid for small boxes, a coarse one for those over many fine cells, and a list for those over
/// many coarse cells. For few items among many, which a tree of all would have to be rebuilt for.
class BoxCells {
 public:
  /// An item is at most once in the cells.
  void add(const Box3f& box, int item);
  /// The items whose boxes meet the box, each once, in no particular order, but for those that
  /// the search below left out and that have not come back. On several threads at once, while
  /// none changes the cells.
  std::vector<int> meeting(const Box3f& box) const;
  /// As `meeting`, leaving out the items that `gone` tells; they leave the cells on the way, until
  /// `restore` puts them back, and searches after it go through fewer. On one thread at a time.
  std::vector<int> meeting(const Box3f& box, const std::function<bool(int item)>& gone);
  /// An item that a search left out goes back into the cells with the box it had.
  void restore(int item);

 private:
  using Cell = std::array<int, 3>;
  /// Cells of one size, each with the places in `m_boxes` of the boxes that cover it, all of them
  /// in one list of links: a cell costs no allocation of its own.
  class Grid {
   public:
    void add(const Cell& cell, int place);
    /// Calls `visit(place)` for the boxes at the cell.
    template <class Visit>
    void forEach(const Cell& cell, Visit&& visit) const {
      if (m_slots.empty()) return;
      const Slot& slot = m_slots[find(cell)];
      for (int link = slot.last; link >= 0; link = m_links[link].before) visit(m_links[link].place);
    }
    /// As `forEach`, but a place for which `visit` returns false leaves the cell.
    template <class Visit>
    void forEachKept(const Cell& cell, Visit&& visit) {
      if (m_slots.empty()) return;
      Slot& slot = m_slots[find(cell)];
      const bool taken = slot.last != kFree;
      for (int* from = &slot.last; *from >= 0;) {
        Link& link = m_links[*from];
        if (visit(link.place)) {
          from = &link.before;
        } else {
          *from = link.before;
        }
      }
      // An emptied cell keeps its slot: the cells beyond it in the probe stay found.
      if (taken && slot.last == kFree) slot.last = kEmptied;
    }

   private:
    static constexpr int kFree = -1;
    static constexpr int kEmptied = -2;
    struct Slot {
      Cell cell{};
      int last = kFree;  ///< The cell's latest link, else `kFree` or `kEmptied`.
    };
    struct Link {
      int place;
      int before;  ///< The link added to the cell before it; negative, as a slot's, at the first.
    };
    /// The cell's slot, or the free one where it would go.
    std::size_t find(const Cell& cell) const;
    void grow();

    std::vector<Slot> m_slots;  ///< A power of two of them, at most half taken.
    std::vector<Link> m_links;
    std::size_t m_taken = 0;
  };

  /// Calls `look(grid, cells)` for the grids that a search of `box` looks in, each with the cells
  /// of it that the box covers; false, having called none, where the box covers so many cells that
  /// every place is to be met.
  template <class Self, class Look>
  static bool lookIn(Self& self, const Box3f& box, Look&& look);

  std::vector<std::pair<Box3f, int>> m_boxes;
  Grid m_fine;                   ///< The small boxes.
  Grid m_coarseWide;             ///< The boxes over many fine cells.
  Grid m_coarseAll;              ///< All boxes but those over many coarse cells.
  std::vector<int> m_widest;     ///< Places in `m_boxes` of those over many coarse cells.
  std::vector<char> m_left;      ///< For each place, whether its item left the cells.
  std::vector<int> m_placeOf;    ///< For each item, its latest place, or -1.
  std::vector<unsigned> m_seen;  ///< For each place, the last search that met it.
  unsigned m_search = 0;
};
