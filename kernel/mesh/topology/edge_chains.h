#pragma once

#include "kernel/mesh/polygon_edge.h"

namespace Mesh {
class CBaseMesh;
}

/// Joins directed edges into closed loops, each starting at its smallest vertex. Where several go
/// on from a vertex it takes the straightest. Edges that lead nowhere are left out.
MK::List<Mesh::EdgeList> chainBoundaryEdges(Mesh::EdgeList edges, const Mesh::CBaseMesh& mesh);
