/*
 * Finds where a line meets a mesh. A tree of polygon boxes narrows the mesh to the polygons near
 * the line, each of those is intersected by itself, and the hits are sorted by distance from the
 * point, those behind it included. If nothing is hit and the options ask for a fallback, a
 * substitute is made from the boundary edge that passes nearest the line.
 */
#include "kernel/base/lines.h"
#include "kernel/base/parallel.h"
#include "kernel/mesh/base_mesh.h"
#include "kernel/mesh/search/hit_line.h"
#include "kernel/mesh/search/polygon_tree.h"

namespace Mesh {
namespace {

// The polygons at an edge each compute the same hit, up to rounding.
constexpr double kSameHit = 1e-7;

void hitPolygon(const CBaseMesh& mesh, int polygon, const CHitLine& line, bool bothSides,
                HitList& hits) {
  std::optional<double> t;
  mesh.forEachTriangle(polygon, [&](const Point3f& a, const Point3f& b, const Point3f& c) {
    // The first triangle met settles the distance, so a polygon gives at most one hit.
    if (!t) t = line.lineCrossesTriangle(a, b, c);
  });
  const auto isSame = [&t](const CBaseHitInfo& hit) {
    return std::abs(hit.signedT - *t) < kSameHit;
  };
  // The test for an empty t must come first, because isSame reads its value.
  if (!t || std::ranges::any_of(hits, isSame)) return;
  const Vec3f normal = mesh.getPolygonNormal(polygon);
  // Dropped before entering the list, so a polygon that faces away cannot suppress a neighbour's
  // hit at the same distance.
  if (normal == Vec3f() || (!bothSides && dot(line.direction(), Vec3d(normal)) > 0)) return;

  CBaseHitInfo& hit = hits.emplace_back(line.pointAt(*t));
  hit.polygon = polygon;
  hit.mesh = &mesh;
  hit.t = std::abs(*t);
  hit.signedT = *t;
  hit.normal = normal;
}

HitList hitPolygons(const CBaseMesh& mesh, std::span<const int> polygons, const CHitLine& line,
                    bool bothSides) {
  HitList hits;
  if (!line.isValid()) return hits;
  for (const int polygon : polygons) hitPolygon(mesh, polygon, line, bothSides, hits);
  // Hits at 2 and -2 have the same t; the negated second key puts the one ahead first.
  std::ranges::sort(hits, {},
                    [](const CBaseHitInfo& hit) { return std::pair(hit.t, -hit.signedT); });
  return hits;
}

MK::List<int> polygonsAlong(const PolygonTree& tree, const CHitLine& line, double margin) {
  MK::List<int> polygons;
  if (!line.isValid()) return polygons;
  // A corner hit may be 1e-4 off along both axes, about 1.4e-4 in all, and a box tested without
  // margin could lose it. 2e-4 covers that.
  margin = std::max(margin, 2 * CHitLine::kCornerTolerance);
  tree.forEachAccepted([&](const Box3f& box) { return line.crossesBox(box, margin); },
                       [&polygons](int polygon) { polygons.push_back(polygon); });
  // Index order decides which of the polygons at a shared edge reports the hit, whatever order the
  // tree is walked in.
  std::ranges::sort(polygons);
  return polygons;
}

}  // namespace

const PolygonTree& CBaseMesh::polygonTree() const {
  return m_polygonTree.get([this] {
    std::vector<Box3f> boxes(m_polygonOffsets.size());
    // Each task writes only its own polygon's box, so no two tasks write the same one.
    const auto measure = [&](int polygon) {
      for (const int vertex : getPolygonVertices(polygon))
        boxes[polygon].include(getVertex(vertex));
    };
    parallelFor(getNumberOfPolygons(), measure, 16384);
    return PolygonTree(boxes);
  });
}

HitList CBaseMesh::findLineHits(const Point3f& point, const Vec3f& direction,
                                const LineHitOptions& options) const {
  const CHitLine line(point, direction);
  HitList hits = hitPolygons(*this, polygonsAlong(polygonTree(), line, 0), line, options.bothSides);
  // The list is already sorted, so the one kept is the nearest, be it ahead or behind.
  if (options.firstOnly && hits.count() > 1) hits.resize(1);
  if (options.fallback && hits.empty()) {
    if (const auto hit = findBoundaryHit(point, direction)) hits.push_back(*hit);
  }
  return hits;
}

std::optional<CBaseHitInfo> CBaseMesh::findFirstLineHit(const Point3f& point,
                                                        const Vec3f& direction) const {
  const HitList hits = findLineHits(point, direction);
  if (hits.empty()) return std::nullopt;
  return hits.front();
}

HitList CBaseMesh::collectPolygonHits(std::span<const int> polygons, const Point3f& point,
                                      const Vec3f& direction, bool bothSides) const {
  // Polygons are tried in the caller's order, and of those sharing a hit the first that is
  // accepted keeps it.
  return hitPolygons(*this, polygons, CHitLine(point, direction), bothSides);
}

std::optional<CBaseHitInfo> CBaseMesh::findBoundaryHit(const Point3f& point,
                                                       const Vec3f& direction) const {
  const CHitLine line(point, direction);
  const auto seenAlongLine = [&](int vertex) {
    const Point3d local = line.toLocal(getVertex(vertex));
    // Without z, the distance to the origin is the distance to the line, wherever along it the
    // edge lies.
    return Point3d(local.x(), local.y(), 0);
  };
  const CPolygonEdge* nearest = nullptr;
  double least = std::numeric_limits<double>::max();
  for (const int index : boundaryEdges()) {
    const CPolygonEdge& edge = polygonEdges()[index];
    const double squared =
        pointSegmentDistanceSquared(seenAlongLine(edge.from), seenAlongLine(edge.to), Point3d());
    // Quality is asked only of edges nearer than the best so far. Nearly degenerate polygons are
    // passed over, since the plane and normal below come from the winner.
    if (!(squared < least) || getMinTriangleQuality(edge.polygon) < 1e-4) continue;
    least = squared;
    nearest = &edge;
  }
  if (!nearest) return std::nullopt;

  Vec3f normal = getPolygonNormal(nearest->polygon);
  // Taken before the neighbours' normals are added, so that the plane is the polygon's own. The
  // position lies on the line, not on the edge.
  const auto position = line.intersectPlane(getVertex(nearest->from), normal);
  if (!position) return std::nullopt;
  for (const int near : getFacetsNear(getVertex(nearest->from), 0.5)) {
    normal += getPolygonNormal(near);
  }
  CBaseHitInfo hit(*position);
  hit.polygon = nearest->polygon;
  hit.mesh = this;
  hit.normal = normal.normalized();
  hit.substitute = true;
  return hit;
}

MK::List<int> CBaseMesh::facetsAlongLine(const Point3f& point, const Vec3f& direction,
                                         double radius) const {
  // The radius counts hash cells: 2 with cells of 1.5 widens each box by 3. Only boxes are tested,
  // so a facet listed may itself lie farther from the line.
  return polygonsAlong(polygonTree(), CHitLine(point, direction), radius * getHashCellSize());
}

}  // namespace Mesh
