#pragma once

#include <numeric>
#include <span>
#include <vector>

namespace Mesh {

/// Values grouped by a small integer key, in one array. A bucket keeps the order of arrival.
template <class T>
struct Buckets {
  std::vector<int> starts;
  std::vector<T> values;

  /// `produce(put)` calls `put(key, value)` for every value. It runs twice, once for counting.
  template <class Produce>
  Buckets(int keyCount, Produce produce) : starts(keyCount + 2) {
    produce([this](int key, const T&) { ++starts[key + 2]; });
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    values.resize(starts.back());
    produce([this](int key, const T& value) { values[starts[key + 1]++] = value; });
    starts.pop_back();
  }

  int keyCount() const { return static_cast<int>(starts.size()) - 1; }

  std::span<T> operator[](int key) {
    return {values.data() + starts[key], values.data() + starts[key + 1]};
  }

  /// Empty for an unknown key.
  std::span<const T> operator[](int key) const {
    if (key < 0 || key >= keyCount()) return {};
    return {values.data() + starts[key], values.data() + starts[key + 1]};
  }
};

}  // namespace Mesh
