#pragma once

#include <cstdint>
#include <vector>

namespace csg {

/// Parts the nodes of a graph in two at the least cost.
class MinCut {
 public:
  explicit MinCut(int nodeCount);

  /// It costs `weight` to part the two nodes.
  void join(int first, int second, std::int64_t weight);

  /// It costs `weight` to leave the node out; a negative weight is the cost of taking it.
  void pull(int node, std::int64_t weight) { m_excess[node] += weight; }

  /// For each node, whether it is taken. Of equally cheap choices, the one with fewest nodes.
  std::vector<bool> solve();

 private:
  /// Arcs 2i and 2i + 1 are each other's reverse.
  struct Arc {
    int head;
    int next;
    std::int64_t room;
  };

  bool measureDepths();
  void drain(int source, std::vector<int>& untried);

  std::vector<Arc> m_arcs;
  std::vector<int> m_firstArc;
  std::vector<std::int64_t> m_excess;
  std::vector<int> m_depth;
};

}  // namespace csg
