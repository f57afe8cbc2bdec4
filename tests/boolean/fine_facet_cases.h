#pragma once

// The limits that fine facets are judged by, and the measures that the tests of their removal
// share.

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <numbers>

#include "kernel/boolean/repair/fine_facet_changes.h"
#include "kernel/boolean/repair/fine_facets.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/tools/vertices_apart.h"
#include "tests/support/cgal_crossings.h"
#include "tests/support/mesh_shapes.h"

namespace test {

inline constexpr double kSide = 0.001;
inline constexpr double kCorner = 0.1 * std::numbers::pi / 180;

// The mesh scaled about the origin. By a power of two, the floats and their rounding scale alike.
inline CFlatMesh scaled(CFlatMesh mesh, float scale) {
  for (int v = 0; v < mesh.getNumberOfVertices(); ++v) {
    mesh.setVertex(v, Point3f(scale * Vec3f(mesh.getVertex(v))));
  }
  return mesh;
}

// No fine facet left, the volume kept, and one closed solid without crossings by CGAL's exact test.
inline void expectCleanSolid(const CFlatMesh& mesh, double volume, double tolerance = 1e-6) {
  EXPECT_EQ(countFineFacets(mesh, kSide, kCorner), 0);
  EXPECT_THAT(mesh, IsClosedSolidOfVolume(volume, tolerance));
  const CgalVerdict cgal = judgeWithCgal(mesh);
  EXPECT_TRUE(cgal.closed);
  EXPECT_EQ(cgal.crossingPairs, 0u);
}

// Changes the mesh's fine facets, `fine` of them, and expects none left; returns the mesh as it
// was.
inline CFlatMesh changedWithNoneLeft(CFlatMesh& mesh, int fine) {
  const CFlatMesh given(mesh);
  EXPECT_EQ(countFineFacets(mesh, kSide, kCorner), fine);
  EXPECT_EQ(changeFineFacets(mesh, kSide, kCorner, {}).left, 0);
  return given;
}

// A piece of a surface closed by a cone from its open sides to a point 0.05 mm behind its middle.
template <std::size_t Corners, std::size_t Triangles>
inline CFlatMesh closedByACone(const float (&corners)[Corners][3],
                               const int (&triangles)[Triangles][3]) {
  CFlatMesh mesh = meshOf(corners, triangles);
  std::map<std::pair<int, int>, int> sides;
  Vec3d normal, centre;
  for (const auto& [a, b, c] : triangles) {
    for (const auto& side : {std::pair{a, b}, {b, c}, {c, a}}) ++sides[side];
    const Point3d p(mesh.getVertex(a)), q(mesh.getVertex(b)), r(mesh.getVertex(c));
    normal += cross(q - p, r - p);
  }
  for (const Point3f& corner : mesh.vertices()) centre += Vec3d(Point3d(corner));
  centre /= static_cast<double>(mesh.getNumberOfVertices());
  const int apex = mesh.addVertex(Point3f(Point3d(centre - 0.05 * normal.normalized())));
  for (const auto& [side, count] : sides) {
    if (!sides.contains({side.second, side.first})) {
      mesh.addPolygon(std::array{side.second, side.first, apex});
    }
  }
  return mesh;
}

// The least angle by which the facets on the two sides of a side turn away from lying on each
// other, in radians.
inline double sharpestFold(const CFlatMesh& mesh) {
  std::map<std::pair<int, int>, Vec3d> normals;
  for (int polygon = 0; polygon < mesh.getNumberOfPolygons(); ++polygon) {
    const auto c = mesh.getPolygonVertices(polygon);
    const Point3d p(mesh.getVertex(c[0])), q(mesh.getVertex(c[1])), r(mesh.getVertex(c[2]));
    const Vec3d normal = cross(q - p, r - p).normalized();
    for (int k = 0; k < 3; ++k) normals[{c[k], c[(k + 1) % 3]}] = normal;
  }
  double sharpest = std::numbers::pi;
  for (const auto& [side, normal] : normals) {
    const auto other = normals.find({side.second, side.first});
    if (other == normals.end()) continue;
    sharpest = std::min(sharpest, std::acos(std::clamp(-dot(normal, other->second), -1.0, 1.0)));
  }
  return sharpest;
}

// The signed volume of the cones from `apex` to the facets: for two surfaces with one rim, it
// differs by the volume between them.
inline double volumeUnder(const CFlatMesh& mesh, const Point3d& apex = {}) {
  double volume = 0;
  for (int polygon = 0; polygon < mesh.getNumberOfPolygons(); ++polygon) {
    const auto c = mesh.getPolygonVertices(polygon);
    const Vec3d p = Point3d(mesh.getVertex(c[0])) - apex, q = Point3d(mesh.getVertex(c[1])) - apex,
                r = Point3d(mesh.getVertex(c[2])) - apex;
    volume += dot(p, cross(q, r)) / 6;
  }
  return volume;
}

// A scan just beside the rim lets no corner move further than 1 µm.
inline bool movesNoCornerFar(std::span<const std::array<Point3f, 3>> was,
                             std::span<const std::array<Point3f, 3>> will) {
  return std::ranges::all_of(will, [&](const std::array<Point3f, 3>& triangle) {
    return std::ranges::all_of(triangle, [&](const Point3f& corner) {
      return std::ranges::any_of(was, [&](const std::array<Point3f, 3>& before) {
        return std::ranges::any_of(before, [&](const Point3f& other) {
          return (Point3d(corner) - Point3d(other)).length() < kSide;
        });
      });
    });
  });
}

}  // namespace test
