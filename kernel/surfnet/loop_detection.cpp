/*
 * Finds the closed loops between crossing lists by searching a graph whose nodes are the points
 * that lists share and whose edges are the stretches between them. Each length gets a pass: the
 * candidates are reduced to one direction each, sorted by the volume of their bounding box and
 * examined in that order. A cycle that passes is linked in the graph and stored as a Loop, so
 * earlier passes influence later ones and the order of lengths and volumes matters.
 */
#include "kernel/surfnet/loop_detection.h"

#include <set>

#include "kernel/base/log.h"
#include "kernel/nurbs/construction/interpolation.h"
#include "kernel/nurbs/construction/point_surfaces.h"
#include "kernel/surfnet/cycle_shape.h"
#include "kernel/surfnet/offset_grid.h"

using namespace GraphAlgorithm;

namespace Qsn {
namespace {

constexpr int kMaxLoopLength = 24;

/// Between exactly four lists, a node at which a side only goes on is no corner.
MK::Set<int> cornersOf(const Cycle& cycle) {
  std::set<int> polylines;
  for (const CHalfEdge* edge : cycle) polylines.insert(edge->polyline);
  MK::Set<int> corners;
  for (int i = 0; i < cycle.count(); ++i) {
    // The target of edge i is the node between edges i and i + 1. Example: edges on lists
    // 1,1,2,3,4 span four lists, so the node between the first two is left out and four corners
    // remain; edges on 1,1,2,3 span three, so all four nodes are corners.
    const bool goesOn = cycle[i]->polyline == cycle[(i + 1) % cycle.count()]->polyline;
    if (!goesOn || polylines.size() != 4) corners.insert(cycle[i]->target->point->serial);
  }
  return corners;
}

class LoopDetector : private CProgressFeature {
 public:
  LoopDetector(const COffset_Grid& grid, MK::List<MK::List<int>>* cycleNodeLists)
      : m_grid(grid), m_cycleNodeLists(cycleNodeLists) {
    progress = grid.progress;
  }

  std::vector<Loop> run() {
    buildGraph();
    if (progress) progress->setText("update loops");
    const int longest = std::min(m_graph.vertexCount(), kMaxLoopLength);
    for (int length = 2; length <= longest && !isCancelled(); ++length) {
      const std::vector<Cycle> firstPassList = runPass(length, 0, {});
      // Of three lists between the same two nodes, one pass finds only one of the two regions.
      if (length == 2) runPass(length, 1, firstPassList);
    }
    // The loops are moved out, so a detector serves for one run.
    return std::move(m_loops);
  }

 private:
  void buildGraph() {
    startProgress(m_grid.listCount());
    for (int index = 0; index < m_grid.listCount() && stepProgress(); ++index) {
      COffset_PointList& list = *m_grid.getPointList(index);
      if (!list.curve()) list.interpolate();
      if (list.breakParams().empty()) list.refreshBreakParams();
      GridPointPtr previous;
      for (const GridPointPtr& point : list.points()) {
        // Points on one list only are passed over, so an edge may span many of them. Example: use
        // counts 2,1,1,2,3 along a list give two edges, from the first point to the fourth and
        // from there to the fifth.
        if (point->useCount < 2) continue;
        if (previous == point) {
          logfile::diagnostics() << "adding a sel pointing edge " << point->serial << '\n';
        }
        if (previous) m_graph.addEdge(previous, point, index);
        previous = point;
      }
    }
  }

  /// One direction of each cycle, and neither of those whose other side is in `taken`.
  std::vector<Cycle> candidates(int length, const std::vector<Cycle>& taken) const {
    std::vector<Cycle> found = m_graph.findCycles(length);
    if (logfile::isLogging()) logfile::diagnostics() << "#raw cycles=" << found.size() << '\n';
    std::vector<Cycle> kept;
    for (Cycle& cycle : found) {
      const Cycle back = reversed(cycle);
      // A region seen from its other side is the same cycle reversed, hence the test of `back`
      // against the earlier pass and against those kept so far.
      if (findCycle(taken, back) >= 0) {
        if (logfile::isLogging()) logfile::diagnostics() << "removing cycle from first pass\n";
      } else if (findCycle(kept, back) < 0) {
        kept.push_back(std::move(cycle));
      }
    }
    return kept;
  }

  /// Small regions claim their sides before larger ones. Returns the cycles that became loops.
  std::vector<Cycle> runPass(int length, int pass, const std::vector<Cycle>& taken) {
    if (logfile::isLogging()) {
      logfile::diagnostics() << "start detection on LoopLength = " << length << " pass=" << pass
                             << '\n';
    }
    std::multimap<double, Cycle> byVolume;
    for (Cycle& cycle : candidates(length, taken)) {
      const CDataPointList points = collectCyclePoints(cycle, m_grid);
      // Normals nearly in the points' plane: a cycle that runs round the mesh like a belt.
      if (points.empty() || normalsNearlyInPlane(points)) continue;
      const Box3d box = points.boundingBox();
      const Vec3d size = box.max - box.min;
      // Equal volumes must not displace each other, hence the multimap, which keeps them in the
      // order found. A flat cycle parallel to two axes, say 4 x 2 x 0, has volume 0 and comes
      // before any with depth.
      byVolume.emplace(size.x() * size.y() * size.z(), std::move(cycle));
    }
    if (logfile::isLogging()) {
      logfile::diagnostics() << "pass=" << pass << " loopLength=" << length
                             << " #cycles=" << byVolume.size() << '\n';
    }
    startProgress(static_cast<int>(byVolume.size()));
    std::vector<Cycle> accepted;
    for (auto& entry : byVolume) {
      if (!stepProgress()) break;
      // examine() may turn the cycle round in place, so the list returned holds the direction that
      // was linked, which the second pass compares with.
      if (examine(entry.second)) accepted.push_back(entry.second);
    }
    return accepted;
  }

  /// Turns a clockwise cycle round.
  bool examine(Cycle& cycle) {
    // Node lists are recorded before the tests, so they include cycles that are then rejected, in
    // the direction in which they were found.
    if (m_cycleNodeLists) {
      MK::List<int>& nodes = m_cycleNodeLists->emplace_back();
      for (const CHalfEdge* edge : cycle) nodes.Add(edge->target->point->serial);
    }
    const CycleOrientation orientation = getOrientation(cycle, m_grid);
    if (orientation == CycleOrientation::BadLoop) return false;
    if (orientation == CycleOrientation::Clockwise) {
      // Turning round means running along the twins, so each of them has to be free.
      if (!allTwinsFree(cycle)) return false;
      cycle = reversed(cycle);
      // Brings the last edge to the front: A,B,C becomes C,A,B. The cyclic order stays and only
      // the starting edge moves.
      std::rotate(cycle.begin(), cycle.end() - 1, cycle.end());
    }
    Graph::linkCycle(cycle);

    Loop& loop = m_loops.emplace_back();
    for (const CHalfEdge* edge : cycle) loop.halfEdges.push_back(loopEdgeOf(*edge, m_grid));
    loop.corners = cornersOf(cycle);
    if (logfile::isLogging() && cycle.count() <= 6) {
      const auto outline = polylineCurve(collectCyclePoints(cycle, m_grid), true);
      logfile::dumpGeometry("loops.out", outline.get(), std::ios::app);
    }
    return true;
  }

  const COffset_Grid& m_grid;
  MK::List<MK::List<int>>* m_cycleNodeLists;
  Graph m_graph;
  std::vector<Loop> m_loops;
};

}  // namespace

std::vector<Loop> detectLoops(const COffset_Grid& grid, MK::List<MK::List<int>>* cycleNodeLists) {
  return LoopDetector(grid, cycleNodeLists).run();
}

}  // namespace Qsn
