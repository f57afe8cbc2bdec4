#pragma once

#include "kernel/base/containers.h"
#include "kernel/base/vertex.h"

class CFlatMesh;

/// Prolongs every open rim by a band of quadrilaterals that runs along `direction` to a plane
/// across it. That lies `depthFactor` (0.01 to 2) times the mesh's largest extent from the centre
/// of its box, in lengths of `direction`; with `localPlane`, half as far from the centre of each
/// rim. The band stays open at its far end. Welds the mesh.
///
/// A hole is a rim too and becomes a shaft: close those first that are not meant.
void addCurtainToBoundary(CFlatMesh& mesh, const Vec3d& direction, double depthFactor,
                          bool localPlane = false);

/// The vertices of each rim, in the order in which a curtain's polygons must run along them.
MK::List<MK::List<int>> findCurtainLoops(const CFlatMesh& mesh);
