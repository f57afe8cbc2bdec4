#include "volume/vtk_threads.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>
#include <vtkSMP.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <set>
#include <thread>

#include "kernel/base/log.h"

#if VTK_SMP_DEFAULT_IMPLEMENTATION_TBB
// The loops run on TBB's threads, which it starts when first asked, each from one that started
// before it, and keeps. One that cannot start throws: from the first loop's caller, after which
// no loop tries again, or, once some run, from one of TBB's own threads. Every thread is asked for
// here: the loop's items wait until each has come, or for a moment where fewer are given.
void startVtkThreads() {
  const int wanted = oneapi::tbb::this_task_arena::max_concurrency();
  std::mutex mutex;
  std::condition_variable arrived;
  std::set<std::thread::id> threads;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  try {
    oneapi::tbb::parallel_for(
        oneapi::tbb::blocked_range<int>(0, 4 * wanted, 1),
        [&](const oneapi::tbb::blocked_range<int>&) {
          std::unique_lock lock(mutex);
          threads.insert(std::this_thread::get_id());
          arrived.notify_all();
          arrived.wait_until(lock, deadline, [&] { return std::ssize(threads) >= wanted; });
        },
        oneapi::tbb::simple_partitioner());
  } catch (const std::exception& error) {
    logfile::diagnostics() << "VTK's loops run on their callers' threads: " << error.what() << '\n';
    return;
  }
  logfile::diagnostics() << "VTK's loops run on " << threads.size() << " of " << wanted
                         << " threads\n";
}
#else
// Other backends start their threads for each loop, from its caller.
void startVtkThreads() {}
#endif
