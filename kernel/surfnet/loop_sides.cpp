/*
 * Cuts a loop into its sides by joining consecutive half edges on the same list, and withholds the
 * sides when no patch is wanted.
 */
#include "kernel/surfnet/loop_sides.h"

#include <algorithm>

#include "kernel/base/log.h"
#include "kernel/surfnet/point_list.h"

namespace Qsn {

std::vector<Side> sidesOf(const Loop& loop) {
  const std::vector<LoopEdge>& edges = loop.halfEdges;
  const int n = static_cast<int>(edges.size());
  int first = 0;
  // Starting at a change of list keeps a side whole across the end of the array. Example: lists
  // A,A,B,B,A start at index 2 and give two sides, B and A, not three.
  for (int k = 0; k < n; ++k) {
    if (edges[k].polyline != edges[(k + n - 1) % n].polyline) {
      first = k;
      break;
    }
  }
  std::vector<Side> sides;
  for (int step = 0; step < n; ++step) {
    const LoopEdge& edge = edges[(first + step) % n];
    if (!edge.polyline) continue;
    const MK::List<GridPointPtr> points = edge.points();
    if (sides.empty() || sides.back().list != edge.polyline) {
      sides.push_back({edge.polyline, edge.origin, edge.target, points});
      continue;
    }
    Side& side = sides.back();
    side.end = edge.target;
    // The first point repeats the side's last one and is dropped: p,q,r and r,s become p,q,r,s.
    side.points.insert(side.points.end(), points.begin() + std::min(1, points.count()),
                       points.end());
  }
  return sides;
}

std::vector<Side> patchSidesOf(const Loop& loop) {
  std::vector<Side> sides = sidesOf(loop);
  if (sides.empty() ||
      std::ranges::all_of(sides, [](const Side& side) { return side.list->isCurveFixed(); })) {
    logfile::diagnostics() << "skipping an 'outer' loop\n";
    return {};
  }
  return sides;
}

}  // namespace Qsn
