#pragma once

#include "kernel/boolean/engine/triangle_mesh.h"

namespace csg {

/// Removes what has no extent in floats from the seams of a result: the triangles at points from
/// `firstSeamPoint` on. Edges shorter than `tolerance` collapse and flat triangles dissolve, where
/// that leaves the mesh as closed and manifold as it was. Drops unused points.
void tidySeams(TriangleMesh& mesh, int firstSeamPoint, double tolerance);

/// Moves points that coincide apart by the least that floats allow, so that a file which knows
/// only positions gives the same mesh back. False if some could not be parted.
bool separateCoincidentPoints(TriangleMesh& mesh);

}  // namespace csg
