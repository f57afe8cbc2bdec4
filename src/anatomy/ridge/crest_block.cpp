/*
 * Samples a block of grey values into one flat array, then floods through it from the crest to
 * find which bright samples connect to it. The constructor fixes the grid and reads every value
 * once; afterwards the other methods recover column, row and layer from a sample's index by
 * division and remainder. They therefore depend on the order in which the constructor's loops push
 * values.
 */
#include "anatomy/ridge/crest_block.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "anatomy/ridge/grey_values.h"

namespace {

/// Finer than the CT's own step would gain nothing on a fine CT: a wall of dentine or the gap about
/// a root is thicker.
constexpr double kFinestStep = 0.2;

}  // namespace

// Members initialise in declaration order, so `m_step` must stay declared before the counts, and
// those before `m_perLayer`. Columns and rows are odd in number, which puts the middle one on the
// crest: a reach of 1 at step 0.3 gives 2 * 3 + 1 = 7, ending at 0.9.
CrestBlock::CrestBlock(const GreyValues& grey, const Point3d& crest, const Vec3d& outward,
                       const Vec3d& across, const Extent& extent)
    : m_step(std::max(grey.step(), kFinestStep)),
      m_columns(2 * static_cast<int>(extent.across / m_step) + 1),
      m_rows(2 * static_cast<int>(extent.along / m_step) + 1),
      m_layers(static_cast<int>((extent.below + extent.above) / m_step) + 1),
      m_perLayer(m_columns * m_rows),
      m_below(extent.below) {
  // Zero when `across` is zero, so every sample of a layer then reads the same point.
  const Vec3d along = cross(outward, across);  // Unit: the two are.
  m_values.reserve(static_cast<std::size_t>(m_perLayer) * m_layers);
  for (int layer = 0; layer < m_layers; ++layer) {
    const Point3d level = crest + (layer * m_step - m_below) * outward;
    for (int row = 0; row < m_rows; ++row) {
      const Point3d line = level + offset(row, m_rows) * along;
      for (int column = 0; column < m_columns; ++column)
        m_values.push_back(grey.at(line + offset(column, m_columns) * across));
    }
  }
}

double CrestBlock::rise(int index) const { return (index / m_perLayer) * m_step - m_below; }

bool CrestBlock::within(int index) const {
  const int row = index % m_perLayer / m_columns, column = index % m_columns;
  // Measured against the outermost sample, not the extent, so that sample scores exactly 1 in the
  // middle row; a single column would divide by zero.
  const double across =
      m_columns > 1 ? offset(column, m_columns) / offset(m_columns - 1, m_columns) : 0;
  const double along = m_rows > 1 ? offset(row, m_rows) / offset(m_rows - 1, m_rows) : 0;
  return across * across + along * along <= 1 + 1e-9;
}

std::vector<bool> CrestBlock::joinedToCrest(double level, double seedRadius, double seedHeight,
                                            double longestDark) const {
  const int longest = static_cast<int>(longestDark / m_step);
  // The fewest samples below the level in a row on a way there from a seed; beyond `longest`
  // where there is none.
  std::vector<int> dark(m_values.size(), longest + 1);
  std::vector<int> pending;
  for (int index = 0; index < size(); ++index) {
    const int row = index % m_perLayer / m_columns, column = index % m_columns;
    // A seed may itself be darker than the level; it starts at 0, so its own darkness is not
    // counted in the run.
    if (!within(index) || std::abs(rise(index)) > seedHeight ||
        std::hypot(offset(row, m_rows), offset(column, m_columns)) > seedRadius)
      continue;
    dark[static_cast<std::size_t>(index)] = 0;
    pending.push_back(index);
  }
  while (!pending.empty()) {
    const int index = pending.back();
    pending.pop_back();
    const int layer = index / m_perLayer, row = index % m_perLayer / m_columns,
              column = index % m_columns;
    // Without these guards a stride would wrap into the next row or layer.
    const std::array<std::array<int, 2>, 6> steps = {{{column > 0, -1},
                                                      {column + 1 < m_columns, 1},
                                                      {row > 0, -m_columns},
                                                      {row + 1 < m_rows, m_columns},
                                                      {layer > 0, -m_perLayer},
                                                      {layer + 1 < m_layers, m_perLayer}}};
    const int here = dark[static_cast<std::size_t>(index)];
    for (const auto& [inside, stride] : steps) {
      if (!inside) continue;
      const int next = index + stride;
      if (!within(next)) continue;
      const int there = value(next) >= level ? 0 : here + 1;
      // With `longestDark` 1 and step 0.3, three dark samples are crossed and a fourth is refused.
      // A sample is queued again only when its count strictly falls, so the loop ends and the
      // visiting order does not alter the result.
      if (there > longest || there >= dark[static_cast<std::size_t>(next)]) continue;
      dark[static_cast<std::size_t>(next)] = there;
      pending.push_back(next);
    }
  }
  std::vector<bool> joined(m_values.size());
  // Dark seeds also hold 0, hence the second test.
  for (int index = 0; index < size(); ++index)
    joined[static_cast<std::size_t>(index)] =
        dark[static_cast<std::size_t>(index)] == 0 && value(index) >= level;
  return joined;
}
