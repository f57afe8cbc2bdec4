#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

#include "kernel/base/disjoint_sets.h"

namespace {

// Joined from several threads at once, in an order that changes from run to run, the sets are
// those that one thread makes, each known by its least item.
TEST(ConcurrentSets, JoinedFromManyThreadsGiveTheRootsOfOneThread) {
  constexpr int kItems = 20000;
  for (const int pairs : {500, 15000, 60000}) {
    std::mt19937 random(pairs);
    std::uniform_int_distribution<int> item(0, kItems - 1);
    std::vector<std::pair<int, int>> joins(pairs);
    for (auto& [a, b] : joins) a = item(random), b = item(random);
    DisjointSets alone(kItems);
    for (const auto& [a, b] : joins) alone.unite(a, b);
    ConcurrentSets together(kItems);
    std::vector<std::jthread> threads;
    constexpr int kThreads = 6;
    for (int thread = 0; thread < kThreads; ++thread) {
      threads.emplace_back([&, thread] {
        // Each thread walks all joins from its own start, so that most are made twice at once.
        for (int k = 0; k < pairs; ++k) {
          const auto& [a, b] = joins[(k + thread * pairs / kThreads) % pairs];
          together.unite(a, b);
        }
      });
    }
    threads.clear();
    for (int k = 0; k < kItems; ++k)
      ASSERT_EQ(together.root(k), alone.root(k)) << pairs << ", " << k;
  }
}

}  // namespace
