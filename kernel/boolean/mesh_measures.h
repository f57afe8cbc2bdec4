#pragma once

#include "kernel/base/statistics.h"

namespace Mesh {
class CBaseMesh;
}

/// Its `rms()` is the edge scale, by which steps and strips on a mesh are sized.
using EdgeLengthStats = ValueStatistics;

/// Over all sides of all polygons, so an inner edge counts twice.
EdgeLengthStats edgeLengthStats(const Mesh::CBaseMesh& mesh);

/// The volume of a closed mesh, negative if it is inside out. For an open mesh, that of the cone
/// from the origin.
double meshVolume(const Mesh::CBaseMesh& mesh);

/// The total length of the open edges; 0 for null.
double boundaryLength(const Mesh::CBaseMesh* mesh);

/// Whether the open rim of B, widened to a thin strip, meets the surface of A. False for null.
bool boundaryStripIntersects(const Mesh::CBaseMesh* a, const Mesh::CBaseMesh* b);
