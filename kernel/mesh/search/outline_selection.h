#pragma once

#include <span>

#include "kernel/base/containers.h"
#include "kernel/base/vertex.h"

namespace Mesh {
class CBaseMesh;
}

/// The polygons whose corners all appear inside a closed outline when seen along `view`, however
/// deep they lie; ascending.
MK::List<int> selectPolygonsInOutline(const Mesh::CBaseMesh& mesh, const Vec3f& view,
                                      std::span<const Point3f> outline);
