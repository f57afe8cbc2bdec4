#pragma once

#include "kernel/base/data_point.h"
#include "kernel/surfnet/face.h"
#include "kernel/surfnet/half_edge_graph.h"

class COffset_Grid;

// What a cycle of a grid's graph looks like in space. A half edge's `polyline` is the index of its
// list, whose curve has been computed.

namespace Qsn {

LoopEdge loopEdgeOf(const GraphAlgorithm::CHalfEdge& edge, const COffset_Grid& grid);

/// All points of the lists along the cycle, with their normals.
CDataPointList collectCyclePoints(const GraphAlgorithm::Cycle& cycle, const COffset_Grid& grid);

enum class CycleOrientation {
  CounterClockwise,  ///< As seen against the normals.
  Clockwise,
  BadLoop  ///< It bounds no region: it stands across the mesh, or another list leads into it.
};

CycleOrientation getOrientation(const GraphAlgorithm::Cycle& cycle, const COffset_Grid& grid);

}  // namespace Qsn
