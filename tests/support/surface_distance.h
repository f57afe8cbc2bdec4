#pragma once

#include <algorithm>
#include <span>
#include <vector>

#include "kernel/base/vertex.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/geometry/triangle.h"

namespace test {

/// The farthest of the points from the mesh's surface, by brute force: against every triangle, in
/// double, so that it shares nothing with the searches of the code it checks.
inline double farthestFromSurface(std::span<const Point3d> points, const CFlatMesh& surface) {
  double farthest = 0;
  for (const Point3d& at : points) {
    double nearest = 1e9;
    for (int polygon = 0; polygon < surface.getNumberOfPolygons(); ++polygon) {
      surface.forEachTriangle(polygon, [&](const Point3f& a, const Point3f& b, const Point3f& c) {
        const Point3d on = closestOnTriangle(at, Point3d(a), Point3d(b), Point3d(c));
        nearest = std::min(nearest, (at - on).length());
      });
    }
    farthest = std::max(farthest, nearest);
  }
  return farthest;
}

/// The farthest of the mesh's vertices from the other's surface, as `farthestFromSurface`.
inline double farthestVertexFrom(const CFlatMesh& mesh, const CFlatMesh& surface) {
  std::vector<Point3d> vertices;
  for (const Point3f& vertex : mesh.vertices()) vertices.emplace_back(vertex);
  return farthestFromSurface(vertices, surface);
}

}  // namespace test
