/*
 * Finds a minimum cut by maximum flow, with positive excess as supply and negative excess as
 * demand. Each round in `solve` layers the nodes by distance from the remaining excess, then
 * drains that excess along arcs leading one layer deeper. The rounds end when no deficit is in
 * reach, and the last layering is itself the answer.
 */
#include "kernel/boolean/engine/min_cut.h"

#include <algorithm>

namespace csg {

MinCut::MinCut(int nodeCount)
    : m_firstArc(nodeCount, -1), m_excess(nodeCount), m_depth(nodeCount) {}

void MinCut::join(int first, int second, std::int64_t weight) {
  // Both arcs get the full weight, and are pushed back to back so that `arc ^ 1` finds the
  // reverse.
  for (const auto& [tail, head] : {std::pair{first, second}, std::pair{second, first}}) {
    m_arcs.push_back({head, m_firstArc[tail], weight});
    m_firstArc[tail] = static_cast<int>(m_arcs.size()) - 1;
  }
}

// The distance of every node from the nearest excess, or -1. True when a deficit is in reach.
bool MinCut::measureDepths() {
  std::vector<int> queue;
  for (int node = 0; node < std::ssize(m_depth); ++node) {
    m_depth[node] = m_excess[node] > 0 ? 0 : -1;
    if (m_depth[node] == 0) queue.push_back(node);
  }
  bool reached = false;
  for (std::size_t i = 0; i < queue.size(); ++i) {
    const int node = queue[i];
    reached |= m_excess[node] < 0;
    for (int arc = m_firstArc[node]; arc >= 0; arc = m_arcs[arc].next) {
      if (m_arcs[arc].room == 0 || m_depth[m_arcs[arc].head] >= 0) continue;
      m_depth[m_arcs[arc].head] = m_depth[node] + 1;
      queue.push_back(m_arcs[arc].head);
    }
  }
  return reached;
}

// Sends the source's excess to deficits along paths of rising depth (Dinic's blocking flow).
void MinCut::drain(int source, std::vector<int>& untried) {
  std::vector<int> path;
  while (m_excess[source] > 0) {
    const int node = path.empty() ? source : m_arcs[path.back()].head;
    if (m_excess[node] < 0) {
      // With excess 5, a deficit of -3 and a narrowest arc of 4, 3 units flow.
      std::int64_t flow = std::min(m_excess[source], -m_excess[node]);
      for (const int arc : path) flow = std::min(flow, m_arcs[arc].room);
      for (const int arc : path) {
        m_arcs[arc].room -= flow;
        m_arcs[arc ^ 1].room += flow;
      }
      m_excess[source] -= flow;
      m_excess[node] += flow;
      path.clear();
      continue;
    }
    // A reference, so arcs passed over stay skipped for later paths and sources in this round.
    int& arc = untried[node];
    while (arc >= 0 && (m_arcs[arc].room == 0 || m_depth[m_arcs[arc].head] != m_depth[node] + 1)) {
      arc = m_arcs[arc].next;
    }
    if (arc >= 0) {
      path.push_back(arc);
    } else if (path.empty()) {
      return;
    } else {
      // A dead end: at depth -1 no arc leads here again this round.
      m_depth[node] = -1;
      path.pop_back();
    }
  }
}

std::vector<bool> MinCut::solve() {
  while (measureDepths()) {
    std::vector<int> untried = m_firstArc;
    for (int node = 0; node < std::ssize(m_excess); ++node) {
      if (m_excess[node] > 0) drain(node, untried);
    }
  }
  // What the remaining excess still reaches is taken; full arcs bound it.
  std::vector<bool> taken(m_depth.size());
  for (std::size_t node = 0; node < taken.size(); ++node) taken[node] = m_depth[node] >= 0;
  return taken;
}

}  // namespace csg
