/*
 * Sorts point indices into a map of grid cells, so that a search looks through one cell only.
 * Counts and sizes must be set before `fill`, which places points by the same `cellOf` that
 * `nearest` uses.
 */
#include "kernel/base/point_grid.h"

CPointGrid::CPointGrid(CDataPointList& points, int nx, int ny, int nz)
    : m_box(points.boundingBox()), m_counts{std::max(nx, 1), std::max(ny, 1), std::max(nz, 1)} {
  // An extent of 10 with 6 cells gives a size of 2, so a point at the far side falls into cell 5,
  // the last.
  for (int i = 0; i < 3; ++i) m_cellSize[i] = m_box.extent()[i] / std::max(m_counts[i] - 1, 1);
  fill(points);
}

CPointGrid::CPointGrid(CDataPointList& points, double cellEdge) : m_box(points.boundingBox()) {
  for (int i = 0; i < 3; ++i) {
    const double extent = m_box.extent()[i];
    // An extent of 10 and an edge of 3 give 4 cells of 2.5. The cap keeps the cast within int.
    m_counts[i] = static_cast<int>(std::min(1e9, extent / std::max(cellEdge, 1e-8) + 1));
    m_cellSize[i] = extent / m_counts[i];
  }
  fill(points);
}

void CPointGrid::fill(CDataPointList& points) {
  // On a flat axis all points are in the first cell, where a position beside them must look too.
  for (int i = 0; i < 3; ++i) {
    if (m_box.extent()[i] < 1e-8) m_counts[i] = 1;
  }
  for (int index = 0; index < points.count(); ++index) {
    CDataPointSubset& cell = m_cells[cellOf(points[index].Point)];
    cell.list = &points;
    cell.append(index);
  }
}

CPointGrid::CellIndex CPointGrid::cellOf(const Vector& position) const {
  const Vec3d offset = position.toVertex() - m_box.min;
  CellIndex cell{};
  for (int i = 0; i < 3; ++i) {
    const double steps = offset[i] / std::max(m_cellSize[i], kLengthFloor);
    // Capped before the cast, as a far position could overflow int; negative steps leave cell 0.
    if (steps > 0) cell[i] = static_cast<int>(std::min(steps, m_counts[i] - 1.0));
  }
  return cell;
}

std::optional<int> CPointGrid::nearest(const Vector& position) const {
  const auto found = m_cells.find(cellOf(position));
  if (found == m_cells.end()) return std::nullopt;
  const CDataPointSubset& cell = found->second;
  // A stored cell holds at least one index, as `min` requires.
  return std::ranges::min(cell.indices, {}, [&](int index) {
    return squaredDistance((*cell.list)[index].Point, position);
  });
}
