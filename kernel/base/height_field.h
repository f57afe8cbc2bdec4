#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

/// Heights over a grid of columns in the x-y plane, `step` apart, x running fastest. Between the
/// columns they are read bilinearly; beyond the grid, from the nearest column at its edge.
struct HeightField {
  double x = 0, y = 0;  ///< The first column.
  double step = 1;
  int columns = 0, rows = 0;
  std::vector<double> heights;

  /// One height everywhere.
  static HeightField flat(double height) { return {0, 0, 1, 1, 1, {height}}; }

  double at(double px, double py) const {
    const auto place = [&](double at, double from, int count, int& base) {
      const double index = std::clamp((at - from) / step, 0.0, static_cast<double>(count - 1));
      base = std::min(static_cast<int>(index), std::max(0, count - 2));
      return index - base;
    };
    int i = 0, j = 0;
    const double u = place(px, x, columns, i), v = place(py, y, rows, j);
    const auto height = [&](int a, int b) {
      return heights[static_cast<std::size_t>(std::min(j + b, rows - 1)) * columns +
                     std::min(i + a, columns - 1)];
    };
    return (1 - v) * ((1 - u) * height(0, 0) + u * height(1, 0)) +
           v * ((1 - u) * height(0, 1) + u * height(1, 1));
  }

  HeightField raised(double by) const {
    HeightField moved = *this;
    for (double& height : moved.heights) height += by;
    return moved;
  }
};
