#pragma once

#include <gmock/gmock.h>

#include <cmath>
#include <cstddef>
#include <numbers>

#include "kernel/mesh/flat_mesh.h"

namespace test {

/// A mesh from a table of corners and one of triangles, as a fixture writes them down.
template <std::size_t Corners, std::size_t Triangles>
CFlatMesh meshOf(const float (&corners)[Corners][3], const int (&triangles)[Triangles][3]) {
  CFlatMesh mesh;
  for (const auto& [x, y, z] : corners) mesh.addVertex({x, y, z});
  for (const auto& [a, b, c] : triangles) mesh.addPolygon({a, b, c});
  return mesh;
}

/// Twelve triangles, or six quads, facing outwards.
inline CFlatMesh boxMesh(const Point3f& low, const Point3f& high, bool quads = false) {
  CFlatMesh mesh;
  for (int corner = 0; corner < 8; ++corner) {
    mesh.addVertex({(corner & 1 ? high : low).x(), (corner & 2 ? high : low).y(),
                    (corner & 4 ? high : low).z()});
  }
  const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                           {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& [a, b, c, d] : faces) {
    if (quads) {
      mesh.addPolygon({a, b, c, d});
    } else {
      mesh.addPolygon({a, b, c});
      mesh.addPolygon({a, c, d});
    }
  }
  return mesh;
}

/// 4 n (n - 1) triangles between n bands of latitude.
inline CFlatMesh sphereMesh(const Point3f& centre, double radius, int n = 24) {
  CFlatMesh mesh;
  for (int ring = 1; ring < n; ++ring) {
    const double polar = std::numbers::pi * ring / n;
    for (int k = 0; k < 2 * n; ++k) {
      const double around = std::numbers::pi * k / n;
      const Vec3d unit(std::sin(polar) * std::cos(around), std::sin(polar) * std::sin(around),
                       std::cos(polar));
      mesh.addVertex(centre + Vec3f(radius * unit));
    }
  }
  const int north = mesh.addVertex(centre + Vec3f(0, 0, radius));
  const int south = mesh.addVertex(centre - Vec3f(0, 0, radius));
  const auto at = [&](int ring, int k) {
    return ring == 0 ? north : ring == n ? south : (ring - 1) * 2 * n + k % (2 * n);
  };
  for (int ring = 1; ring < n; ++ring) {
    for (int k = 0; k < 2 * n; ++k) {
      mesh.addPolygon({at(ring, k), at(ring, k + 1), at(ring - 1, k + 1)});
      mesh.addPolygon({at(ring, k), at(ring + 1, k), at(ring, k + 1)});
    }
  }
  return mesh;
}

/// A profile of (radius, z) turned about the z axis in n steps; it faces outwards where z rises.
/// A point of radius 0 closes it at the axis.
inline CFlatMesh revolvedMesh(const std::vector<std::pair<double, double>>& profile, int n) {
  CFlatMesh mesh;
  for (const auto& [radius, z] : profile) {
    for (int k = 0; k < n; ++k) {
      const double around = 2 * std::numbers::pi * k / n;
      mesh.addVertex({radius * std::cos(around), radius * std::sin(around), z});
    }
  }
  for (int first = 0; first + n < mesh.getNumberOfVertices(); first += n) {
    for (int k = 0; k < n; ++k) {
      const int a = first + k, b = first + (k + 1) % n;
      mesh.addPolygon({a, b, b + n});
      mesh.addPolygon({a, b + n, a + n});
    }
  }
  mesh.mergeDuplicateVertices(1e-8);
  return mesh;
}

inline CFlatMesh cylinderMesh(double radius, double low, double high, int n = 24) {
  return revolvedMesh({{0, low}, {radius, low}, {radius, high}, {0, high}}, n);
}

/// A drum 5 mm round and 3 mm high, welded, folded at `fold` (a point of its rim at z = 0 or 3) as
/// rounding folds a template's finest facets: the vertex nearest to it is dragged across a
/// neighbour at its height, and `rise` up, so that facets cross there.
inline CFlatMesh foldedDrum(const Point3f& fold, float rise = 0) {
  CFlatMesh drum = revolvedMesh({{0, 0},
                                 {4, 0},
                                 {5, 0},
                                 {5, 0.5},
                                 {5, 1},
                                 {5, 1.5},
                                 {5, 2},
                                 {5, 2.5},
                                 {5, 3},
                                 {4, 3},
                                 {0, 3}},
                                96);
  drum.mergeIdenticalVertices();
  drum.buildDerivedData();
  int vertex = 0;
  for (int v = 0; v < drum.getNumberOfVertices(); ++v) {
    if ((drum.getVertex(v) - fold).length() < (drum.getVertex(vertex) - fold).length()) vertex = v;
  }
  int neighbour = -1;
  for (const int polygon : drum.getVertexNeighbours(vertex)) {
    for (const int corner : drum.getPolygonVertices(polygon)) {
      if (corner != vertex && std::abs(drum.getVertex(corner)[2] - fold[2]) < 1e-4f &&
          (drum.getVertex(corner) - fold).length() > 0.1f)
        neighbour = corner;
    }
  }
  EXPECT_GE(neighbour, 0);
  if (neighbour < 0) return drum;
  const Point3f across = drum.getVertex(neighbour);
  drum.setVertex(vertex, across + 0.6f * (across - drum.getVertex(vertex)) + Vec3f(0, 0, rise));
  return drum;
}

/// Where a template, as a drum under a flat scan 75 µm above its top, is folded: at the rim of its
/// fitting side, where the folded facets are parted where they lie by a hair and nothing is told,
/// and at the rim of its bottom, 3 mm from the scan, which is patched and told of by nothing.
struct DrumFold {
  const char* name;
  Point3f fold;
  bool told;
};
inline const DrumFold kDrumFolds[] = {{"at the fitting side's rim", {5, 0, 3}, false},
                                      {"at the bottom's rim", {5, 0, 0}, false}};

/// The area of the regular polygon that stands for a circle in the two above.
inline double polygonArea(double radius, int n = 24) {
  return n / 2.0 * radius * radius * std::sin(2 * std::numbers::pi / n);
}

/// n x n unit squares in z = 0, facing +z. The point (x, y) is vertex x + (n + 1) y, and the square
/// that begins there has the triangles 2 (x + n y) and the next.
inline CFlatMesh gridMesh(int n) {
  CFlatMesh mesh;
  for (int y = 0; y <= n; ++y) {
    for (int x = 0; x <= n; ++x) mesh.addVertex({x, y, 0});
  }
  for (int square = 0; square < n * n; ++square) {
    const int first = square + square / n;
    mesh.addPolygon({first, first + 1, first + n + 2});
    mesh.addPolygon({first, first + n + 2, first + n + 1});
  }
  return mesh;
}

/// Negative for a mesh that faces inwards.
inline double enclosedVolume(const Mesh::CBaseMesh& mesh) {
  double sum = 0;
  for (int polygon = 0; polygon < mesh.getNumberOfPolygons(); ++polygon) {
    mesh.forEachTriangle(polygon, [&sum](const Point3f& a, const Point3f& b, const Point3f& c) {
      sum += dot(Point3d(a), cross(Point3d(b), Point3d(c)));
    });
  }
  return sum / 6;
}

/// Every edge has two polygons, which run along it in opposite directions.
MATCHER_P2(IsClosedSolidNear, volume, tolerance, "") {
  const bool oriented = std::ranges::all_of(
      arg.polygonEdges(), [&](const auto& side) { return arg.findEdge(side.to, side.from) >= 0; });
  *result_listener << "closed: " << arg.isClosed() << ", oriented: " << oriented
                   << ", volume: " << enclosedVolume(arg);
  return arg.isClosed() && oriented && std::abs(enclosedVolume(arg) - volume) <= tolerance;
}

inline auto IsClosedSolidOfVolume(double volume, double relativeTolerance = 1e-5) {
  return IsClosedSolidNear(volume, std::abs(volume) * relativeTolerance);
}

}  // namespace test

inline void PrintTo(const CFlatMesh& mesh, std::ostream* stream) {
  *stream << mesh.getNumberOfPolygons() << " polygons on " << mesh.getNumberOfVertices()
          << " vertices";
}
