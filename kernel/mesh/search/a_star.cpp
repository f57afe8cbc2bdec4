/*
 * Runs an A* search over the integer ids of a map, in slices of a few expansions or in one call.
 * start empties the state and queues the first node; step then draws the least estimate, closes
 * that node and queues its successors, until the goal comes out, the queue runs dry or the map is
 * stopped. What is known of a node is kept as table records alone, as a byte a node beside the
 * records, or as a byte and a parent. start makes that choice, and the later code reads it from
 * which of the two arrays are null.
 */
#include "kernel/mesh/search/a_star.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int kExpansionsPerStep = 5;
// A node's byte where the map bounds its nodes.
constexpr std::uint8_t kMet = 1, kClosed = 2;
constexpr const char* kIdleStatus = "Right Click to Toggle tile.  Left Click to Find Path.";

}  // namespace

// Half full at most, so that a search along a run of taken slots stays short.
std::size_t AStarPathfinder::NodeTable::slotOf(int node) const {
  // The multiplication scatters neighbouring ids, and the high half of the product picks the slot.
  // The mask works only for a size that is a power of two, which grow keeps by starting at 1024
  // and doubling. An empty table must not get here.
  const std::uint64_t mixed = static_cast<std::uint64_t>(node) * 0x9E3779B97F4A7C15ULL;
  const std::size_t mask = m_slots.size() - 1;
  std::size_t at = static_cast<std::size_t>(mixed >> 32) & mask;
  while (m_slots[at].node != node && m_slots[at].node >= 0) at = (at + 1) & mask;
  return at;
}

void AStarPathfinder::NodeTable::grow() {
  std::vector<Slot> old =
      std::exchange(m_slots, std::vector<Slot>(std::max<std::size_t>(1024, 2 * m_slots.size())));
  // A slot depends on the table's size, so each record has to be placed anew.
  for (const Slot& slot : old) {
    if (slot.node >= 0) m_slots[slotOf(slot.node)] = slot;
  }
}

AStarPathfinder::PathNode& AStarPathfinder::NodeTable::operator[](int node) {
  // Growing comes before the lookup because it moves the records. With 1024 slots the 512th node
  // still fits, and the next call doubles the table, even for a known node. References and
  // pointers got earlier are dead after that.
  if (2 * (m_count + 1) > m_slots.size()) grow();
  Slot& slot = m_slots[slotOf(node)];
  if (slot.node < 0) slot = {node, {}}, ++m_count;
  return slot.record;
}

AStarPathfinder::PathNode* AStarPathfinder::NodeTable::find(int node) {
  if (m_slots.empty()) return nullptr;
  Slot& slot = m_slots[slotOf(node)];
  return slot.node >= 0 ? &slot.record : nullptr;
}

const AStarPathfinder::PathNode* AStarPathfinder::NodeTable::find(int node) const {
  return const_cast<NodeTable*>(this)->find(node);
}

void AStarPathfinder::OpenHeap::push(const Entry& entry) {
  std::size_t at = m_entries.size();
  m_entries.push_back(entry);
  while (at > 0) {
    // Entry 9 has parent 2, whose children are 9 to 12. Parents move down into the gap, and the
    // new entry is written once, where the gap ends.
    const std::size_t parent = (at - 1) / kArity;
    if (!(entry < m_entries[parent])) break;
    m_entries[at] = m_entries[parent];
    at = parent;
  }
  m_entries[at] = entry;
}

void AStarPathfinder::OpenHeap::pop() {
  // The last entry refills the gap at the root: the least child moves up until none is less than
  // it. The heap must not be empty.
  const Entry last = m_entries.back();
  m_entries.pop_back();
  const std::size_t count = m_entries.size();
  if (count == 0) return;
  std::size_t at = 0;
  for (;;) {
    const std::size_t first = at * kArity + 1;
    if (first >= count) break;
    std::size_t least = first;
    const std::size_t end = std::min(first + kArity, count);
    for (std::size_t child = first + 1; child < end; ++child) {
      if (m_entries[child] < m_entries[least]) least = child;
    }
    if (!(m_entries[least] < last)) break;
    m_entries[at] = m_entries[least];
    at = least;
  }
  m_entries[at] = last;
}

void AStarPathfinder::OpenQueue::push(const Entry& entry) {
  // An empty queue ties nothing to the old window, so its first entry sets the new start.
  if (m_count++ == 0) m_least = entry.estimate;
  if (entry.estimate < m_least) {
    m_below.push(entry);
    return;
  }
  // With m_least at 5000 the window ends at 9095, in bucket 903, just before bucket 904 of 5000
  // itself. 9096 would share that bucket with 5000, so it waits beyond.
  if (entry.estimate - m_least >= kWindow) {
    m_beyond.push(entry);
    return;
  }
  if (m_buckets.empty()) m_buckets.resize(static_cast<std::size_t>(kWindow));
  std::vector<Entry>& bucket = bucketOf(entry.estimate);
  bucket.push_back(entry);
  if (entry.estimate == m_least) std::ranges::push_heap(bucket, laterNode);
  ++m_inBuckets;
}

AStarPathfinder::Entry AStarPathfinder::OpenQueue::pop() {
  --m_count;
  if (!m_below.empty()) {
    const Entry least = m_below.top();
    m_below.pop();
    return least;
  }
  if (m_buckets.empty()) m_buckets.resize(static_cast<std::size_t>(kWindow));
  // m_least leaves a bucket only when it is empty, and that bucket can then take the estimate 4096
  // higher. The loop ends because the queue is not empty: with nothing below, an entry waits in a
  // bucket or beyond.
  while (bucketOf(m_least).empty()) {
    // On to the next estimate, or where the buckets are empty to the least beyond them; the
    // window's new end takes in those beyond that it reaches.
    m_least = m_inBuckets > 0 ? m_least + 1 : m_beyond.top().estimate;
    while (!m_beyond.empty() && m_beyond.top().estimate - m_least < kWindow) {
      bucketOf(m_beyond.top().estimate).push_back(m_beyond.top());
      ++m_inBuckets;
      m_beyond.pop();
    }
    std::ranges::make_heap(bucketOf(m_least), laterNode);
  }
  std::vector<Entry>& bucket = bucketOf(m_least);
  std::ranges::pop_heap(bucket, laterNode);
  const Entry least = bucket.back();
  bucket.pop_back();
  --m_inBuckets;
  return least;
}

void AStarPathfinder::OpenQueue::clear() {
  // The walk over all 4096 buckets is skipped when they hold nothing. Cleared buckets keep their
  // memory for the next search.
  if (m_inBuckets > 0) {
    for (std::vector<Entry>& bucket : m_buckets) bucket.clear();
  }
  m_below.clear();
  m_beyond.clear();
  m_count = m_inBuckets = 0;
  m_least = 0;
}

void AStarPathfinder::Release::operator()(void* bytes) const { std::free(bytes); }

void AStarPathfinder::NodeTable::clear() {
  m_slots.clear();
  m_count = 0;
}

AStarPathfinder::AStarPathfinder(AStarListener* listener)
    : m_listener(listener), m_status(kIdleStatus) {}

void AStarPathfinder::reset() {
  m_map = nullptr;
  m_nodes.clear();
  m_flags.reset();
  m_parents.reset();
  m_open.clear();
  m_path.clear();
  m_status = kIdleStatus;
}

void AStarPathfinder::start(IMap& map, int from, int to) {
  reset();
  // With m_map left null, step reports the end at once and tells no listener.
  if (from < 0 || to < 0) return;
  m_map = &map;
  m_goal = to;
  // Zeroed pages that the system maps on their first write: a search meets a few million of a
  // CT's hundred million voxels.
  if (const int count = map.nodeCount(); count > 0) {
    // Ids index both arrays unchecked, so the start, the goal and the successors must lie below
    // the count.
    m_flags.reset(static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(count), 1)));
    // Read of the nodes met alone, so left as the system gives them. Where either cannot be had
    // the records serve.
    if (m_flags && !m_reparent)
      m_parents.reset(
          static_cast<int*>(std::malloc(static_cast<std::size_t>(count) * sizeof(int))));
  }
  // The start keeps the default parent of -1, on which tracePath ends.
  addToOpen(from, {.heuristic = map.getHeuristic(from, to)});
}

bool AStarPathfinder::step() {
  if (!m_map) return true;
  for (int i = 0; i < kExpansionsPerStep; ++i) {
    std::int64_t costSoFar = 0;
    // A stop is noticed between expansions and ends the search like an empty queue, with an empty
    // path. Stale and refused nodes are passed over inside popBest and use up none of the five.
    const int node = m_map->isStopped() ? -1 : popBest(costSoFar);
    if (node >= 0 && node != m_goal) {
      expand(node, costSoFar);
      continue;
    }
    if (node < 0) {
      m_status = "No Path Found.";
    } else {
      tracePath();
    }
    // Cleared before the listener runs, so that a search started from there keeps its map, and a
    // later step does not report the same end twice.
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
  // A closed node's byte holds both bits, so equality with kMet means still waiting. The bytes are
  // asked first because the records' closed stays false while they exist.
  if (m_flags) return node >= 0 && m_flags[node] == kMet;
  const PathNode* found = node >= 0 ? m_nodes.find(node) : nullptr;
  return found && !found->closed;
}

bool AStarPathfinder::isClosed(int node) const {
  if (m_flags) return node >= 0 && (m_flags[node] & kClosed) != 0;
  const PathNode* found = node >= 0 ? m_nodes.find(node) : nullptr;
  return found && found->closed;
}

void AStarPathfinder::addToOpen(int node, const PathNode& record) {
  if (m_parents)
    m_parents[node] = record.parent;
  else
    m_nodes[node] = record;
  if (m_flags) m_flags[node] |= kMet;
  // The entry gives its cost back when drawn: cost 30 and heuristic 12 wait as 42, and 42 - 12 is
  // 30.
  m_open.push({record.costFromStart + record.heuristic, node, record.heuristic});
}

// A node that took a cheaper way waits in the queue twice; its dearer entry comes out after it has
// been closed.
int AStarPathfinder::popBest(std::int64_t& costFromStart) {
  while (!m_open.empty()) {
    const Entry least = m_open.pop();
    const int node = least.node;
    costFromStart = least.costFromStart();
    if (m_flags) {
      // Closed before the map is asked, so a refused node is not asked about again when a second
      // entry of it comes out.
      if (std::exchange(m_flags[node], m_flags[node] | kClosed) & kClosed) continue;
    } else if (std::exchange(m_nodes[node].closed, true)) {
      continue;
    }
    if (m_map->admits(node)) return node;
  }
  return -1;
}

void AStarPathfinder::expand(int node, std::int64_t costSoFar) {
  m_map->getSuccessors(node, m_successors);
  if (m_parents) {
    // Without reparenting a node met once is done with, however it was met.
    for (const int next : m_successors) {
      // addToOpen marks the node at once, so a successor listed twice is queued once.
      if (m_flags[next]) continue;
      const std::int64_t cost = costSoFar + m_map->getCost(next, node);
      addToOpen(
          next,
          {.costFromStart = cost, .heuristic = m_map->getHeuristic(next, m_goal), .parent = node});
    }
    return;
  }
  for (const int next : m_successors) {
    // Without reparenting a node met once is done with, however it was met.
    if (m_flags && !m_reparent && m_flags[next]) continue;
    if (m_flags && (m_flags[next] & kClosed)) continue;
    // The byte of an unmet node spares the table lookup. The pointer must not be used after
    // addToOpen, which may grow the table.
    const PathNode* known = m_flags && !m_flags[next] ? nullptr : m_nodes.find(next);
    const bool isNew = !known;
    if (!isNew && (known->closed || !m_reparent)) continue;
    const std::int64_t cost = costSoFar + m_map->getCost(next, node);
    if (!isNew && cost >= known->costFromStart) continue;
    // Keeping the heuristic lowers the new estimate by just the cost saved, so the new entry comes
    // out before the stale one.
    const int heuristic = isNew ? m_map->getHeuristic(next, m_goal) : known->heuristic;
    addToOpen(next, {.costFromStart = cost, .heuristic = heuristic, .parent = node});
  }
}

void AStarPathfinder::tracePath() {
  // Nodes are appended, so m_path must be empty, as reset leaves it. A start equal to the goal
  // gives a path of one node.
  for (int node = m_goal; node >= 0; node = m_parents ? m_parents[node] : m_nodes[node].parent)
    m_path.push_back(node);
  // Both ends count: 31 nodes get the first message, 21 to 30 the second.
  m_status = m_path.size() > 30   ? "Longest.  Path.  Ever."
             : m_path.size() > 20 ? "My legs are Tired. :-("
                                  : kIdleStatus;
}
