#pragma once

#include <array>
#include <map>
#include <optional>

#include "kernel/base/data_point.h"

/// The points of a list, which must outlive it, sorted into the cells of a grid over their box.
class CPointGrid {
 public:
  using CellIndex = std::array<int, 3>;

  /// With these numbers of cells; the last along each axis begins at the far side of the box.
  CPointGrid(CDataPointList& points, int nx, int ny, int nz);
  /// With cells no longer than `cellEdge`.
  CPointGrid(CDataPointList& points, double cellEdge);

  /// Positions outside the box belong to the cells at its border.
  CellIndex cellOf(const Vector& position) const;
  /// The cells that hold points, by ascending x, then y, then z.
  const std::map<CellIndex, CDataPointSubset>& cells() const { return m_cells; }
  int filled() const { return static_cast<int>(m_cells.size()); }

  /// The index in the list of the nearest point IN THE CELL of `position`, the first of equals;
  /// nothing when that cell is empty.
  std::optional<int> nearest(const Vector& position) const;

 private:
  void fill(CDataPointList& points);

  Box3d m_box;
  CellIndex m_counts{};
  Vec3d m_cellSize;
  std::map<CellIndex, CDataPointSubset> m_cells;
};
