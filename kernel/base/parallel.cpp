#include "kernel/base/parallel.h"

#if defined(__linux__)
#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

thread_local bool insideParallelLoop = false;
thread_local int threadsAtMost = std::numeric_limits<int>::max();  ///< `LoopThreadsAtMost`.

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
// any. So a thread that is done with a loop looks this long for the next one before it sleeps, and
// a caller that is done with its blocks waits as long for its helpers to finish theirs.
constexpr auto kAwake = std::chrono::microseconds(200);

// A caller whose blocks took longer each than that waits awake for a glance only, about as long
// as a wake-up takes on idle cores, and then asleep: its helpers' last blocks end some share of a
// block after its own, and waiting awake for them costs more than the wake-up that it saves. In the
// import of a tipped series on six cores, where such waits took from a few microseconds to a
// millisecond, they spent 7.4 ms of CPU an import awake to save some 0.5 ms of wake-ups; a glance
// and then sleep saves 6 ms of that.
constexpr auto kGlance = std::chrono::microseconds(20);

// Only the first helper back from a loop looks that long; the others look this long. Most gaps
// between loops are shorter, and the longer ones, where every helper that looks waits in vain,
// then cost one helper's wait instead of all of theirs. The loop after a long gap starts at once
// on its caller and the helper still awake while the others are woken.
constexpr auto kAwakeBeside = std::chrono::microseconds(50);

// How the pools' helpers waited, for `parallelWaits`.
std::atomic<std::uint64_t> awakeInVain = 0;
std::atomic<int> helpersStarted = 0;
std::atomic<int> helpersAsleep = 0;
std::atomic<std::uint64_t> helpersLeftOut = 0;

// Giving the core away returns at once where no other thread waits for it. Longer, and another one
// did: a process that shares the cores, or a helper of a loop that the waiting one would hold up.
// Waiting awake then takes the core from that work, and the scheduler counts the time spent
// against the waiting thread, so that it would come late to the next loop that it is woken for.
constexpr auto kGaveWay = std::chrono::microseconds(20);

// Asks `done()` until it holds, the time is up or another thread wants the core, which gets it
// between the questions. Whether it held.
template <class Done>
bool awaitAwake(Done done, std::chrono::microseconds awake = kAwake) {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + awake;
  while (!done()) {
    const auto asked = Clock::now();
    std::this_thread::yield();
    const auto back = Clock::now();
    if (back > until || back - asked > kGaveWay) return done();
  }
  return true;
}

int coresHere() { return insideParallelLoop ? 1 : std::min(parallelCores(), threadsAtMost); }

int threadsFor(int blocks) { return std::min(blocks, coresHere()); }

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
  // Returns how many blocks this thread took.
  int work() {
    const bool wasInside = std::exchange(insideParallelLoop, insideParallelLoop || shared);
    std::int64_t begin = 0;
    int taken = 0;
    try {
      while (!failed && (begin = next.fetch_add(grain)) < count) {
        ++taken;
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
    return taken;
  }
};

// Sleeps while `word` holds `seen`; may return sooner.
void sleepWhile(std::atomic<std::uint32_t>& word, std::uint32_t seen) {
#if defined(__linux__)
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen, nullptr,
          nullptr, 0);
#else
  word.wait(seen);
#endif
}

// Wakes up to `count` threads that sleep on `word`.
void wake(std::atomic<std::uint32_t>& word, int count) {
#if defined(__linux__)
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, count, nullptr,
          nullptr, 0);
#else
  (void)count;
  word.notify_all();
#endif
}

/// Threads that wait for loops, so that a loop does not pay for starting threads, which costs
/// tens of microseconds each. One loop at a time in a pool; there are a few, since callers on
/// other threads run loops at the same time (a boolean prepares its two operands side by side):
/// a loop goes to the first pool that is free, and one that finds them all taken starts threads
/// of its own.
///
/// A helper counts itself in `m_helping` before it takes a seat of the loop, and the caller closes
/// the seats before it waits for `m_helping` to fall to nought: so no helper reaches a loop that
/// its caller has left.
///
/// A loop held to fewer threads (`LoopThreadsAtMost`) seats only the pool's first helpers, by the
/// order they were started in; the others sleep on `m_widened` until a loop reaches further, so
/// that a run of held loops neither wakes them nor keeps them waiting awake between its loops.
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
    if (m_taken.exchange(true, std::memory_order_acquire)) return false;
    while (m_threads < helpers) {
      try {
        std::thread([this, index = m_threads] { serve(index); }).detach();
        ++m_threads;
      } catch (const std::system_error&) {
        break;  // the threads that did start take the share of those that could not
      }
    }
    helpers = std::min(helpers, m_threads);
    const int reach = std::min(threadsAtMost - 1, m_threads);
    m_loop = &loop;
    m_reach.store(reach);
    m_seats.store(helpers);
    m_loops.fetch_add(1);
    if (const int asleep = static_cast<int>(m_asleep.load()); asleep > 0) {
      wake(m_loops, std::min(helpers, asleep));
    }
    if (reach > std::exchange(m_lastReach, reach)) {
      m_widened.fetch_add(1);
      if (m_leftOut.load() > 0) wake(m_widened, std::numeric_limits<int>::max());
    }
    const auto started = std::chrono::steady_clock::now();
    const int taken = loop.work();
    const bool longBlocks =
        taken > 0 && std::chrono::steady_clock::now() - started >= taken * kAwake;
    m_seats.store(0);
    if (!awaitAwake([this] { return m_helping.load() == 0; }, longBlocks ? kGlance : kAwake)) {
      m_callerAsleep.store(true);
      for (std::uint32_t helping; (helping = m_helping.load()) != 0;)
        sleepWhile(m_helping, helping);
      m_callerAsleep.store(false);
    }
    m_loop = nullptr;
    m_taken.store(false, std::memory_order_release);
    return true;
  }

 private:
  Pool() = default;

  [[noreturn]] void serve(int index) {
    helpersStarted.fetch_add(1);
    for (std::uint32_t seen = 0;;) {
      const std::uint32_t widened = m_widened.load();
      const bool first = m_looking.fetch_add(1) == 0;
      const bool came = awaitAwake([&] { return m_loops.load(std::memory_order_relaxed) != seen; },
                                   first ? kAwake : kAwakeBeside);
      m_looking.fetch_sub(1);
      if (!came) {
        awakeInVain.fetch_add(1, std::memory_order_relaxed);
        m_asleep.fetch_add(1);
        helpersAsleep.fetch_add(1);
        if (m_loops.load() == seen) sleepWhile(m_loops, seen);
        helpersAsleep.fetch_sub(1);
        m_asleep.fetch_sub(1);
        if (m_loops.load() == seen) continue;
      }
      seen = m_loops.load();
      m_helping.fetch_add(1);
      // The reach is that of the loop whose seats are open, or of one already closed: the next
      // one cannot begin while this helper counts in `m_helping`.
      const bool leftOut = index >= m_reach.load();
      int seats = leftOut ? 0 : m_seats.load();
      while (seats > 0 && !m_seats.compare_exchange_weak(seats, seats - 1)) continue;
      if (seats > 0) m_loop->work();
      if (m_helping.fetch_sub(1) == 1 && m_callerAsleep.load()) wake(m_helping, 1);
      if (leftOut) {
        helpersLeftOut.fetch_add(1, std::memory_order_relaxed);
        m_leftOut.fetch_add(1);
        helpersAsleep.fetch_add(1);
        while (m_widened.load() == widened) sleepWhile(m_widened, widened);
        helpersAsleep.fetch_sub(1);
        m_leftOut.fetch_sub(1);
      }
    }
  }

  std::atomic<bool> m_taken = false;  ///< A caller runs a loop here.
  int m_threads = 0;                  ///< Started; changed by the caller that has the pool.
  int m_lastReach = 0;                ///< `m_reach` of the last loop; the caller's too.
  Loop* m_loop = nullptr;
  std::atomic<int> m_seats = 0;              ///< Helpers that may still join the loop.
  std::atomic<std::uint32_t> m_loops = 0;    ///< Loops begun, which the helpers wait on.
  std::atomic<std::uint32_t> m_asleep = 0;   ///< Helpers that sleep on `m_loops` or go to.
  std::atomic<std::uint32_t> m_helping = 0;  ///< Helpers inside a loop or at its seats.
  std::atomic<bool> m_callerAsleep = false;
  std::atomic<int> m_looking = 0;  ///< Helpers waiting awake for the next loop.
  std::atomic<int> m_reach = 0;    ///< The helpers, first started first, that the loop may seat.
  std::atomic<std::uint32_t> m_widened = 0;  ///< Loops that reached further than the one before.
  std::atomic<int> m_leftOut = 0;            ///< Helpers that sleep on `m_widened` or go to.
};

}  // namespace

int parallelCores() {
  static const int cores = usableCores();
  return cores;
}

int parallelCoresHere() { return coresHere(); }

LoopThreadsAtMost::LoopThreadsAtMost(int threads)
    : m_before(std::exchange(threadsAtMost, std::clamp(threads, 1, threadsAtMost))) {}

LoopThreadsAtMost::~LoopThreadsAtMost() { threadsAtMost = m_before; }

LoopsOnThisThread::LoopsOnThisThread() : m_wasInside(std::exchange(insideParallelLoop, true)) {}

LoopsOnThisThread::~LoopsOnThisThread() { insideParallelLoop = m_wasInside; }

ParallelWaits parallelWaits() {
  return {awakeInVain.load(), helpersStarted.load(), helpersAsleep.load(), helpersLeftOut.load()};
}

// Items that a loop visits one by one do not depend on where its blocks end. A loop's last blocks
// run while the other cores wait for them, so a loop of fewer than several blocks a core is cut
// finer: the wait is then a small block's, and a helper that comes late, or runs on a core that
// another process has too, leaves its share to the others. No finer than a part of the grain, so
// that cheap items are not handed out one by one.
int itemsPerBlock(int count, int grain) {
  grain = std::max(grain, 1);
  const int cores = coresHere();
  if (cores == 1 || count <= 0) return grain;
  const int least = std::max(grain / 8, 1);
  const int items = (count - 1) / (kBlocksOfACore * cores) + 1;
  if (items >= least) return std::min(items, grain);
  // Blocks of the least size that take the cores in a round and a bit would keep all but one
  // waiting for the last: the loop is cut into whole rounds instead, each block a little larger.
  const int blocks = (count - 1) / least + 1;
  if (blocks <= cores) return least;
  return (count - 1) / (blocks / cores * cores) + 1;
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
