#pragma once

#include <memory>
#include <vector>

#include "kernel/base/vertex.h"

class CFlatMesh;

/// Appends, for each polygon of `mesh`, the closed prism between it and its copy moved by
/// `distance` × `direction` (not normalised): the polygon as it is, the copy reversed and a quad
/// for each side. The prisms face outwards where the move is against the polygon's normal, inwards
/// where it is along it. Vertices of a prism closer than 1e-8 are merged.
void extrudeFacetsToPrisms(const CFlatMesh& mesh, const Vec3d& direction, double distance,
                           std::vector<std::unique_ptr<CFlatMesh>>& prisms);
