#pragma once

#include <algorithm>
#include <atomic>
#include <numeric>
#include <utility>
#include <vector>

/// Items joined into sets; each set is known by its least item, which `root` gives.
class DisjointSets {
 public:
  explicit DisjointSets(std::size_t count) : m_parent(count) {
    std::iota(m_parent.begin(), m_parent.end(), 0);
  }

  int root(int item) {
    while (m_parent[item] != item) item = m_parent[item] = m_parent[m_parent[item]];
    return item;
  }

  void unite(int a, int b) {
    const auto [low, high] = std::minmax({root(a), root(b)});
    m_parent[high] = low;
  }

 private:
  std::vector<int> m_parent;
};

/// The same, joined from several threads at once: a set is known by its least item whatever order
/// the joins came in, so that `root` gives what `DisjointSets` would have given.
class ConcurrentSets {
 public:
  explicit ConcurrentSets(std::size_t count) : m_parent(count) {
    for (std::size_t item = 0; item < count; ++item)
      m_parent[item].store(static_cast<int>(item), std::memory_order_relaxed);
  }

  // A parent is never greater than its child, so halving a path keeps every item in its set.
  int root(int item) {
    for (;;) {
      int parent = m_parent[item].load(std::memory_order_acquire);
      if (parent == item) return item;
      const int grand = m_parent[parent].load(std::memory_order_acquire);
      if (grand != parent) m_parent[item].compare_exchange_weak(parent, grand);
      item = grand;
    }
  }

  void unite(int a, int b) {
    for (;;) {
      a = root(a);
      b = root(b);
      if (a == b) return;
      if (a > b) std::swap(a, b);
      // Fails only where another thread joined `b` to a set meanwhile.
      int expected = b;
      if (m_parent[b].compare_exchange_strong(expected, a)) return;
    }
  }

 private:
  std::vector<std::atomic<int>> m_parent;
};
