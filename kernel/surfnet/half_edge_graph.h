#pragma once

#include <map>
#include <span>
#include <tuple>

#include "kernel/surfnet/grid_point.h"

namespace GraphAlgorithm {

struct CHalfEdge;

struct Vertex {
  GridPointPtr point;
  int index = 0;  ///< In the order of creation.
  MK::List<CHalfEdge*> outgoing;
};

/// One direction of an edge.
struct CHalfEdge {
  Vertex* target = nullptr;
  CHalfEdge* twin = nullptr;
  /// The next one of its loop. Null while it is free; itself when it is blocked.
  CHalfEdge* next = nullptr;
  int polyline = 0;  ///< The caller's number for what the edge runs along.

  Vertex* origin() const { return twin->target; }
};

/// Half edges in walking order.
using Cycle = MK::List<CHalfEdge*>;

/// The twins, from the last to the first.
Cycle reversed(const Cycle& cycle);
bool allTwinsFree(const Cycle& cycle);
/// The index of the cycle that is `sequence` from some start, or -1.
int findCycle(std::span<const Cycle> cycles, const Cycle& sequence);

class Graph {
 public:
  Graph() = default;
  Graph(const Graph&) = delete;
  Graph& operator=(const Graph&) = delete;

  /// Points in the same place are one vertex.
  Vertex& addVertex(const GridPointPtr& point);
  /// An edge that is there already is not doubled. `oneWay` blocks the way back.
  void addEdge(const GridPointPtr& from, const GridPointPtr& to, int polyline, bool oneWay = false);
  int vertexCount() const { return static_cast<int>(m_vertices.size()); }

  /// The cycles of exactly `length` free half edges that walk no edge both ways. The search is
  /// exhaustive; it starts from each half edge that no cycle found so far contains.
  std::vector<Cycle> findCycles(int length) const;
  /// Makes a loop of the cycle, which takes its half edges out of later searches.
  static void linkCycle(const Cycle& cycle);

 private:
  CHalfEdge& halfEdge(Vertex& from, Vertex& to, int polyline);

  std::map<Point3f, Vertex> m_vertices;
  /// By target, polyline and origin, which is the order in which searches start.
  std::map<std::tuple<int, int, int>, std::unique_ptr<CHalfEdge>> m_halfEdges;
};

}  // namespace GraphAlgorithm
