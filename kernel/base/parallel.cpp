#include "kernel/base/parallel.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

thread_local bool insideParallelLoop = false;

int threadsFor(int blocks) {
  static const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return insideParallelLoop ? 1 : std::min(blocks, cores);
}

}  // namespace

void parallelForBlocks(int count, int grain, const std::function<void(int, int)>& body) {
  if (count <= 0) return;
  grain = std::max(grain, 1);
  const int threads = threadsFor((count - 1) / grain + 1);

  std::atomic<std::int64_t> next = 0;
  std::atomic<bool> failed = false;
  std::exception_ptr failure;
  const auto work = [&] {
    const bool wasInside = std::exchange(insideParallelLoop, insideParallelLoop || threads > 1);
    try {
      for (std::int64_t begin = 0; !failed && (begin = next.fetch_add(grain)) < count;) {
        body(static_cast<int>(begin),
             static_cast<int>(std::min<std::int64_t>(begin + grain, count)));
      }
    } catch (...) {
      if (!failed.exchange(true)) failure = std::current_exception();
    }
    insideParallelLoop = wasInside;
  };

  {
    std::vector<std::jthread> helpers;
    try {
      for (int i = 1; i < threads; ++i) helpers.emplace_back(work);
    } catch (const std::system_error&) {
      // The threads that did start take the share of those that could not.
    }
    work();
  }
  if (failure) std::rethrow_exception(failure);
}
