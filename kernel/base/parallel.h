#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

/// Calls `body(begin, end)` for the blocks [0, grain), [grain, 2 grain) ... of [0, count), on all
/// cores, and returns when all are done. The blocks do not depend on the machine, so results that
/// are kept by block (`begin / grain`) repeat.
///
/// A single block, or a loop inside another one, runs on the calling thread. After an exception no
/// further block starts, and the first one is thrown again here.
void parallelForBlocks(int count, int grain, const std::function<void(int begin, int end)>& body);

/// The cores that a loop runs on: those the process may use, which `taskset` can narrow.
int parallelCores();

/// Calls `body(i)` for every i in [0, count), `grain` at a time. Starting threads costs tens of
/// microseconds: the default suits cheap bodies; pass 1 for a few heavy jobs.
template <class Body>
void parallelFor(int count, Body&& body, int grain = 1024) {
  parallelForBlocks(count, grain, [&body](int begin, int end) {
    for (int i = begin; i < end; ++i) body(i);
  });
}

/// Sets every item of a contiguous container to `value` on all cores, so that fresh memory is first
/// touched there.
template <class Items>
void parallelFill(Items& items, const typename Items::value_type& value) {
  constexpr int kGrain = 1 << 16;
  const auto first = items.begin();
  parallelForBlocks(static_cast<int>(items.size()), kGrain,
                    [&](int begin, int end) { std::fill(first + begin, first + end, value); });
}

/// The findings of a loop's blocks, one after the other.
template <class T>
std::vector<T> concatenate(const std::vector<std::vector<T>>& blocks) {
  std::size_t count = 0;
  for (const auto& block : blocks) count += block.size();
  std::vector<T> all;
  all.reserve(count);
  for (const auto& block : blocks) all.insert(all.end(), block.begin(), block.end());
  return all;
}

/// Sorts on all cores: blocks alone, then merged in pairs. Items that are equivalent under `less`
/// may end in any order, so a total order gives the same result as `std::sort`.
template <class T, class Less = std::less<>>
void parallelSort(std::vector<T>& items, Less less = {}) {
  constexpr int kGrain = 1 << 15;
  const auto count = static_cast<std::int64_t>(items.size());
  const auto at = [](std::vector<T>& all, std::int64_t index) { return all.begin() + index; };
  if (count <= kGrain || parallelCores() == 1) {
    std::sort(items.begin(), items.end(), less);
    return;
  }
  parallelForBlocks(static_cast<int>(count), kGrain,
                    [&](int begin, int end) { std::sort(at(items, begin), at(items, end), less); });
  std::vector<T> merged(items.size());
  for (std::int64_t width = kGrain; width < count; width *= 2) {
    const auto mergePair = [&](int pair) {
      const std::int64_t begin = 2 * width * pair, middle = std::min(begin + width, count);
      const std::int64_t end = std::min(begin + 2 * width, count);
      std::merge(at(items, begin), at(items, middle), at(items, middle), at(items, end),
                 at(merged, begin), less);
    };
    parallelFor(static_cast<int>((count + 2 * width - 1) / (2 * width)), mergePair, 1);
    items.swap(merged);
  }
}
