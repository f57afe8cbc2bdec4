/*
 * Fills the empty nodes of a grid of vectors by solving a linear system with one equation per
 * node. A known node's equation fixes its value, while an empty node's ties it to its up to eight
 * neighbours. The same matrix serves each coordinate in turn, starting from values interpolated
 * along rows and columns. Nodes are numbered i + columns × j throughout.
 */
#include "kernel/base/solvers/vector_grid.h"

#include <utility>

#include "kernel/base/solvers/sparse_matrix.h"

namespace {

constexpr int kWeight = 3;

bool isInside(const VectorGrid& grid, int i, int j) {
  return i >= 0 && i < grid.columns() && j >= 0 && j < grid.rows();
}

// The nearest known nodes of the row and the column, weighted by their closeness.
Vector startValue(const VectorGrid& grid, int i, int j) {
  // Known nodes must already have four components, since they are added to a sum of four.
  if (!grid(i, j).empty()) return grid(i, j);
  Vector sum(4);
  double weights = 0;
  for (const auto& [di, dj] : {std::pair(-1, 0), {1, 0}, {0, -1}, {0, 1}}) {
    for (int distance = 1; isInside(grid, i + distance * di, j + distance * dj); ++distance) {
      const Vector& node = grid(i + distance * di, j + distance * dj);
      if (node.empty()) continue;
      sum.addScaled(1.0 / distance, node);
      weights += 1.0 / distance;
      break;
    }
  }
  // With known nodes only at distances 1 and 3, the weights 1 and 1/3 become shares of 3/4 and
  // 1/4.
  return sum / weights;
}

SparseRow equationOf(const VectorGrid& grid, int i, int j, double blend) {
  SparseRow row;
  row.append(i + grid.columns() * j, 1);
  if (!grid(i, j).empty()) return row;
  for (int l = j - 1; l <= j + 1; ++l) {
    for (int k = i - 1; k <= i + 1; ++k) {
      if (!isInside(grid, k, l) || (k == i && l == j)) continue;
      // For a `blend` of 0.5 side neighbours get -0.375 and corners 0.125; with all eight present
      // the row sums to 0, so constant values satisfy it.
      row.append(k + grid.columns() * l, k != i && l != j ? blend / 4 : -(1 + blend) / 4);
    }
  }
  return row;
}

}  // namespace

void VectorGrid::fillHoles(double blend) {
  bool rational = false;
  for (Vector& node : m_nodes) {
    if (node.empty()) continue;
    const double weight = node.size() > kWeight ? node[kWeight] : 1;
    rational |= std::abs(weight - 1) > 0.01;
    node.resize(4);
    node[kWeight] = weight;
  }

  const int count = m_columns * m_rows;
  SparseMatrix system(count, count);
  std::vector<Vector> filled(count);
  for (int n = 0; n < count; ++n) {
    system[n] = equationOf(*this, n % m_columns, n / m_columns, blend);
    filled[n] = startValue(*this, n % m_columns, n / m_columns);
    // When no weight is more than 0.01 from 1, all become exactly 1, even a known 1.005, and the
    // fourth solve is skipped.
    if (!rational) filled[n][kWeight] = 1;
  }

  // The known nodes start at their values and never move, so the solver sees only the symmetric
  // part of the system that couples the empty ones.
  for (int coordinate = 0; coordinate < (rational ? 4 : 3); ++coordinate) {
    Vector known(count);
    Vector values(count);
    for (int n = 0; n < count; ++n) {
      values[n] = filled[n][coordinate];
      if (!m_nodes[n].empty()) known[n] = values[n];
    }
    solveSparseCG(system, known, values, 5 * count, 1e-16);
    for (int n = 0; n < count; ++n) filled[n][coordinate] = values[n];
  }
  // Replaced only now, because the steps above tell known nodes from empty ones by `m_nodes`.
  m_nodes = std::move(filled);
}
