#pragma once

#include <memory>

#include "kernel/mesh/flat_mesh.h"

/// Turns an open patch into a closed solid `thickness` thick on the side its normals point to (the
/// other side for a negative thickness): the patch turned over, a copy of it moved smoothly by the
/// interpolated offset of its vertices, and a rounded band between each rim and its copy. The solid
/// faces outwards. Returns the moved copy alone.
///
/// Null, and the patch as it was, when the patch has no rim, is not manifold, yields no offset that
/// can be interpolated, or the shell would not close.
std::unique_ptr<CFlatMesh> offsetMesh(CFlatMesh& patch, double thickness);
