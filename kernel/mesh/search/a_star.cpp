#include "kernel/mesh/search/a_star.h"

namespace {

constexpr int kExpansionsPerStep = 5;
constexpr const char* kIdleStatus = "Right Click to Toggle tile.  Left Click to Find Path.";

}  // namespace

AStarPathfinder::AStarPathfinder(AStarListener* listener)
    : m_listener(listener), m_status(kIdleStatus) {}

void AStarPathfinder::reset() {
  m_map = nullptr;
  m_nodes.clear();
  m_open = {};
  m_path.clear();
  m_status = kIdleStatus;
}

void AStarPathfinder::start(IMap& map, int from, int to) {
  reset();
  if (from < 0 || to < 0) return;
  m_map = &map;
  m_goal = to;
  addToOpen(from, {.heuristic = map.getHeuristic(from, to)});
}

bool AStarPathfinder::step() {
  if (!m_map) return true;
  for (int i = 0; i < kExpansionsPerStep; ++i) {
    const int node = m_map->isStopped() ? -1 : popBest();
    if (node >= 0 && node != m_goal) {
      expand(node);
      continue;
    }
    if (node < 0) {
      m_status = "No Path Found.";
    } else {
      tracePath();
    }
    m_map = nullptr;
    if (m_listener) m_listener->pathFound(m_path);
    return true;
  }
  m_status = "Still Working...";
  return false;
}

std::vector<int> AStarPathfinder::findPath(IMap& map, int from, int to) {
  start(map, from, to);
  AStarListener* const listener = std::exchange(m_listener, nullptr);
  while (!step()) {
  }
  m_listener = listener;
  if (m_path.empty()) m_status = "Sorry, Boss.  No Path Found :-/";
  return m_path;
}

bool AStarPathfinder::isOpen(int node) const {
  const auto found = m_nodes.find(node);
  return found != m_nodes.end() && !found->second.closed;
}

bool AStarPathfinder::isClosed(int node) const {
  const auto found = m_nodes.find(node);
  return found != m_nodes.end() && found->second.closed;
}

void AStarPathfinder::addToOpen(int node, const PathNode& record) {
  m_nodes[node] = record;
  m_open.emplace(record.costFromStart + record.heuristic, node);
}

// A node that took a cheaper way waits in the heap twice; its dearer entry comes out after it has
// been closed.
int AStarPathfinder::popBest() {
  while (!m_open.empty()) {
    const int node = m_open.top().second;
    m_open.pop();
    if (!std::exchange(m_nodes[node].closed, true)) return node;
  }
  return -1;
}

void AStarPathfinder::expand(int node) {
  const std::int64_t costSoFar = m_nodes[node].costFromStart;
  m_map->getSuccessors(node, m_successors);
  for (const int next : m_successors) {
    const auto known = m_nodes.find(next);
    const bool isNew = known == m_nodes.end();
    if (!isNew && (known->second.closed || !m_reparent)) continue;
    const std::int64_t cost = costSoFar + m_map->getCost(next, node);
    if (!isNew && cost >= known->second.costFromStart) continue;
    const int heuristic = isNew ? m_map->getHeuristic(next, m_goal) : known->second.heuristic;
    addToOpen(next, {.costFromStart = cost, .heuristic = heuristic, .parent = node});
  }
}

void AStarPathfinder::tracePath() {
  for (int node = m_goal; node >= 0; node = m_nodes[node].parent) m_path.push_back(node);
  m_status = m_path.size() > 30   ? "Longest.  Path.  Ever."
             : m_path.size() > 20 ? "My legs are Tired. :-("
                                  : kIdleStatus;
}
