#pragma once

#include <algorithm>
#include <utility>

#include "kernel/base/containers.h"

namespace Mesh {

/// One side of a polygon, directed as its corners run. Its length is `mesh.getEdgeLength(edge)`.
struct CPolygonEdge {
  int from = -1;
  int to = -1;
  int polygon = -1;
  int opposite = -1;  ///< Another polygon with a side between the same vertices, or -1.
  int sideCount = 0;  ///< Sides between these vertices: 1 on the boundary, 2 inside a manifold.

  bool isBoundary() const { return opposite < 0; }
  bool touches(int vertex) const { return from == vertex || to == vertex; }
  int otherEnd(int vertex) const { return from == vertex ? to : from; }
  /// The smaller vertex first.
  std::pair<int, int> vertexPair() const { return std::minmax(from, to); }

  bool operator==(const CPolygonEdge&) const = default;
};

/// Copies of sides, so they outlast changes of their mesh.
using EdgeList = MK::List<CPolygonEdge>;

}  // namespace Mesh
