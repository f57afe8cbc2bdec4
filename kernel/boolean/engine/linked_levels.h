#pragma once

#include <numeric>
#include <vector>

namespace csg {

/// Disjoint sets whose members have whole-numbered levels, known up to a constant for each set.
/// The root of a set is its lowest member.
class LinkedLevels {
 public:
  explicit LinkedLevels(std::size_t count) : m_parent(count), m_rise(count) {
    std::iota(m_parent.begin(), m_parent.end(), 0);
  }

  int root(int member) { return find(member).root; }

  /// The member's level above its root.
  int level(int member) { return find(member).level; }

  /// States that `upper` lies `rise` levels above `lower`. Ignored when they are linked already.
  void link(int lower, int upper, int rise = 0) {
    const Found low = find(lower), high = find(upper);
    const int rootRise = low.level + rise - high.level;
    if (low.root < high.root) {
      m_parent[high.root] = low.root;
      m_rise[high.root] = rootRise;
    } else if (high.root < low.root) {
      m_parent[low.root] = high.root;
      m_rise[low.root] = -rootRise;
    }
  }

 private:
  struct Found {
    int root;
    int level;
  };

  Found find(int member) {
    int level = 0;
    while (m_parent[member] != member) {
      m_rise[member] += m_rise[m_parent[member]];
      m_parent[member] = m_parent[m_parent[member]];
      level += m_rise[member];
      member = m_parent[member];
    }
    return {member, level};
  }

  std::vector<int> m_parent;
  std::vector<int> m_rise;  ///< Above the parent.
};

}  // namespace csg
