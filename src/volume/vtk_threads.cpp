#include "volume/vtk_threads.h"

#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/task_arena.h>
#include <vtkSMP.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "kernel/base/log.h"

#if VTK_SMP_DEFAULT_IMPLEMENTATION_TBB
namespace {

// What the tasks that hold TBB's threads share with the start, which does not wait for them to end.
struct Holding {
  std::mutex mutex;
  std::condition_variable changed;
  int arrived = 0;
  bool released = false;
};

}  // namespace

// The loops run on TBB's threads, which it starts when first asked and keeps. One that cannot
// start throws from the thread that asked for it: the one that gives a loop its work, or one of
// TBB's own as it wakes others, where nothing catches it and the program ends. So each is asked
// for here on its own, from this thread, by an arena with room for one, once those before it came
// to theirs and stay there. Where one cannot start, TBB is kept to those that did, and asks for no
// other; where one is slow to come, the rest are left to TBB.
void startVtkThreads() {
  const int wanted = oneapi::tbb::this_task_arena::max_concurrency() - 1;
  const auto holding = std::make_shared<Holding>();
  std::vector<std::unique_ptr<oneapi::tbb::task_arena>> arenas;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  bool refused = false;
  int started = 0;
  try {
    for (; started < wanted; ++started) {
      auto& arena = *arenas.emplace_back(std::make_unique<oneapi::tbb::task_arena>(2, 1));
      arena.enqueue([holding] {
        std::unique_lock lock(holding->mutex);
        ++holding->arrived;
        holding->changed.notify_all();
        holding->changed.wait(lock, [&] { return holding->released; });
      });
      std::unique_lock lock(holding->mutex);
      if (!holding->changed.wait_until(lock, deadline, [&] { return holding->arrived > started; }))
        break;
    }
  } catch (const std::exception& error) {
    logfile::diagnostics() << "A thread of VTK's loops did not start: " << error.what() << '\n';
    refused = true;
  }
  {
    const std::lock_guard lock(holding->mutex);
    holding->released = true;
  }
  holding->changed.notify_all();
  if (refused) {
    // Never lifted: lifted as the program ends, it would ask for the threads that cannot start,
    // and one that fails to there ends the program from the destructor.
    new oneapi::tbb::global_control(oneapi::tbb::global_control::max_allowed_parallelism,
                                    static_cast<std::size_t>(started) + 1);
  }
  logfile::diagnostics() << "VTK's loops run on " << started + 1 << " of " << wanted + 1
                         << " threads\n";
}
#else
// Other backends start their threads for each loop, from its caller.
void startVtkThreads() {}
#endif
