#pragma once

#include <memory>

#include "kernel/base/vertex.h"

class CFlatMesh;

/// The closed cuboid of these edge lengths about the origin, its quads facing outwards and split
/// twice: 96 quads on 98 vertices, so that a boolean finds points inside every face.
std::unique_ptr<CFlatMesh> makeBoxMesh(const Vec3d& size);

/// The box between the bounds as eight corners and six quads facing outwards, nothing split.
std::unique_ptr<CFlatMesh> makeBoxMeshFromBounds(double x0, double x1, double y0, double y1,
                                                 double z0, double z1);
