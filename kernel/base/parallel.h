#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>
#include <vector>

/// Calls `body(begin, end)` for the blocks [0, grain), [grain, 2 grain) ... of [0, count), on all
/// cores, and returns when all are done. The blocks do not depend on the machine, so results that
/// are kept by block (`begin / grain`) repeat.
///
/// A single block, or a loop inside another one, runs on the calling thread. After an exception no
/// further block starts, and that of the earliest block that failed is thrown again here: the same
/// as on one core, whichever thread failed first.
void parallelForBlocks(int count, int grain, const std::function<void(int begin, int end)>& body);

/// The cores that a loop runs on: those the process may use, which `taskset` can narrow.
int parallelCores();

/// The cores that a loop started here runs on: `parallelCores()`, or one inside another loop.
int parallelCoresHere();

/// While one lives, the loops started on its thread run there alone, as inside another loop: for
/// work that must report each of its steps on the thread that runs it.
class LoopsOnThisThread {
 public:
  LoopsOnThisThread();
  ~LoopsOnThisThread();
  LoopsOnThisThread(const LoopsOnThisThread&) = delete;
  LoopsOnThisThread& operator=(const LoopsOnThisThread&) = delete;

 private:
  bool m_wasInside;
};

/// While one lives, the loops started on its thread run on at most `threads` threads, itself
/// among them (at least one), and `parallelCoresHere` and `itemsPerBlock` count that many: for
/// work of many small loops close together, where every thread that a loop takes waits awake for
/// the next one and costs its core's time whether a block then comes to it or not. The helpers
/// that such loops leave out sleep until a loop asks for more threads. The smallest of nested
/// ones holds.
class LoopThreadsAtMost {
 public:
  explicit LoopThreadsAtMost(int threads);
  ~LoopThreadsAtMost();
  LoopThreadsAtMost(const LoopThreadsAtMost&) = delete;
  LoopThreadsAtMost& operator=(const LoopThreadsAtMost&) = delete;

 private:
  int m_before;
};

/// How the threads that loops share have waited for loops, since the program began.
struct ParallelWaits {
  std::uint64_t awakeInVain = 0;  ///< Waits awake after a loop that ended asleep, as none came.
  int helpers = 0;                ///< Threads started.
  int asleep = 0;                 ///< Of them, those that sleep or go to.
  std::uint64_t leftOut = 0;      ///< Helpers come to a loop held to fewer threads, and asleep.
};
ParallelWaits parallelWaits();

/// Runs `job()` on one thread while the others take the blocks of the loop `parallelForBlocks(
/// count, grain, body)`, and returns when both are done; the job's thread then takes blocks too.
/// For work on one thread that the loop does not depend on, which would otherwise keep the other
/// cores waiting. Loops inside the job run on its thread. On one core the job runs first. An
/// exception of the job comes before those of the blocks.
void parallelForBlocksBeside(const std::function<void()>& job, int count, int grain,
                             const std::function<void(int begin, int end)>& body);

/// Wraps the body of a loop of `count` items in blocks of `grain` so that the loop's threads take
/// its blocks from the last one: for loops whose last items cost the most, such as the triangles
/// that a cut adds after the others, whose blocks would otherwise come last and keep the other
/// cores waiting. `body(begin, end)` is called for the same blocks; after an exception, that of
/// the latest block that failed is thrown.
template <class Body>
auto lastBlocksFirst(int count, int grain, Body body) {
  const int last = (count - 1) / grain;
  return [=](int begin, int) {
    const int first = (last - begin / grain) * grain;
    body(first, std::min(first + grain, count));
  };
}

/// The blocks for each core that `itemsPerBlock` cuts a loop into where its grain gives fewer.
inline constexpr int kBlocksOfACore = 8;

/// How many items of a loop of `count` a block takes: `grain`, or fewer where the loop would
/// otherwise leave cores idle. The blocks then depend on the machine: for loops whose findings do
/// not depend on where blocks end, such as those of `parallelFor` or of blocks joined in order.
int itemsPerBlock(int count, int grain);

/// Calls `body(i)` for every i in [0, count), `grain` at a time. Starting threads costs tens of
/// microseconds: the default suits cheap bodies; pass 1 for a few heavy jobs.
template <class Body>
void parallelFor(int count, Body&& body, int grain = 1024) {
  parallelForBlocks(count, itemsPerBlock(count, grain), [&body](int begin, int end) {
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

/// Counts, on all cores, the items i of each block [0, grain), [grain, 2 grain) ... of [0, count)
/// for which `counts(i)` holds, and returns for each block how many come before it, and last the
/// total: where the items of each block go when they are gathered in order.
template <class Counts>
std::vector<int> offsetsOfBlocks(int count, int grain, Counts counts) {
  std::vector<int> offsets(count / grain + 2);
  parallelForBlocks(count, grain, [&](int begin, int end) {
    int counted = 0;
    for (int i = begin; i < end; ++i) counted += counts(i) ? 1 : 0;
    offsets[begin / grain + 1] = counted;
  });
  std::partial_sum(offsets.begin(), offsets.end(), offsets.begin());
  return offsets;
}

/// Replaces each item by the sum of those up to it, on all cores: each block sums its own, and
/// then adds the sums of the blocks before it. For items whose sums do not depend on the order
/// (integers).
template <class Items>
void parallelPartialSum(Items& items) {
  constexpr int kGrain = 1 << 16;
  const int count = static_cast<int>(items.size());
  if (count <= kGrain || parallelCores() == 1) {
    std::partial_sum(items.begin(), items.end(), items.begin());
    return;
  }
  using Item = typename Items::value_type;
  std::vector<Item> before(count / kGrain + 1);
  const auto first = items.begin();
  parallelForBlocks(count, kGrain, [&](int begin, int end) {
    std::partial_sum(first + begin, first + end, first + begin);
    before[begin / kGrain] = *(first + end - 1);
  });
  std::exclusive_scan(before.begin(), before.end(), before.begin(), Item{});
  parallelForBlocks(count, kGrain, [&](int begin, int end) {
    const Item offset = before[begin / kGrain];
    if (offset == Item{}) return;
    std::for_each(first + begin, first + end, [offset](Item& item) { item += offset; });
  });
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

/// Sorts a vector on all cores: blocks of `grain` alone, then merged in pairs, each merge in as
/// many pieces as there are cores for it. Items that are equivalent under `less` may end in any
/// order, so a total order gives the same result as `std::sort`.
template <class Items, class Less = std::less<>>
void parallelSort(Items& items, Less less = {}, int grain = 1 << 15) {
  const int kGrain = std::max(grain, 2);
  const auto count = static_cast<std::int64_t>(items.size());
  const auto at = [](Items& all, std::int64_t index) { return all.begin() + index; };
  if (count <= kGrain || parallelCores() == 1) {
    std::sort(items.begin(), items.end(), less);
    return;
  }
  parallelForBlocks(static_cast<int>(count), kGrain,
                    [&](int begin, int end) { std::sort(at(items, begin), at(items, end), less); });
  Items merged(items.size());
  for (std::int64_t width = kGrain; width < count; width *= 2) {
    const std::int64_t pairs = (count + 2 * width - 1) / (2 * width);
    const std::int64_t pieces = std::max<std::int64_t>(1, 2 * parallelCores() / pairs);
    // A piece ends where `end` items of the pair are taken; ties are taken from the first half,
    // as `std::merge` takes them.
    const auto mergePiece = [&](int job) {
      const std::int64_t begin = 2 * width * (job / pieces),
                         middle = std::min(begin + width, count);
      const std::int64_t pairEnd = std::min(begin + 2 * width, count);
      const auto split = [&](std::int64_t taken) {  // How many of those come from the first half.
        std::int64_t low = std::max<std::int64_t>(0, taken - (pairEnd - middle));
        std::int64_t high = std::min(taken, middle - begin);
        while (low < high) {
          const std::int64_t first = (low + high) / 2;
          if (less(items[middle + taken - first - 1], items[begin + first])) {
            high = first;
          } else {
            low = first + 1;
          }
        }
        return low;
      };
      const std::int64_t piece = job % pieces, size = pairEnd - begin;
      const std::int64_t from = size * piece / pieces, to = size * (piece + 1) / pieces;
      const std::int64_t firstFrom = split(from), firstTo = split(to);
      std::merge(at(items, begin + firstFrom), at(items, begin + firstTo),
                 at(items, middle + from - firstFrom), at(items, middle + to - firstTo),
                 at(merged, begin + from), less);
    };
    parallelFor(static_cast<int>(pairs * pieces), mergePiece, 1);
    items.swap(merged);
  }
}
