#pragma once

#include <map>

#include "kernel/base/data_point.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

/// A row of numbers that stores only those that are not zero.
template <class T>
class CSparseNumericVector {
 public:
  static constexpr T defaultValue{};

  T operator[](int index) const {
    const auto cell = m_cells.find(index);
    return cell == m_cells.end() ? defaultValue : cell->second;
  }

  void set(int index, T value) {
    if (value == defaultValue) {
      m_cells.erase(index);
    } else {
      m_cells[index] = value;
    }
  }
  void add(int index, T value) { set(index, (*this)[index] + value); }

  /// Index and value, by ascending index.
  const std::map<int, T>& cells() const { return m_cells; }

 private:
  std::map<int, T> m_cells;
};

/// Σ row[k] Δx[k] = rhs, on the changes of the fit's unknowns.
struct CSparseLinearEquation {
  CSparseNumericVector<double> row;
  double rhs = 0;
};

/// The fit points that belong to one control point, or to one cell of knot spans.
using CCtrlPtInfo = CDataPointSubset;
using CSegmentInfo = CDataPointSubset;

namespace iTorv {

/// An unknown of the fit: coordinate x, y, z or w (0 to 3) of control point (i, j).
struct Unknown {
  int i;
  int j;
  int coordinate;
};

/// 4 (i + j numU) + coordinate, with i and j wrapped into the net.
inline int unknownIndex(const NurbsSurf& surface, int i, int j, int coordinate) {
  const int numU = surface.getNumCtrlPtsU();
  return 4 * (wrapIndex(i, numU) + wrapIndex(j, surface.getNumCtrlPtsV()) * numU) + coordinate;
}

inline Unknown decodeUnknownIndex(const NurbsSurf& surface, int index) {
  const int numU = surface.getNumCtrlPtsU();
  return {index / 4 % numU, index / 4 / numU, index % 4};
}

}  // namespace iTorv
