/*
 * Selects polygons by an outline drawn across the view: outline and vertices are brought into the
 * local frame of one sight line, where a flat point-in-polygon test decides for each vertex, and
 * polygons with a corner outside are dropped.
 */
#include "kernel/mesh/search/outline_selection.h"

#include "kernel/base/parallel.h"
#include "kernel/mesh/base_mesh.h"
#include "kernel/mesh/search/hit_line.h"

namespace {

// By the parity of the sides that a ray along x crosses; z plays no part.
bool encloses(std::span<const Point3d> outline, const Point3d& point) {
  bool inside = false;
  Point3d a = outline.back();
  for (const Point3d& b : outline) {
    // The same strict comparison at both ends counts a corner shared by two sides consistently and
    // skips level sides, so the division below never meets a zero height.
    if ((a.y() > point.y()) != (b.y() > point.y())) {
      inside ^= point.x() < std::lerp(a.x(), b.x(), (point.y() - a.y()) / (b.y() - a.y()));
    }
    a = b;
  }
  return inside;
}

}  // namespace

MK::List<int> selectPolygonsInOutline(const Mesh::CBaseMesh& mesh, const Vec3f& view,
                                      std::span<const Point3f> outline) {
  if (outline.size() < 3) return {};
  const Mesh::CHitLine sight(outline.front(), view);
  std::vector<Point3d> seen;
  for (const Point3f& point : outline) seen.push_back(sight.toLocal(point));
  // Chars rather than bools, because vector<bool> packs bits and parallel writes to neighbouring
  // vertices would race.
  std::vector<char> isInside(mesh.getNumberOfVertices());
  parallelFor(mesh.getNumberOfVertices(), [&](int vertex) {
    isInside[vertex] = encloses(seen, sight.toLocal(mesh.getVertex(vertex)));
  });

  MK::List<int> polygons = mesh.allPolygons();
  std::erase_if(polygons, [&](int polygon) {
    return std::ranges::any_of(mesh.getPolygonVertices(polygon),
                               [&](int vertex) { return !isInside[vertex]; });
  });
  return polygons;
}
