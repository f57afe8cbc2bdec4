#pragma once

#include <algorithm>
#include <functional>
#include <span>
#include <vector>

// Plain sorting is left to the standard library; points and tuples order lexicographically.

/// Sorts ascending and drops repeated values. Returns how many are left.
template <class T>
int sortUnique(std::vector<T>& values) {
  std::ranges::sort(values);
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return static_cast<int>(values.size());
}

/// The indices of `values` in ascending order of value. Equal values keep their order, and those
/// that are not a number come last.
std::vector<int> sortIndicesByValue(std::span<const double> values);

/// The rank of a quantile among `count` sorted values: floor(count * fraction), kept within
/// [0, count - 1].
int quantileRank(int count, double fraction);
