#pragma once

#include <algorithm>
#include <numeric>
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
