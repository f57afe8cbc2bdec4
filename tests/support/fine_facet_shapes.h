#pragma once

#include <algorithm>
#include <array>

#include "kernel/mesh/flat_mesh.h"

/// Fine facets put into a closed triangle mesh, where the surface stays as it was.
namespace test {

/// The corners of the triangle, `first` first.
inline std::array<int, 3> turnedTo(const CFlatMesh& mesh, int polygon, int first) {
  const auto c = mesh.getPolygonVertices(polygon);
  const int at = static_cast<int>(std::ranges::find(c, first) - c.begin());
  return {c[at], c[(at + 1) % 3], c[(at + 2) % 3]};
}

/// The triangle's first side split `distance` from its start: needles on both sides of it.
inline void splitSide(CFlatMesh& mesh, int polygon, double distance) {
  const auto [a, b, x] = turnedTo(mesh, polygon, mesh.getPolygonVertices(polygon)[0]);
  const int other = mesh.findPolygonWithSide(b, a);
  const auto [b2, a2, y] = turnedTo(mesh, other, b);
  const Vec3d from(Point3d(mesh.getVertex(a))), to(Point3d(mesh.getVertex(b)));
  const int p = mesh.addVertex(Point3f(from + distance * (to - from).normalized()));
  const int polygons[] = {polygon, other};
  mesh.deletePolygons(polygons);
  for (const std::array<int, 3>& t : {std::array{a, p, x}, {p, b, x}, {b, p, y}, {p, a, y}}) {
    mesh.addPolygon(t);
  }
}

/// A corner put into the triangle `height` from the middle of its first side: a cap there.
inline void capSide(CFlatMesh& mesh, int polygon, double height) {
  const auto [a, b, c] = turnedTo(mesh, polygon, mesh.getPolygonVertices(polygon)[0]);
  const Vec3d pa(Point3d(mesh.getVertex(a))), pb(Point3d(mesh.getVertex(b))),
      pc(Point3d(mesh.getVertex(c)));
  const Vec3d middle = 0.5 * (pa + pb);
  const int v = mesh.addVertex(Point3f(middle + height * (pc - middle).normalized()));
  mesh.deletePolygons(std::array{polygon});
  for (const std::array<int, 3>& t : {std::array{a, b, v}, {b, c, v}, {c, a, v}}) {
    mesh.addPolygon(t);
  }
}

}  // namespace test
