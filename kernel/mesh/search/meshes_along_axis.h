#pragma once

#include "kernel/base/containers.h"
#include "kernel/base/vertex.h"

namespace Mesh {
class CBaseMesh;
}

/// How far `a` stands above `b` along `axis` (unit length; +z by default) where their faces look at
/// each other: the mean of the most populated 0.1 mm class of line hits, the smaller distance
/// winning a tie. Positive for a gap, negative where `a` reaches into `b`; 0 when either is null or
/// no hit qualifies.
///
/// With a negative `startPolygon` lines go from `b`'s triangles within 6 mm of z = 0 that face
/// along the axis (less than 75°) up into `a`, four a triangle. Otherwise they go from each polygon
/// of the smooth region of `a` around `startPolygon` (`collectSmoothRegion` with `regionAngle`)
/// that faces against the axis (more than 115°) into `b`. Either way the two faces must be tilted
/// alike, within 8°.
double compareMeshesAlongAxis(const Mesh::CBaseMesh* a, const Mesh::CBaseMesh* b, int startPolygon,
                              int regionAngle, const Vec3f* axis = nullptr);

/// The start polygon and every polygon reached from it across edges whose two polygons' normals
/// differ by less than `angle` degrees; ascending. A start that is no polygon gives itself alone,
/// a null mesh nothing.
MK::List<int> collectSmoothRegion(const Mesh::CBaseMesh* mesh, int startPolygon, double angle);
