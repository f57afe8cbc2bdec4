#pragma once

#include <optional>

#include "kernel/base/vertex.h"

namespace Mesh {
class CBaseMesh;
}

/// The nearest point where the ray from `point` along `direction` meets the mesh, strictly ahead of
/// the point and from either side; of equal ones the first that the mesh lists. None if it meets
/// nothing ahead.
std::optional<Point3f> findNearestForwardHit(const Mesh::CBaseMesh& mesh, const Point3f& point,
                                             const Vec3f& direction);
