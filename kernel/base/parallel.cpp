#include "kernel/base/parallel.h"

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <stop_token>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

thread_local bool insideParallelLoop = false;

// The standard library counts every core of the machine, also those that the process is kept off.
int usableCores() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(CPU_COUNT(&set), 1);
#endif
  return std::max(static_cast<int>(std::thread::hardware_concurrency()), 1);
}

// Waking a sleeping thread takes from tens of microseconds to more than a hundred on a busy or
// virtual machine, often longer than a loop's blocks: a loop's last helpers came too late to take
// any. Threads that are done wait this long, awake, for the next loop first, and a caller that is
// done waits as long for its helpers to finish, before either sleeps.
constexpr auto kAwake = std::chrono::microseconds(200);

// Asks `done()` until it holds or the time is up. Between the questions the core goes to any other
// thread that is ready to run: a process that shares the cores, or a helper of this loop that
// another thread holds up, is not kept waiting by threads that have nothing to do.
template <class Done>
void awaitAwake(Done done) {
  const auto until = std::chrono::steady_clock::now() + kAwake;
  for (int polls = 0; !done(); ++polls) {
    if (polls % 8 == 7 && std::chrono::steady_clock::now() > until) return;
    std::this_thread::yield();
  }
}

int threadsFor(int blocks) { return insideParallelLoop ? 1 : std::min(blocks, parallelCores()); }

/// One loop: its blocks go to whichever thread asks next.
struct Loop {
  Loop(const std::function<void(int, int)>& body, int count, int grain, bool shared)
      : body(body), count(count), grain(grain), shared(shared) {}

  const std::function<void(int, int)>& body;
  int count;
  int grain;
  bool shared;  ///< Its threads run loops inside it on their own.
  std::atomic<std::int64_t> next = 0;
  std::atomic<bool> failed = false;
  std::mutex failing;
  std::exception_ptr failure;
  std::int64_t failedAt = 0;  ///< The first block of `failure`.

  // Blocks are taken in their order, and one that was taken runs to its end. So every block before
  // the earliest that fails has run, and that one's exception is the same whichever thread fails
  // first.
  void work() {
    const bool wasInside = std::exchange(insideParallelLoop, insideParallelLoop || shared);
    std::int64_t begin = 0;
    try {
      while (!failed && (begin = next.fetch_add(grain)) < count) {
        body(static_cast<int>(begin),
             static_cast<int>(std::min<std::int64_t>(begin + grain, count)));
      }
    } catch (...) {
      failed = true;
      const std::scoped_lock lock(failing);
      if (!failure || begin < failedAt) {
        failure = std::current_exception();
        failedAt = begin;
      }
    }
    insideParallelLoop = wasInside;
  }
};

/// Threads that wait for loops, so that a loop does not pay for starting threads, which costs
/// tens of microseconds each. One loop at a time in a pool; there are a few, since callers on
/// other threads run loops at the same time (a boolean prepares its two operands side by side):
/// a loop goes to the first pool that is free, and one that finds them all taken starts threads
/// of its own.
class Pool {
 public:
  static constexpr int kPools = 4;

  /// Runs the loop as `run` does in the first pool free of a loop; false when none was.
  static bool runInAny(Loop& loop, int helpers) {
    // Never destroyed: a loop may still run while the program ends, on a thread that was not
    // joined or in the destructor of another static object, and their threads would otherwise be
    // joined and their records freed under it. The threads wait until the process ends. Each
    // pool starts its threads at its first loop.
    static Pool* const pools = new Pool[kPools];
    for (int i = 0; i < kPools; ++i) {
      if (pools[i].run(loop, helpers)) return true;
    }
    return false;
  }

  /// Runs the loop on the calling thread and up to `helpers` others; false, with nothing done,
  /// while another loop has the pool.
  bool run(Loop& loop, int helpers) {
    int asleep = 0;
    {
      const std::scoped_lock lock(m_mutex);
      if (m_loop) return false;
      while (static_cast<int>(m_threads.size()) < helpers) {
        try {
          m_threads.emplace_back([this](const std::stop_token& stop) { serve(stop); });
        } catch (const std::system_error&) {
          break;  // the threads that did start take the share of those that could not
        }
      }
      m_loop = &loop;
      m_wanted = helpers;
      m_loops.fetch_add(1, std::memory_order_release);
      asleep = std::min(helpers, m_asleep);
    }
    for (int i = 0; i < asleep; ++i) m_wake.notify_one();
    loop.work();
    {
      const std::scoped_lock lock(m_mutex);
      m_wanted = 0;
    }
    awaitAwake([this] { return m_helping.load(std::memory_order_acquire) == 0; });
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return m_helping == 0; });
    m_loop = nullptr;
    return true;
  }

 private:
  Pool() = default;

  void serve(const std::stop_token& stop) {
    std::unique_lock lock(m_mutex);
    for (;;) {
      if (m_wanted == 0) {
        const std::uint64_t last = m_loops.load(std::memory_order_relaxed);
        lock.unlock();
        awaitAwake([&] { return m_loops.load(std::memory_order_acquire) != last; });
        lock.lock();
      }
      ++m_asleep;
      const bool wanted = m_wake.wait(lock, stop, [this] { return m_wanted > 0; });
      --m_asleep;
      if (!wanted) return;
      --m_wanted;
      ++m_helping;
      Loop& loop = *m_loop;
      lock.unlock();
      loop.work();
      lock.lock();
      if (--m_helping == 0) m_done.notify_all();
    }
  }

  std::mutex m_mutex;
  std::condition_variable_any m_wake;
  std::condition_variable_any m_done;
  Loop* m_loop = nullptr;
  int m_wanted = 0;                        ///< Threads that may still join the loop.
  int m_asleep = 0;                        ///< Threads that wait for a loop on `m_wake`.
  std::atomic<int> m_helping = 0;          ///< Threads inside the loop; changed under the lock.
  std::atomic<std::uint64_t> m_loops = 0;  ///< Loops begun, for the threads awake to see.
  // Last, so that the threads stop before what they wait on goes.
  std::vector<std::jthread> m_threads;
};

}  // namespace

int parallelCores() {
  static const int cores = usableCores();
  return cores;
}

void parallelForBlocks(int count, int grain, const std::function<void(int, int)>& body) {
  if (count <= 0) return;
  grain = std::max(grain, 1);
  const int threads = threadsFor((count - 1) / grain + 1);
  Loop loop(body, count, grain, threads > 1);
  if (threads <= 1 || !Pool::runInAny(loop, threads - 1)) {
    std::vector<std::jthread> helpers;
    try {
      for (int i = 1; i < threads; ++i) helpers.emplace_back([&loop] { loop.work(); });
    } catch (const std::system_error&) {
      // The threads that did start take the share of those that could not.
    }
    loop.work();
  }
  if (loop.failure) std::rethrow_exception(loop.failure);
}

// The job is the first block, which the first thread to come takes; the loop's blocks follow it.
void parallelForBlocksBeside(const std::function<void()>& job, int count, int grain,
                             const std::function<void(int, int)>& body) {
  grain = std::max(grain, 1);
  parallelForBlocks(std::max(count, 0) + grain, grain, [&](int begin, int end) {
    if (begin == 0) {
      job();
    } else {
      body(begin - grain, end - grain);
    }
  });
}
