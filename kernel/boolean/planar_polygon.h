#pragma once

#include "kernel/base/containers.h"
#include "kernel/base/vertex.h"

class CFlatMesh;

/// Appends the vertices of the outer ring, then those of the holes, and the triangles that cover
/// what is in the ring and in no hole. They face along `normal`, whichever way the rings run.
/// Rings may touch, and may repeat their first point.
///
/// False, and the mesh unchanged, if the outer ring has fewer than 3 or more than 2^21 points, or
/// if rings cross.
bool triangulatePlanarPolygon(const Vec3d& normal, const MK::List<Point3f>& outer,
                              const MK::List<MK::List<Point3f>>& holes, CFlatMesh& mesh);
