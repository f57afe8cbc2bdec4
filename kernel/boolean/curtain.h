#pragma once

#include "kernel/base/vertex.h"

class CFlatMesh;

/// Prolongs every open rim by a band of quadrilaterals that runs along `direction` to a plane
/// across it. That lies `depthFactor` (0.01 to 2) times the mesh's largest extent from the centre
/// of its box, in lengths of `direction`; with `localPlane`, half as far from the centre of each
/// rim. The band stays open at its far end. Welds the mesh.
void addCurtainToBoundary(CFlatMesh& mesh, const Vec3d& direction, double depthFactor,
                          bool localPlane = false);
