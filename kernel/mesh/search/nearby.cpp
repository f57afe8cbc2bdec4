/*
 * Answers queries around a point: the polygons near it, the closest vertex, and the hits of a line
 * through it. They all gather candidates from the spatial hash with radii counted in its cells,
 * and look further when a first, cheaper attempt finds nothing. The hit queries can finally fall
 * back on a plane fitted to the polygons nearby.
 */
#include "kernel/base/sorting.h"
#include "kernel/mesh/base_mesh.h"
#include "kernel/mesh/search/hit_line.h"
#include "kernel/mesh/search/spatial_hash.h"

namespace Mesh {
namespace {

// How much further the second attempt of a query looks.
constexpr double kClosestHitsWidening = 35.0 / 12;
constexpr double kLineHitsWidening = 19.0 / 6;

int nearestCorner(const CBaseMesh& mesh, std::span<const int> polygons, const Point3f& point) {
  std::pair best(std::numeric_limits<float>::infinity(), -1);
  for (const int polygon : polygons) {
    for (const int vertex : mesh.getPolygonVertices(polygon)) {
      // Pairs compare by distance first and then by index, so of equally distant vertices the
      // lower index wins. Without any corner the -1 remains.
      best = std::min(best, {squaredDistance(mesh.getVertex(vertex), point), vertex});
    }
  }
  return best.second;
}

int nearestCornerWithin(const CBaseMesh& mesh, const Point3f& point,
                        std::initializer_list<double> radii) {
  for (const double radius : radii) {
    const int vertex = nearestCorner(mesh, mesh.getFacetsNear(point, radius), point);
    if (vertex >= 0) return vertex;
  }
  return -1;
}

HitList substituteHit(const CBaseMesh& mesh, std::span<const int> polygons, const Vec3f& normal,
                      const CHitLine& line) {
  const auto position = line.intersectPlane(mesh.getMeanPoint(polygons), normal);
  if (!position) return {};
  CBaseHitInfo hit(*position);
  hit.mesh = &mesh;
  // The hit lies on the plane through the polygons' mean point, not on a polygon, and the flag
  // lets callers tell it from a real one.
  hit.normal = normal;
  hit.substitute = true;
  return {hit};
}

}  // namespace

MK::List<int> CBaseMesh::getFacetsNear(const Point3f& point, double radius) const {
  const FacetHash& hash = buildSpatialHash();
  MK::List<int> polygons;
  // The radius counts cells: 2.5 with a cell size of 2 searches within 5.
  hash.forEachWithinRadius(point, radius * hash.cellSize(),
                           [&](const CFacetCentroid& near) { polygons.push_back(near.facet); });
  sortUnique(polygons);
  return polygons;
}

int CBaseMesh::findClosestVertex(const Point3f& point) const {
  return nearestCornerWithin(*this, point, {1, 2.5, 12.5});
}

std::optional<Point3f> CBaseMesh::findNearestVertexPoint(const Point3f& point) const {
  const int vertex = nearestCornerWithin(*this, point, {0.6, 1.75});
  if (vertex < 0) return std::nullopt;
  return getVertex(vertex);
}

HitList CBaseMesh::findClosestHits(const Point3f& point, double radius, bool substitute) const {
  MK::List<int> near = getFacetsNear(point, radius);
  // Remembers that the wide search has been made, so that it is not repeated below when the hits
  // fail.
  const bool widened = near.empty();
  if (widened) near = getFacetsNear(point, radius * kClosestHitsWidening);
  const int vertex = nearestCorner(*this, near, point);
  if (vertex < 0) return {};

  const std::span<const int> fan = getVertexNeighbours(vertex);
  const Vec3f normal = getMeanNormal(fan);
  // The line runs along the mean normal of the polygons around the nearest vertex. These are tried
  // first, then everything near, and last the wider surroundings.
  HitList hits = collectPolygonHits(fan, point, normal);
  if (hits.empty()) hits = collectPolygonHits(near, point, normal);
  if (hits.empty() && !widened) {
    near = getFacetsNear(point, radius * kClosestHitsWidening);
    hits = collectPolygonHits(near, point, normal);
  }
  // From here on near holds the wider set, whichever branch fetched it, and a substitute needs at
  // least three polygons of it.
  if (!hits.empty() || !substitute || near.count() < 3) return hits;
  return substituteHit(*this, near, normal, CHitLine(point, normal));
}

HitList CBaseMesh::intersectLine(const Point3f& point, const Vec3f& direction, double radius,
                                 bool substitute) const {
  HitList hits = collectPolygonHits(getFacetsNear(point, radius), point, direction);
  if (!hits.empty()) return hits;
  // A radius of 0.6 becomes 1.9 cells here. The line keeps its given direction; just the
  // substitute plane takes its normal from the polygons found.
  const MK::List<int> near = getFacetsNear(point, radius * kLineHitsWidening);
  hits = collectPolygonHits(near, point, direction);
  if (!hits.empty() || !substitute) return hits;
  return substituteHit(*this, near, getMeanNormal(near), CHitLine(point, direction));
}

}  // namespace Mesh
