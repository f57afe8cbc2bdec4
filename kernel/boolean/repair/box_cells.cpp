#include "kernel/boolean/repair/box_cells.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr float kFineCell = 0.25f;
constexpr float kCoarseCell = 2.0f;
constexpr long kMostCells = 64;

struct Cells {
  std::array<int, 3> low{}, high{};

  Cells(const Box3f& box, float cell) {
    for (int i = 0; i < 3; ++i) {
      low[i] = static_cast<int>(std::floor(box.min[i] / cell));
      high[i] = static_cast<int>(std::floor(box.max[i] / cell));
    }
  }
  long count() const {
    long count = 1;
    for (int i = 0; i < 3; ++i) count *= static_cast<long>(high[i]) - low[i] + 1;
    return count;
  }
  template <class Visit>
  void forEach(Visit&& visit) const {
    for (int x = low[0]; x <= high[0]; ++x) {
      for (int y = low[1]; y <= high[1]; ++y) {
        for (int z = low[2]; z <= high[2]; ++z) visit(std::array<int, 3>{x, y, z});
      }
    }
  }
};

std::size_t hashOf(const std::array<int, 3>& c) {
  const std::uint64_t mixed =
      (static_cast<std::uint64_t>(static_cast<std::uint32_t>(c[0])) * 73856093) ^
      (static_cast<std::uint64_t>(static_cast<std::uint32_t>(c[1])) * 19349663) ^
      (static_cast<std::uint64_t>(static_cast<std::uint32_t>(c[2])) * 83492791);
  return static_cast<std::size_t>((mixed * 0x9E3779B97F4A7C15ull) >> 20);
}

}  // namespace

std::size_t BoxCells::Grid::find(const Cell& cell) const {
  const std::size_t mask = m_slots.size() - 1;
  for (std::size_t at = hashOf(cell) & mask;; at = (at + 1) & mask) {
    const Slot& slot = m_slots[at];
    if (slot.last == kFree || slot.cell == cell) return at;
  }
}

void BoxCells::Grid::grow() {
  std::vector<Slot> slots = std::move(m_slots);
  m_slots.assign(std::max<std::size_t>(64, 2 * slots.size()), Slot{});
  for (const Slot& slot : slots) {
    if (slot.last != kFree) m_slots[find(slot.cell)] = slot;
  }
}

void BoxCells::Grid::add(const Cell& cell, int place) {
  if (2 * (m_taken + 1) > m_slots.size()) grow();
  Slot& slot = m_slots[find(cell)];
  if (slot.last == kFree) {
    slot.cell = cell;
    ++m_taken;
  }
  m_links.push_back({place, slot.last});
  slot.last = static_cast<int>(m_links.size()) - 1;
}

void BoxCells::add(const Box3f& box, int item) {
  const int k = static_cast<int>(m_boxes.size());
  m_boxes.emplace_back(box, item);
  m_left.push_back(0);
  if (item >= std::ssize(m_placeOf)) m_placeOf.resize(item + 1, -1);
  m_placeOf[item] = k;
  const Cells coarse(box, kCoarseCell);
  if (coarse.count() > kMostCells) {
    m_widest.push_back(k);
    return;
  }
  coarse.forEach([&](const Cell& cell) { m_coarseAll.add(cell, k); });
  const Cells fine(box, kFineCell);
  if (fine.count() > kMostCells) {
    coarse.forEach([&](const Cell& cell) { m_coarseWide.add(cell, k); });
  } else {
    fine.forEach([&](const Cell& cell) { m_fine.add(cell, k); });
  }
}

// A small box looks in the fine cells for the small boxes and in the coarse ones for the wide; a
// larger one in the coarse cells for all.
template <class Self, class Look>
bool BoxCells::lookIn(Self& self, const Box3f& box, Look&& look) {
  const Cells fine(box, kFineCell);
  const Cells coarse(box, kCoarseCell);
  if (fine.count() <= kMostCells) {
    look(self.m_fine, fine);
    look(self.m_coarseWide, coarse);
  } else if (coarse.count() <= kMostCells) {
    look(self.m_coarseAll, coarse);
  } else {
    return false;
  }
  return true;
}

// A place whose item left the cells is passed by: where its item came back, it has a place of its
// own again.
std::vector<int> BoxCells::meeting(const Box3f& box) const {
  std::vector<int> places;
  const auto visit = [&](int k) {
    if (!m_left[k]) places.push_back(k);
  };
  for (const int k : m_widest) visit(k);
  const bool inCells = lookIn(*this, box, [&](const Grid& grid, const Cells& cells) {
    cells.forEach([&](const Cell& cell) { grid.forEach(cell, visit); });
  });
  if (!inCells) {
    places.clear();
    for (int k = 0; k < std::ssize(m_boxes); ++k) visit(k);
  }
  // A box over several cells is met in each.
  std::ranges::sort(places);
  places.erase(std::ranges::unique(places).begin(), places.end());
  std::vector<int> found;
  for (const int k : places) {
    if (box.intersects(m_boxes[k].first)) found.push_back(m_boxes[k].second);
  }
  return found;
}

// The links of a place whose item left stay in the cells that no search has gone through since;
// they are dropped when one does. Restored, the item gets a new place.
std::vector<int> BoxCells::meeting(const Box3f& box, const std::function<bool(int item)>& gone) {
  std::vector<int> found;
  m_seen.resize(m_boxes.size(), 0);
  if (++m_search == 0) {
    std::ranges::fill(m_seen, 0);
    m_search = 1;
  }
  // Whether the place stays in the cell.
  const auto visit = [&](int k) {
    if (m_left[k]) return false;
    if (m_seen[k] == m_search) return true;
    m_seen[k] = m_search;
    const auto& [other, item] = m_boxes[k];
    if (gone(item)) {
      m_left[k] = 1;
      return false;
    }
    if (box.intersects(other)) found.push_back(item);
    return true;
  };
  std::erase_if(m_widest, [&](int k) { return !visit(k); });
  const bool inCells = lookIn(*this, box, [&](Grid& grid, const Cells& cells) {
    cells.forEach([&](const Cell& cell) { grid.forEachKept(cell, visit); });
  });
  if (!inCells) {
    for (int k = 0; k < std::ssize(m_boxes); ++k) {
      if (m_seen[k] != m_search) visit(k);
    }
  }
  return found;
}

void BoxCells::restore(int item) {
  if (item >= std::ssize(m_placeOf) || m_placeOf[item] < 0) return;
  const int k = m_placeOf[item];
  if (m_left[k]) add(Box3f(m_boxes[k].first), item);
}
