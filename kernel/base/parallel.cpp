#include "kernel/base/parallel.h"

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <atomic>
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
  std::exception_ptr failure;

  void work() {
    const bool wasInside = std::exchange(insideParallelLoop, insideParallelLoop || shared);
    try {
      for (std::int64_t begin = 0; !failed && (begin = next.fetch_add(grain)) < count;) {
        body(static_cast<int>(begin),
             static_cast<int>(std::min<std::int64_t>(begin + grain, count)));
      }
    } catch (...) {
      if (!failed.exchange(true)) failure = std::current_exception();
    }
    insideParallelLoop = wasInside;
  }
};

/// Threads that wait for loops, so that a loop does not pay for starting threads, which costs
/// tens of microseconds each. One loop at a time: a loop that finds the pool taken, by a caller on
/// another thread, starts threads of its own.
class Pool {
 public:
  /// Never destroyed: a loop may still run while the program ends, on a thread that was not
  /// joined or in the destructor of another static object, and its threads would otherwise be
  /// joined and their records freed under it. The threads wait until the process ends.
  static Pool& instance() {
    static Pool* const pool = new Pool;
    return *pool;
  }

  /// Runs the loop on the calling thread and up to `helpers` others; false, with nothing done,
  /// while another loop has the pool.
  bool run(Loop& loop, int helpers) {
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
    }
    for (int i = 0; i < helpers; ++i) m_wake.notify_one();
    loop.work();
    std::unique_lock lock(m_mutex);
    m_wanted = 0;
    m_done.wait(lock, [this] { return m_helping == 0; });
    m_loop = nullptr;
    return true;
  }

 private:
  Pool() = default;

  void serve(const std::stop_token& stop) {
    std::unique_lock lock(m_mutex);
    while (m_wake.wait(lock, stop, [this] { return m_wanted > 0; })) {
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
  int m_wanted = 0;   ///< Threads that may still join the loop.
  int m_helping = 0;  ///< Threads inside the loop.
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
  if (threads <= 1 || !Pool::instance().run(loop, threads - 1)) {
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
