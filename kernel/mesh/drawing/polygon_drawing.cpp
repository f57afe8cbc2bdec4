/*
 * Draws single polygons or lists of them on a canvas and picks the colour for a polygon's value.
 * `drawPolygon` can fill a cache of normals as it goes and reads from it once it is full;
 * `updateNormalCache` then refreshes single entries. `drawPolygons` draws the lit faces first and
 * the coloured centroids over them, with colours from `getPolygonValueColour`.
 */
#include "kernel/mesh/drawing/polygon_drawing.h"

#include "kernel/base/colour_scale.h"

namespace Mesh {
namespace {

constexpr Colour kMeshMaterial{0.6784f, 0.8471f, 0.902f, 1.0f};
constexpr Colour kRedMaterial{1, 0, 0, 1};

Canvas::Primitive primitiveFor(int corners) {
  if (corners == 4) return Canvas::Primitive::Quads;
  return corners >= 5 ? Canvas::Primitive::Polygon : Canvas::Primitive::Triangles;
}

void emitPolygon(const CBaseMesh& mesh, Canvas& canvas, int polygon) {
  canvas.normal(mesh.getPolygonNormal(polygon));
  for (int corner = 0; corner < mesh.getPolygonSize(polygon); ++corner)
    canvas.vertex(mesh.getPolygonVertexPoint(polygon, corner));
}

}  // namespace

bool drawPolygon(const CBaseMesh& mesh, Canvas& canvas, int polygon, bool withNormal,
                 PolygonNormalCache* cache) {
  const std::span<const int> corners = mesh.getPolygonVertices(polygon);
  canvas.begin(primitiveFor(static_cast<int>(corners.size())));
  if (withNormal) {
    const int count = mesh.getNumberOfPolygons();
    // The cache is read only when it has an entry for every polygon. Until then normals are
    // appended in the order of drawing, so entry i belongs to polygon i only if the first round
    // went 0, 1, 2 and so on.
    const bool cached = cache && cache->enabled && cache->normals.count() == count;
    if (cached) {
      canvas.normal(cache->normals[polygon]);
    } else {
      const Vec3f normal = mesh.getPolygonNormal(polygon);
      canvas.normal(normal);
      if (cache && cache->enabled && cache->normals.count() < count) {
        cache->normals.push_back(normal);
        if (cache->normals.count() == count) canvas.normal(cache->normals[polygon]);
      }
    }
  }
  for (const int vertex : corners) canvas.vertex(mesh.getVertex(vertex));
  canvas.end();
  return true;
}

void drawPolygons(const CBaseMesh& mesh, Canvas& canvas, int flags, std::span<const int> polygons,
                  const PolygonValues* values) {
  if (polygons.empty()) return;
  canvas.setLighting(true);
  canvas.setMaterial(Canvas::Side::Both, flags & kDrawPolygonsRed ? kRedMaterial : kMeshMaterial);
  // Counts over all three passes, as each size fits exactly one of them. With five triangles
  // listed, the first pass reaches 5 and the other two stop at their first polygon.
  std::size_t drawn = 0;
  const auto pass = [&](auto isOfPass, bool ownBatch) {
    // Asking the predicate about 3 corners tells the triangle pass from the quad pass.
    if (!ownBatch)
      canvas.begin(isOfPass(3) ? Canvas::Primitive::Triangles : Canvas::Primitive::Quads);
    for (const int polygon : polygons) {
      if (drawn == polygons.size()) break;
      if (!isOfPass(mesh.getPolygonSize(polygon))) continue;
      if (ownBatch) canvas.begin(Canvas::Primitive::Polygon);
      emitPolygon(mesh, canvas, polygon);
      if (ownBatch) canvas.end();
      ++drawn;
    }
    if (!ownBatch) canvas.end();
  };
  pass([](int corners) { return corners == 3; }, false);
  pass([](int corners) { return corners == 4; }, false);
  pass([](int corners) { return corners != 3 && corners != 4; }, true);
  if (!values || !hasPolygonValues(mesh, *values)) return;
  canvas.setLighting(false);
  // A centroid lies on or very near its polygon, which could hide the point if depth were tested.
  canvas.setDepthTest(false);
  canvas.setPointSize(2);
  canvas.begin(Canvas::Primitive::Points);
  for (const int polygon : polygons) {
    Colour colour;
    if (!mesh.isPolygon(polygon) || !getPolygonValueColour(mesh, *values, polygon, colour))
      continue;
    canvas.setColour(colour);
    canvas.vertex(mesh.getPolygonCentroid(polygon));
  }
  canvas.end();
}

bool updateNormalCache(const CBaseMesh& mesh, PolygonNormalCache& cache,
                       std::span<const int> polygons) {
  for (const int polygon : polygons) {
    // Indices beyond the filled part are passed over, so the cache does not grow here; appending
    // is left to `drawPolygon`.
    if (polygon >= 0 && polygon < cache.normals.count())
      cache.normals[polygon] = mesh.getPolygonNormal(polygon);
  }
  return true;
}

bool getPolygonValueColour(const CBaseMesh& mesh, const PolygonValues& values, int polygon,
                           Colour& colour) {
  // `colour` is left untouched whenever the result is false.
  if (!mesh.isPolygon(polygon) || polygon >= values.values.count()) return false;
  const double value = values.values[polygon];
  // With `high` at 0.05, a value of 0.5 is about the last to get a colour. With `high` at 0, every
  // positive value goes without.
  if (value > 10 * values.high) return false;
  colour = colorScaleSteps(value, values.low, values.high, false, 1, -1, 120, 0);
  return true;
}

}  // namespace Mesh
