#pragma once

#include "kernel/mesh/base_mesh.h"

/// Closes one boundary loop (sides in order, as `getBoundaryLoops` gives them) with triangles
/// between its vertices, laid out as the loop lies on a surface fitted to its vertices and, with
/// `neighbourhood` above 0, to samples of the polygons along it, and corrected until they lie on it
/// within `tolerance`. The triangles face as the mesh does, and are the next thing to undo.
///
/// False, and the mesh unchanged, for fewer than three sides and where no surface meets the points
/// or the loop does not lie on it as a simple outline.
bool fillHoleByInterpolation(Mesh::CBaseMesh& mesh, const Mesh::EdgeList& loop, double tolerance,
                             int neighbourhood);
