#pragma once

#include <array>

#include "kernel/base/vertex.h"

namespace Mesh {

/// The exact sign of the volume of the tetrahedron: positive when `d` lies below the plane through
/// `a`, `b` and `c`, seen from where they run counter-clockwise; 0 when the four lie in a plane.
/// Exact for any doubles that neither overflow nor underflow: decided in doubles where the error
/// bound allows and else by exact expansion arithmetic.
int orient3d(const Point3d& a, const Point3d& b, const Point3d& c, const Point3d& d);

/// The exact sign of the area of the triangle seen along `axis` (its points projected on the
/// other two coordinates, in cyclic order): positive when it runs counter-clockwise.
int orient2d(const Point3d& a, const Point3d& b, const Point3d& c, int axis);

/// Whether the closed segment and the closed triangle have a point in common.
bool segmentMeetsTriangle(const Point3d& p, const Point3d& q, const Point3d& a, const Point3d& b,
                          const Point3d& c);

/// Whether two closed triangles have a point in common.
bool trianglesMeet(const std::array<Point3d, 3>& first, const std::array<Point3d, 3>& second);

/// Whether two triangles meet elsewhere than in the corners and the side that they share;
/// `sharedIn[k]` tells where corner k of the first is among those of the second, or -1.
bool trianglesMeetBeyond(const std::array<Point3d, 3>& first, const std::array<Point3d, 3>& second,
                         const std::array<int, 3>& sharedIn);

/// Whether the three points lie on one line.
bool areCollinear(const Point3d& a, const Point3d& b, const Point3d& c);

}  // namespace Mesh
