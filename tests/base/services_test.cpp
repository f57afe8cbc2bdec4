#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <numeric>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "kernel/base/data_point.h"
#include "kernel/base/geo_object.h"
#include "kernel/base/parallel.h"
#include "kernel/base/statistics.h"
#include "kernel/base/twister_numbers.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/test_files.h"

namespace {

using testing::ElementsAre;

TEST(Containers, SearchesAndInsertionsNameThePlaceBefore) {
  const MK::Set<int> set{30, 10, 20, 10};
  for (const auto& [key, found, place] :
       {std::tuple(20, true, 1), {25, false, 1}, {5, false, -1}, {35, false, 2}}) {
    int index = 9;
    EXPECT_EQ(set.binarySearch(key, index), found);
    EXPECT_EQ(index, place);
  }
  MK::List<int> list{5, 3};
  list.InsertAfter(1, 99);
  list.InsertAfter(4, -5);
  EXPECT_THAT(list, ElementsAre(4, 5, 3, 1));

  CDataPointList points(6);
  CDataPointList others(6);
  EXPECT_THAT(intersectSubsets({points, list}, {points, {3, 0, 4}}).indices, ElementsAre(3, 4));
  EXPECT_TRUE(intersectSubsets({points, list}, {others, list}).empty());
}

TEST(GeoObject, TheHeaderRoundTripsAndHostileLengthsFail) {
  CGeoObject written;
  written.setName(" lower\njaw");
  written.setLayer(7);
  std::stringstream text;
  written.write(text);
  std::string keyword;
  CGeoObject read;
  ASSERT_TRUE(text >> keyword && read.read(text));
  EXPECT_EQ(std::tuple(read.id(), read.name(), read.layer()),
            std::tuple(written.id(), written.name(), 7));

  for (const char* hostile : {"3Xabc", "9000000000000Habc", "-1Habc", "H"}) {
    std::istringstream stream(hostile);
    std::string name = "former";
    EXPECT_FALSE(readNameString(stream, name)) << hostile;
    EXPECT_EQ(name, "");
  }
}

TEST(GeoObject, AFreshHeaderHasFiveLinesAndTheLayerMayBeWrittenInAnyBase) {
  const CGeoObject fresh;
  const CGeoObject next;
  EXPECT_EQ(std::stoi(next.id().substr(4)), std::stoi(fresh.id().substr(4)) + 1);
  std::ostringstream written;
  fresh.write(written);
  EXPECT_EQ(written.str(), "GeoObject Begin\n" + std::to_string(fresh.id().size()) + "H" +
                               fresh.id() + "\n0H\nLayer -1\nGeoObject End\n");

  // Without an end line the header runs to the end of the text.
  for (const auto& [line, layer] :
       {std::pair("Layer: 7", 7), {"Layer=7", 7}, {"Layer 0x7", 7}, {"Layer 010", 8}}) {
    std::istringstream text(std::string("Begin 5HOID=9 0H\nColour 3\n") + line + '\n');
    CGeoObject read;
    ASSERT_TRUE(read.read(text)) << line;
    EXPECT_EQ(read.layer(), layer) << line;
    EXPECT_EQ(read.id(), "OID=9");
  }
  // A layer that is no number, or a further header inside this one, is damage.
  for (const char* line : {"Layer x", "GeoObject Begin"}) {
    std::istringstream text(std::string("Begin 5HOID=9 0H\n") + line + "\nGeoObject End\n");
    EXPECT_FALSE(CGeoObject().read(text)) << line;
  }
  std::istringstream unbegun("Start 0H 0H\nGeoObject End\n");
  EXPECT_FALSE(CGeoObject().read(unbegun));
}

TEST(GeoObject, AnObjectThatReadAnotherOnesIdDoesNotTakeItOutOfTheRegistry) {
  CGeoObject registered;
  ASSERT_TRUE(processRegistry().add(&registered));
  {
    std::stringstream text;
    registered.write(text);
    std::string keyword;
    CGeoObject twin;
    ASSERT_TRUE(text >> keyword && twin.read(text));
    EXPECT_EQ(twin.id(), registered.id());
    EXPECT_FALSE(processRegistry().add(&twin));
  }
  EXPECT_EQ(processRegistry().lookup(registered.id()), &registered);
}

TEST(GeoObject, ThreadsGetDistinctIdsAndLeaveTheRegistryClean) {
  std::vector<std::string> ids(4000);
  parallelFor(
      4000,
      [&ids](int i) {
        CGeoObject object;
        if (processRegistry().add(&object)) ids[i] = object.id();
      },
      50);
  EXPECT_EQ(MK::Set<std::string>(ids).count(), 4000);
  for (const std::string& id : ids) ASSERT_EQ(processRegistry().lookup(id), nullptr);
}

TEST(ParallelLoop, NestedLoopsVisitEachIndexOnceAndAnExceptionReachesTheCaller) {
  std::vector<int> visits(10 * 77);
  parallelFor(
      10,
      [&](int i) {
        parallelFor(
            77, [&](int j) { ++visits[77 * i + j]; }, 8);
      },
      3);
  EXPECT_THAT(visits, testing::Each(1));

  const auto failing = [](int i) {
    if (i == 60) throw std::range_error("60");
  };
  EXPECT_THROW(parallelFor(100, failing, 1), std::range_error);
}

// The later of two failing blocks fails first; the caller still hears of the earlier one, as it
// would on one core. The earlier block waits for the later one to throw, and for a while only where
// no other thread takes it. Which of the two is caught first is a race, hence the rounds.
TEST(ParallelLoop, TheEarliestFailingBlocksExceptionReachesTheCaller) {
  if (parallelCores() < 2) GTEST_SKIP() << "one core runs the blocks in their order";
  for (int round = 0; round < 200; ++round) {
    std::atomic<bool> laterFailed = false;
    const auto body = [&](int begin, int) {
      if (begin == 1) {
        laterFailed = true;
        throw std::range_error("later");
      }
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!laterFailed && std::chrono::steady_clock::now() < until) std::this_thread::yield();
      throw std::range_error("earlier");
    };
    try {
      parallelForBlocks(2, 1, body);
      ADD_FAILURE() << "no exception";
    } catch (const std::range_error& error) {
      ASSERT_STREQ(error.what(), "earlier") << "round " << round;
    }
  }
}

// Many keys repeat, so a merge that took an item from the wrong side shows.
TEST(ParallelLoop, SortGivesWhatTheStandardSortGives) {
  std::mt19937 dice(5);
  for (const int count : {0, 7, 100'003, 300'000}) {
    std::vector<std::pair<int, int>> items(count);
    for (int i = 0; i < count; ++i) items[i] = {static_cast<int>(dice() % 1000), i};
    std::ranges::shuffle(items, dice);
    std::vector<std::pair<int, int>> expected = items;
    std::ranges::sort(expected);
    parallelSort(items);
    EXPECT_EQ(items, expected) << count << " items";
  }
}

// Sizes on both sides of a block, and blocks that sum to nothing, whose offset is skipped.
TEST(ParallelLoop, PartialSumGivesWhatTheStandardOneGives) {
  std::mt19937 dice(9);
  for (const int count : {0, 1, 65'536, 65'537, 400'000}) {
    std::vector<int> items(count);
    for (int i = 0; i < count; ++i) items[i] = i < 70'000 ? 0 : static_cast<int>(dice() % 7);
    std::vector<int> expected(count);
    std::partial_sum(items.begin(), items.end(), expected.begin());
    parallelPartialSum(items);
    EXPECT_EQ(items, expected) << count << " items";
  }
}

// The job waits for a block to run, which only another thread can do while it waits: the loop
// goes on beside the job. The job's exception comes first.
TEST(ParallelLoop, AJobBesideALoopRunsOnceWhileOtherThreadsTakeTheBlocks) {
  std::vector<int> visits(1000);
  std::atomic<bool> blockRan = false;
  bool jobSawABlock = false;
  int jobs = 0;
  const auto job = [&] {
    ++jobs;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (parallelCores() > 1 && !blockRan && std::chrono::steady_clock::now() < until)
      std::this_thread::yield();
    jobSawABlock = blockRan;
  };
  parallelForBlocksBeside(job, 1000, 10, [&](int begin, int end) {
    blockRan = true;
    for (int i = begin; i < end; ++i) ++visits[i];
  });
  EXPECT_EQ(jobs, 1);
  EXPECT_THAT(visits, testing::Each(1));
  EXPECT_TRUE(jobSawABlock || parallelCores() == 1);

  const auto failingBlock = [](int begin, int) {
    if (begin == 0) throw std::range_error("block");
  };
  EXPECT_THROW(
      parallelForBlocksBeside([] { throw std::logic_error("job"); }, 100, 10, failingBlock),
      std::logic_error);
}

// A caller whose blocks run long waits for its helpers asleep: it still returns only once a
// helper's longer block has ended, and sees what that block wrote. Short loops between the rounds
// keep the helpers awake, so that most rounds have one.
TEST(ParallelLoop, ACallerOfLongBlocksReturnsOnceItsHelpersLongerBlocksHaveEnded) {
  const std::thread::id caller = std::this_thread::get_id();
  int helped = 0;
  for (int round = 1; round <= 20; ++round) {
    std::array<int, 2> written{};
    std::array<bool, 2> onHelper{};
    parallelForBlocks(2, 1, [&](int begin, int) {
      onHelper[begin] = std::this_thread::get_id() != caller;
      std::this_thread::sleep_for(std::chrono::milliseconds(onHelper[begin] ? 8 : 2));
      written[begin] = round;
    });
    EXPECT_THAT(written, testing::Each(round)) << "round " << round;
    helped += onHelper[0] || onHelper[1] ? 1 : 0;
    parallelFor(
        64, [](int) {}, 1);
  }
  EXPECT_TRUE(helped > 0 || parallelCores() == 1);
}

// Waits until every thread that loops share sleeps, which each does once its wait awake for the
// next loop has come to nothing; the counts that showed it, read at once.
ParallelWaits awaitHelpersAsleep() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    const ParallelWaits waits = parallelWaits();
    if (waits.asleep >= waits.helpers || std::chrono::steady_clock::now() >= until) return waits;
    std::this_thread::yield();
  }
}

// Runs a loop whose `blocks` blocks each wait until all have begun, so that as many threads must
// come to it; whether they did.
bool loopOnThreadsAtOnce(int blocks) {
  std::atomic<int> begun = 0;
  std::atomic<bool> together = true;
  parallelForBlocks(blocks, 1, [&](int, int) {
    ++begun;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (begun < blocks && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    if (begun < blocks) together = false;
  });
  return together;
}

// Once no loop comes, every helper that waited awake for one goes to sleep, and a loop that finds
// them all asleep still gets as many as it needs.
TEST(ParallelLoop, AnIdlePoolsHelpersSleepAndWakeForTheNextLoop) {
  if (parallelCores() < 2) GTEST_SKIP() << "one core runs loops without helpers";
  const int blocks = std::min(parallelCores(), 3);
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    const ParallelWaits before = parallelWaits();
    EXPECT_TRUE(loopOnThreadsAtOnce(blocks));
    const ParallelWaits after = awaitHelpersAsleep();
    EXPECT_GE(after.helpers, blocks - 1);
    EXPECT_EQ(after.asleep, after.helpers);
    EXPECT_GE(after.awakeInVain - before.awakeInVain, std::uint64_t(blocks - 1));
  }
}

// Loops held to fewer threads run on no more of them, the same ones throughout. The helpers that
// they leave out sleep through a run of them, each come to one at most, and the next loop not held
// has them all again.
TEST(ParallelLoop, LoopsHeldToFewerThreadsLeaveTheOtherHelpersAsleepThroughThem) {
  const int cores = parallelCores();
  if (cores < 3) GTEST_SKIP() << "too few cores to leave a helper out";
  ASSERT_TRUE(loopOnThreadsAtOnce(cores));
  const ParallelWaits before = parallelWaits();
  {
    const LoopThreadsAtMost held(2);
    EXPECT_EQ(parallelCoresHere(), 2);
    EXPECT_EQ(itemsPerBlock(100'000, 8192), (100'000 - 1) / (kBlocksOfACore * 2) + 1);
    {
      const LoopThreadsAtMost wider(4);
      EXPECT_EQ(parallelCoresHere(), 2);
    }
    std::mutex taking;
    std::set<std::thread::id> threads;
    for (int loop = 0; loop < 300; ++loop) {
      parallelForBlocks(64, 1, [&](int, int) {
        const std::scoped_lock lock(taking);
        threads.insert(std::this_thread::get_id());
      });
      ASSERT_LE(threads.size(), 2u) << "loop " << loop;
    }
  }
  EXPECT_LE(parallelWaits().leftOut - before.leftOut, std::uint64_t(cores - 2));
  EXPECT_EQ(parallelCoresHere(), cores);
  EXPECT_TRUE(loopOnThreadsAtOnce(cores));
}

// Callers on several threads run loops at the same time, more of them than there are pools of
// waiting threads: each loop still visits each of its indexes once, and a failure reaches its own
// caller alone.
TEST(ParallelLoop, LoopsOfSeveralCallersAtOnceVisitEachIndexOnce) {
  constexpr int kCallers = 7;
  std::atomic<int> begun = 0;
  std::vector<std::vector<int>> visits(kCallers, std::vector<int>(5000));
  std::array<bool, kCallers> failed{};
  std::vector<std::thread> callers;
  for (int caller = 0; caller < kCallers; ++caller) {
    callers.emplace_back([&, caller] {
      // Each loop's first blocks wait until every caller's loop has begun.
      const auto body = [&](int i) {
        if (i == 0) ++begun;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (i < 64 && begun < kCallers && std::chrono::steady_clock::now() < until)
          std::this_thread::yield();
        ++visits[caller][i];
        if (caller == 3 && i == 4000) throw std::range_error("caller 3");
      };
      try {
        parallelFor(5000, body, 16);
      } catch (const std::range_error&) {
        failed[caller] = true;
      }
    });
  }
  for (std::thread& caller : callers) caller.join();
  for (int caller = 0; caller < kCallers; ++caller) {
    SCOPED_TRACE(caller);
    EXPECT_EQ(failed[caller], caller == 3);
    if (caller != 3) {
      EXPECT_THAT(visits[caller], testing::Each(1));
    }
  }
  EXPECT_EQ(begun, kCallers);
}

// Lengths around a state's 312 numbers, and seeds that the boolean's attempts use.
TEST(TwisterNumbers, AreTheStandardEnginesNumbers) {
  for (const std::uint64_t seed : {0, 1, 11, 5489}) {
    for (const int count : {0, 1, 311, 312, 313, 100'003}) {
      std::mt19937_64 engine(seed);
      std::vector<std::uint64_t> expected(count), numbers(count);
      for (std::uint64_t& number : expected) number = engine();
      TwisterNumbers(seed).fill(numbers);
      EXPECT_EQ(numbers, expected) << "seed " << seed << ", " << count << " numbers";
      TwisterNumbers(seed).fillUntempered(numbers);
      std::ranges::transform(numbers, numbers.begin(), &TwisterNumbers::tempered);
      EXPECT_EQ(numbers, expected) << "untempered, seed " << seed << ", " << count << " numbers";
    }
  }
}

// Each item sleeps, so that every thread that is free takes some.
bool blocksAreSharedBetweenThreads(int grain = 1) {
  std::mutex mutex;
  std::set<std::thread::id> threads;
  std::vector<int> visits(32);
  parallelFor(
      32,
      [&](int i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const std::scoped_lock lock(mutex);
        ++visits[i];
        threads.insert(std::this_thread::get_id());
      },
      grain);
  return std::ranges::all_of(visits, [](int count) { return count == 1; }) &&
         (parallelCores() < 2 || threads.size() > 1);
}

// The destructor of a static object that was made before the loop's threads runs after anything
// that the loops keep for themselves would have gone at exit.
TEST(ParallelLoopDeathTest, ALoopStillRunsOnSeveralThreadsWhileTheProgramEnds) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        struct LoopAtExit {
          ~LoopAtExit() { std::_Exit(blocksAreSharedBetweenThreads() ? 0 : 1); }
        };
        static const LoopAtExit atExit;
        parallelFor(
            64, [](int) {}, 1);
        std::exit(2);
      },
      testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

// A grain that suits a large loop would leave the cores of a small one idle.
TEST(ParallelLoop, ALoopOfFewerItemsThanItsGrainIsSharedBetweenThreads) {
  EXPECT_TRUE(blocksAreSharedBetweenThreads(32));
}

// Seven blocks on six cores keep five of them waiting while the seventh runs.
TEST(ParallelLoop, TheBlocksOfASmallLoopTakeTheCoresInWholeRounds) {
  const int cores = parallelCores();
  if (cores == 1) GTEST_SKIP() << "one core";
  constexpr int kGrain = 16384, kLeast = kGrain / 8;
  for (const int count : {7 * kLeast, 13 * kLeast - 5, cores * kLeast + 1, 5 * cores * kLeast}) {
    const int items = itemsPerBlock(count, kGrain);
    const int blocks = (count - 1) / items + 1;
    EXPECT_GE(items, kLeast) << count;
    EXPECT_TRUE(blocks <= cores || blocks % cores == 0) << count << " items in " << blocks;
  }
  EXPECT_EQ(itemsPerBlock(kLeast + 1, kGrain), kLeast);
  EXPECT_EQ(itemsPerBlock(1000 * kGrain, kGrain), kGrain);
}

TEST(ParallelLoop, LoopsFromSeveralThreadsAtOnceVisitEachIndexOnce) {
  std::vector<std::vector<int>> visits(4, std::vector<int>(5000));
  {
    std::vector<std::jthread> callers;
    for (std::vector<int>& ofCaller : visits) {
      callers.emplace_back([&ofCaller] {
        for (int round = 0; round < 20; ++round) {
          parallelFor(
              50,
              [&](int i) {
                parallelFor(
                    100, [&](int j) { ++ofCaller[100 * i + j]; }, 10);
              },
              2);
        }
      });
    }
  }
  for (const std::vector<int>& ofCaller : visits) EXPECT_THAT(ofCaller, testing::Each(20));
}

TEST(Reports, ProgressAndStatisticsPrintTheirLines) {
  const test::CapturedDiagnostics diagnostics;
  CSimpleProgress progress;
  progress.setText("fit");
  progress.setRange(0, 50);
  progress.step(1);
  progress.step(1);
  EXPECT_THAT(diagnostics.text(), testing::MatchesRegex("fit 1% done, .*\nfit 3% done, .*\n"));
  // A cancel lasts until it is withdrawn; an empty range counts as one step.
  progress.setCancelled(true);
  progress.setRange(5, 5);
  progress.reset();
  EXPECT_TRUE(progress.isCancelled());
  EXPECT_EQ(progress.step(6), 100);

  ValueStatistics statistics;
  std::ostringstream lines;
  lines << statistics << '\n';
  for (double value : {2, 1, 3}) statistics.add(value);
  lines << statistics;
  EXPECT_EQ(lines.str(), "n=0 in [-infty,infty]\nn=3 in [1,3] mean=2 rms=2.64575");
}

TEST(Stopwatch, CountsOnlyWhileRunningAndPrintsUnlessSilent) {
  const test::CapturedDiagnostics diagnostics;
  {
    StopUhr watch(false, "laps");
    EXPECT_EQ(watch.elapsedTicks(), 0);
    EXPECT_FALSE(watch.stop());
    for (int lap = 0; lap < 2; ++lap) {
      EXPECT_TRUE(watch.start());
      EXPECT_FALSE(watch.start());
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
      EXPECT_TRUE(watch.stop());
    }
    const double laps = watch.elapsedMilliseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    EXPECT_EQ(watch.elapsedMilliseconds(), laps);
    EXPECT_GE(laps, 6);
  }
  { const StopUhr silent(true, "silent", true); }
  { const StopUhr idle(false, "idle"); }
  EXPECT_THAT(
      diagnostics.text(),
      testing::MatchesRegex("laps: elapsed milliseconds = [0-9.]+\nidle: elapsed ticks=0\n"));
}

// Whether files are written only once logging is on, and then only in the debug folder; a switch
// for further debug files counts only then.
bool debugFilesStayInTheirFolder() {
  const test::ScratchFolder folder;
  const CGeoObject object;
  logfile::setDebugFolder(folder / "debug");
  logfile::dumpGeometry("early.out", &object);
  setenv("LOG_MORE_FILES", "1", 1);
  const bool switchAloneCounts = logfile::isDebugSwitchOn("LOG_MORE_FILES");
  setenv("ITORV_LOGGING", "1", 1);
  logfile::open("c:/tmp/log.txt", "c:/tmp/log.txt");
  logfile::gstream() << "hello";
  logfile::dumpGeometry("../late.out", &object);
  const std::string log = test::readBytes(folder / "debug/log.txt");
  return !std::filesystem::exists(folder / "debug/early.out") && log.starts_with("Opened at:") &&
         log.ends_with("hello") &&
         test::readBytes(folder / "debug/late.out").starts_with("GeoObject Begin") &&
         !switchAloneCounts && logfile::isDebugSwitchOn("LOG_MORE_FILES") &&
         !logfile::isDebugSwitchOn("LOG_NO_SUCH_FILES");
}

// In a process of its own, because logging cannot be switched off again.
TEST(LogDeathTest, DebugFilesNeedLoggingAndStayInTheirFolder) {
  EXPECT_EXIT(std::exit(debugFilesStayInTheirFolder() ? 0 : 1), testing::ExitedWithCode(0), "");
}

}  // namespace
