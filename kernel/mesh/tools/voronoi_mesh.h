#pragma once

#include <memory>

#include "kernel/mesh/flat_mesh.h"

/// The dual mesh: a polygon for every vertex whose fan of polygons is closed, through the centroids
/// of those polygons in their order round it. With a target, the centroids of polygons of fair
/// shape are first moved onto the target's nearest hits. Vertices on the boundary give none.
std::unique_ptr<CFlatMesh> buildVoronoiMesh(const CFlatMesh& mesh,
                                            const Mesh::CBaseMesh* target = nullptr);
