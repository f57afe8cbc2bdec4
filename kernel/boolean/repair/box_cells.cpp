#include "kernel/boolean/repair/box_cells.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kCell = 0.25f;
constexpr long kMostCells = 64;

std::pair<std::array<int, 3>, std::array<int, 3>> cellsOf(const Box3f& box) {
  std::array<int, 3> low{}, high{};
  for (int i = 0; i < 3; ++i) {
    low[i] = static_cast<int>(std::floor(box.min[i] / kCell));
    high[i] = static_cast<int>(std::floor(box.max[i] / kCell));
  }
  return {low, high};
}

long cellCount(const std::array<int, 3>& low, const std::array<int, 3>& high) {
  long count = 1;
  for (int i = 0; i < 3; ++i) count *= static_cast<long>(high[i]) - low[i] + 1;
  return count;
}

template <class Visit>
void forEachCell(const std::array<int, 3>& low, const std::array<int, 3>& high, Visit&& visit) {
  for (int x = low[0]; x <= high[0]; ++x) {
    for (int y = low[1]; y <= high[1]; ++y) {
      for (int z = low[2]; z <= high[2]; ++z) visit(std::array<int, 3>{x, y, z});
    }
  }
}

}  // namespace

void BoxCells::add(const Box3f& box, int item) {
  const int k = static_cast<int>(m_boxes.size());
  m_boxes.emplace_back(box, item);
  const auto [low, high] = cellsOf(box);
  if (cellCount(low, high) > kMostCells) {
    m_wide.push_back(k);
    return;
  }
  forEachCell(low, high, [&](const Cell& cell) { m_cells[cell].push_back(k); });
}

std::vector<int> BoxCells::meeting(const Box3f& box) const {
  std::vector<int> found;
  const auto visit = [&](const std::vector<int>& places) {
    for (const int k : places) {
      const auto& [other, item] = m_boxes[k];
      if (box.intersects(other)) found.push_back(item);
    }
  };
  visit(m_wide);
  const auto [low, high] = cellsOf(box);
  if (cellCount(low, high) > kMostCells) {
    for (const auto& [other, item] : m_boxes) {
      if (box.intersects(other)) found.push_back(item);
    }
  } else {
    forEachCell(low, high, [&](const Cell& cell) {
      if (const auto at = m_cells.find(cell); at != m_cells.end()) visit(at->second);
    });
  }
  std::ranges::sort(found);
  found.erase(std::ranges::unique(found).begin(), found.end());
  return found;
}
