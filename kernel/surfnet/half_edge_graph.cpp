/*
 * Finds closed walks of a given length in a graph of paired half edges. addEdge creates both
 * directions and joins them as twins, findCycles searches the free ones, and linkCycle sets `next`
 * along a chosen cycle, which later searches then skip.
 */
#include "kernel/surfnet/half_edge_graph.h"

namespace GraphAlgorithm {
namespace {

// Searches depth first, with `path` as a shared stack that is restored after each step. A walk
// that is back at its start too early is dropped: with length 4, a triangle is neither kept nor
// extended.
void extendPath(Cycle& path, int length, std::vector<Cycle>& cycles) {
  const Vertex* start = path.front()->origin();
  for (CHalfEdge* step : path.back()->target->outgoing) {
    if (step->next || path.contains(step->twin)) continue;
    path.push_back(step);
    const bool isFull = path.count() == length;
    if (step->target == start) {
      if (isFull) cycles.push_back(path);
    } else if (!isFull) {
      extendPath(path, length, cycles);
    }
    path.pop_back();
  }
}

}  // namespace

Cycle reversed(const Cycle& cycle) {
  Cycle twins;
  for (auto edge = cycle.rbegin(); edge != cycle.rend(); ++edge) twins.addUnique((*edge)->twin);
  return twins;
}

bool allTwinsFree(const Cycle& cycle) {
  return std::ranges::none_of(cycle, [](const CHalfEdge* edge) { return edge->twin->next; });
}

int findCycle(std::span<const Cycle> cycles, const Cycle& sequence) {
  for (int i = 0; i < std::ssize(cycles) && !sequence.empty(); ++i) {
    Cycle turned = cycles[i];
    // If the front of `sequence` is not in the cycle, nothing turns and the comparison fails.
    std::ranges::rotate(turned, std::ranges::find(turned, sequence.front()));
    if (turned == sequence) return i;
  }
  return -1;
}

Vertex& Graph::addVertex(const GridPointPtr& point) {
  const int index = vertexCount();
  // An existing vertex keeps its first point and index; the new point is ignored.
  return m_vertices.try_emplace(point->position(), Vertex{point, index, {}}).first->second;
}

CHalfEdge& Graph::halfEdge(Vertex& from, Vertex& to, int polyline) {
  std::unique_ptr<CHalfEdge>& edge = m_halfEdges[{to.index, polyline, from.index}];
  if (!edge) {
    edge = std::make_unique<CHalfEdge>(CHalfEdge{.target = &to, .polyline = polyline});
    from.outgoing.Add(edge.get());
  }
  return *edge;
}

void Graph::addEdge(const GridPointPtr& from, const GridPointPtr& to, int polyline, bool oneWay) {
  Vertex& start = addVertex(from);
  Vertex& end = addVertex(to);
  CHalfEdge& forward = halfEdge(start, end, polyline);
  CHalfEdge& backward = halfEdge(end, start, polyline);
  forward.twin = &backward;
  backward.twin = &forward;
  // Pointing to itself makes `next` non-null, which is all the search tests.
  if (oneWay) backward.next = &backward;
}

std::vector<Cycle> Graph::findCycles(int length) const {
  std::vector<Cycle> cycles;
  if (length < 2) return cycles;
  for (const auto& entry : m_halfEdges) {
    CHalfEdge* start = entry.second.get();
    const auto containsStart = [&](const Cycle& cycle) { return cycle.contains(start); };
    // Without the second test, a cycle would be found again from each of its half edges.
    if (start->next || std::ranges::any_of(cycles, containsStart)) continue;
    Cycle path{start};
    extendPath(path, length, cycles);
  }
  return cycles;
}

void Graph::linkCycle(const Cycle& cycle) {
  for (int i = 0; i < cycle.count(); ++i) cycle[i]->next = cycle[(i + 1) % cycle.count()];
}

}  // namespace GraphAlgorithm
