/*
 * Works out orders and ranks without moving the values: indices are sorted in place of the data.
 */
#include "kernel/base/sorting.h"

#include <cmath>
#include <numeric>

std::vector<int> sortIndicesByValue(std::span<const double> values) {
  std::vector<int> indices(values.size());
  std::iota(indices.begin(), indices.end(), 0);
  std::ranges::stable_sort(indices, [values](int a, int b) {
    return values[a] < values[b] || (std::isnan(values[b]) && !std::isnan(values[a]));
  });
  return indices;
}

int quantileRank(int count, double fraction) {
  // The negated comparison also sends a fraction that is not a number to rank 0.
  if (count < 1 || !(fraction > 0)) return 0;
  return std::min(count - 1, static_cast<int>(count * std::min(fraction, 1.0)));
}
