#pragma once

#include "kernel/boolean/engine/triangle_mesh.h"

namespace csg {

/// Where more than two triangles meet at an edge, as in a dirty scan, gives each pair that
/// continues one another a point of its own in the middle of it. Nothing changes its shape, but the
/// sheets are then apart, and can be found to cross or not like any others.
void splitOverSharedEdges(TriangleMesh& mesh);

}  // namespace csg
