#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

/// A graph that `AStarPathfinder` walks. Nodes are non-negative ids.
class IMap {
 public:
  virtual ~IMap() = default;

  /// Replaces `successors` by the neighbours of `node`.
  virtual void getSuccessors(int node, std::vector<int>& successors) = 0;
  /// The cost of the step between two neighbours. The search walks outwards from its start and
  /// asks for the step back: `from` is the node found, `to` the one it was found from.
  virtual int getCost(int from, int to) = 0;
  virtual int getHeuristic(int from, int goal) = 0;
  /// Whether the search may enter a node among the successors, asked once of each node when its
  /// turn comes rather than when it is met: a map whose judgement is dear spares it for the nodes
  /// met that the search never reaches. A node refused is closed without being expanded, and
  /// costs the search no expansion; the paths are those of a map whose successors leave it out.
  virtual bool admits(int /*node*/) { return true; }
  /// A bound on the ids of the nodes, where the map knows one; 0 where not. With it a search
  /// keeps which nodes it has met in a byte a node, which it reads far faster than its records.
  virtual int nodeCount() const { return 0; }

  /// Ends the search on this map without a path. May be called from another thread.
  void setStop() { m_stop = true; }
  bool isStopped() const { return m_stop; }

 private:
  std::atomic<bool> m_stop = false;
};

class AStarListener {
 public:
  virtual ~AStarListener() = default;
  /// The search has ended. The path runs from the goal to the start; it is empty if there is none.
  virtual void pathFound(const std::vector<int>& path) = 0;
};

/// A* search in integer costs, run in one call or a few expansions at a time.
class AStarPathfinder {
 public:
  explicit AStarPathfinder(AStarListener* listener = nullptr);

  void setListener(AStarListener* listener) { m_listener = listener; }

  /// Whether a waiting node takes a cheaper way when one is found. On by default; without it the
  /// path need not be the cheapest.
  void setReparent(bool reparent) { m_reparent = reparent; }
  bool getReparent() const { return m_reparent; }

  /// Begins a search on `map`, which must outlive it. Negative ids leave nothing to search.
  void start(IMap& map, int from, int to);
  /// Expands up to five nodes. True once the search has ended.
  bool step();
  /// A whole search, of which the listener is not told. Returns `getPath()`.
  std::vector<int> findPath(IMap& map, int from, int to);
  void reset();

  /// Goal first, start last; empty until the goal is reached.
  const std::vector<int>& getPath() const { return m_path; }
  const std::string& getStatus() const { return m_status; }
  bool isOpen(int node) const;
  bool isClosed(int node) const;

 private:
  // Sums are wider than single costs: maps mark a step as unreachable by a cost near INT_MAX.
  struct PathNode {
    std::int64_t costFromStart = 0;
    int heuristic = 0;
    int parent = -1;
    bool closed = false;
  };
  /// A waiting node by its estimate, and its heuristic: the estimate and the node order the heap,
  /// and the estimate less the heuristic is the cost from the start, which spares the node's
  /// expansion a look into the records. Sixteen bytes, four to a cache line.
  struct Entry {
    std::int64_t estimate = 0;
    int node = -1;
    int heuristic = 0;
    std::int64_t costFromStart() const { return estimate - heuristic; }
    bool operator<(const Entry& other) const {
      return estimate != other.estimate ? estimate < other.estimate : node < other.node;
    }
  };

  /// The waiting nodes, least first, in a heap of four children a node: half as deep as a binary
  /// one, and a node's children share a cache line or two. Its order is the entries' own, which no
  /// two entries share, so the nodes come out as from any heap.
  class OpenHeap {
   public:
    bool empty() const { return m_entries.empty(); }
    const Entry& top() const { return m_entries.front(); }
    void push(const Entry& entry);
    void pop();
    void clear() { m_entries.clear(); }

   private:
    static constexpr std::size_t kArity = 4;
    std::vector<Entry> m_entries;
  };

  /// The waiting nodes, least first, as from one heap. A search whose heuristic never promises
  /// more than a step costs draws its nodes by estimates that only grow, and most of its nodes wait
  /// in buckets of one estimate each over a window ahead of the least: a node is drawn from the few
  /// of its estimate, by id, where a heap of the millions that a search over a CT's voxels keeps
  /// waiting sifted each through a score of levels. Those beyond the window wait in a heap until it
  /// reaches them, and those below the least of the buckets, which only a heuristic that promises
  /// more than a step costs can make, in a heap of their own, drawn first.
  class OpenQueue {
   public:
    bool empty() const { return m_count == 0; }
    void push(const Entry& entry);
    /// The least entry, removed. Not of an empty queue.
    Entry pop();
    void clear();

   private:
    static constexpr std::int64_t kWindow = std::int64_t{1} << 12;
    /// A bucket's heap by id, the least on top.
    static bool laterNode(const Entry& a, const Entry& b) { return a.node > b.node; }
    std::vector<Entry>& bucketOf(std::int64_t estimate) {
      return m_buckets[static_cast<std::size_t>(estimate & (kWindow - 1))];
    }

    /// By estimate modulo the window; the one of `m_least` a heap by id, the others in no order.
    std::vector<std::vector<Entry>> m_buckets;
    /// The estimate of the bucket drawn from. Every entry in a bucket lies within the window from
    /// it, every one in `m_beyond` past the window, every one in `m_below` below it.
    std::int64_t m_least = 0;
    std::size_t m_count = 0, m_inBuckets = 0;
    OpenHeap m_below, m_beyond;
  };

  /// The nodes the search has met, by id: open addressing in one array. A search over a CT's
  /// voxels meets millions, and a node-based map spent most of each step finding them.
  class NodeTable {
   public:
    /// The node's record, made empty where the search has not met it.
    PathNode& operator[](int node);
    PathNode* find(int node);
    const PathNode* find(int node) const;
    void clear();

   private:
    struct Slot {
      int node = -1;
      PathNode record;
    };
    std::size_t slotOf(int node) const;
    void grow();

    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
  };

  void addToOpen(int node, const PathNode& record);
  /// The waiting node of the lowest estimate, -1 where none waits; `costFromStart` its cost.
  int popBest(std::int64_t& costFromStart);
  void expand(int node, std::int64_t costSoFar);
  void tracePath();

  IMap* m_map = nullptr;
  AStarListener* m_listener;
  bool m_reparent = true;
  int m_goal = -1;
  NodeTable m_nodes;
  struct Release {
    void operator()(void* bytes) const;
  };
  /// Of each node below the map's `nodeCount`, whether the search has met it and closed it.
  std::unique_ptr<std::uint8_t[], Release> m_flags;
  /// Without reparenting, where the map bounds its nodes: each node's parent by id, written when
  /// the node is met and read only of nodes met, in place of the records. A node met keeps the way
  /// it was met by, and its cost waits in the heap.
  std::unique_ptr<int[], Release> m_parents;
  OpenQueue m_open;
  std::vector<int> m_successors;
  std::vector<int> m_path;
  std::string m_status;
};
