#pragma once

#include "kernel/mesh/base_mesh.h"
#include "kernel/nurbs/construction/curve_list.h"

/// Appends each boundary loop of two or more sides as a closed polyline (a cyclic curve of degree 1
/// over [0, 1] through the first vertex of every side), the longest first, numbered 1, 2, ... as
/// their layers. True when `curves` holds any curve afterwards, old ones included.
bool getBoundaryPolylines(const Mesh::CBaseMesh& mesh, OwnedNurbsList& curves);
