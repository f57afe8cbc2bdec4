#pragma once

#include "kernel/surfnet/boundary_search.h"
#include "kernel/surfnet/grid_point.h"

class COffset_Grid;
namespace Qsn {
class Loop;
}

// Where a loop's corners lie on the four-sided patch of its face.

/// The side that joins two corners, in either order; `undefinedPosition`, with a diagnostic, for
/// any other pair.
BoundaryPosition sideBetweenCorners(BoundaryPosition a, BoundaryPosition b);

/// On a patch with a collapsed side, the corner at the other end of the lowest such side; any
/// other code, and every code of a patch without one, as it is.
BoundaryPosition cornerForDegenerateSide(BoundaryPosition code, const iTorv::NurbsSurf* patch);

/// For each point of a loop, 1 where it passes from one list to another, else 0; `listIndices`
/// the index of the list that carries the piece from each point to the next. Returns the number
/// of corners.
int classifyLoopCorners(const MK::List<GridPointPtr>& points, const COffset_Grid& grid,
                        MK::List<int>& attributes, MK::List<int>& listIndices);

/// Matches four corner points with the patch's corners, the nearest pairs first. False for any
/// other count.
bool assignCornerPositions(std::span<const GridPointPtr> corners, const iTorv::NurbsSurf& patch,
                           MK::List<CPointOnSurfaceBoundary>& positions);

/// The point of a boundary position: the side's point at its parameter, a corner's control point.
/// (0, 0, 0), with a diagnostic, for an incomplete patch or a code that is no side or corner.
Vector boundaryPoint(const CPointOnSurfaceBoundary& position);

/// Reverses u of the patch where its normals disagree with those of most of the loop's points.
/// False without a point.
bool orientPatchToLoop(iTorv::NurbsSurf& patch, const Qsn::Loop& loop);
