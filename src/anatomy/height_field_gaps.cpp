/*
 * Makes a height field complete and its columns square. NaN marks a column without a height; gaps
 * close from their edges inwards, and unequal spacings are resampled to the finer one.
 */
#include "anatomy/height_field_gaps.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

void fillGaps(HeightField& field) {
  for (bool filled = true; filled;) {
    filled = false;
    // Each round reads the old heights and writes to a copy, so the scan order does not matter: a
    // row of 10, NaN, NaN, 16 becomes 10, 10, 16, 16. A round that fills nothing ends the loop, so
    // a field of NaN alone stays as it is.
    std::vector<double> next = field.heights;
    for (int j = 0; j < field.rows; ++j) {
      for (int i = 0; i < field.columns; ++i) {
        const std::size_t at = static_cast<std::size_t>(j) * field.columns + i;
        if (!std::isnan(field.heights[at])) continue;
        double sum = 0;
        int n = 0;
        for (const auto& [di, dj] :
             {std::pair(-1, 0), std::pair(1, 0), std::pair(0, -1), std::pair(0, 1)}) {
          const int a = i + di, b = j + dj;
          if (a < 0 || b < 0 || a >= field.columns || b >= field.rows) continue;
          const double height = field.heights[static_cast<std::size_t>(b) * field.columns + a];
          if (!std::isnan(height)) {
            sum += height;
            ++n;
          }
        }
        if (n > 0) {
          next[at] = sum / n;
          filled = true;
        }
      }
    }
    field.heights = std::move(next);
  }
}

HeightField onSquareColumns(HeightField field, double dx, double dy) {
  if (std::abs(dx - dy) <= 1e-6 * std::max(dx, dy)) return field;
  // With origin 0 and step 1, positions in this field are column indices, which lets x and y keep
  // different spacings. It takes over the heights, so only the origin of `field` is read
  // afterwards.
  const HeightField byIndex{0, 0, 1, field.columns, field.rows, std::move(field.heights)};
  HeightField square{field.x, field.y, std::min(dx, dy), 0, 0, {}};
  const auto count = [&](int voxels, double spacing) {
    // Covers the span between the first and last centres without passing it: 101 columns 0.3 apart
    // at a step of 0.2 give 1 + 150 = 151. The small addition keeps a quotient just under a whole
    // number from losing a column.
    return 1 + static_cast<int>(std::floor((voxels - 1) * spacing / square.step + 1e-9));
  };
  square.columns = count(byIndex.columns, dx);
  square.rows = count(byIndex.rows, dy);
  square.heights.reserve(static_cast<std::size_t>(square.columns) * square.rows);
  for (int j = 0; j < square.rows; ++j) {
    for (int i = 0; i < square.columns; ++i)
      square.heights.push_back(byIndex.at(i * square.step / dx, j * square.step / dy));
  }
  return square;
}
