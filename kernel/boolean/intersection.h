#pragma once

#include <array>
#include <optional>

#include "kernel/base/vertex.h"

namespace Mesh {
class CBaseMesh;
}

/// What two triangles have in common.
struct TriangleContact {
  /// They overlap in one plane, and there is no segment.
  bool coplanar = false;
  /// The segment in which they cross; a single point if they touch in one.
  Point3f start;
  Point3f end;
};

/// Decided exactly, and touching counts. Two triangles that both lack area never meet.
std::optional<TriangleContact> intersectTriangles(const std::array<Point3f, 3>& first,
                                                  const std::array<Point3f, 3>& second);

/// Whether the surfaces cross or touch; one wholly inside the other does not. False for null.
bool meshesIntersect(const Mesh::CBaseMesh* a, const Mesh::CBaseMesh* b);
