#pragma once

#include <vector>

#include "kernel/base/vector.h"

/// A rectangular grid of points, of which the empty ones are not known yet.
class VectorGrid {
 public:
  VectorGrid(int columns, int rows)
      : m_columns(columns), m_rows(rows), m_nodes(static_cast<std::size_t>(columns) * rows) {}

  int columns() const { return m_columns; }
  int rows() const { return m_rows; }
  Vector& operator()(int column, int row) { return m_nodes[column + m_columns * row]; }
  const Vector& operator()(int column, int row) const { return m_nodes[column + m_columns * row]; }

  /// Continues the known nodes smoothly into the empty ones: by the mean of four neighbours for
  /// `blend` 0, as a Coons patch for 1. The border should be known, for beyond it lie zeros.
  /// Afterwards every node has four entries; the last is 1 unless some weight was 0.01 off that.
  void fillHoles(double blend);

 private:
  int m_columns;
  int m_rows;
  std::vector<Vector> m_nodes;
};
