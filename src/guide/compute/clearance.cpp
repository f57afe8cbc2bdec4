#include "guide/compute/clearance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "guide/compute/facet_distances.h"
#include "guide/compute/scan_rim.h"
#include "guide/compute/triangle_gaps.h"
#include "kernel/base/parallel.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/geometry/triangle.h"
#include "kernel/mesh/search/polygon_tree.h"

namespace {

// Whether a box of the tree lies nearer to the box than `reach`.
bool comesWithin(const Mesh::PolygonTree& tree, const Box3f& box, double reach) {
  bool found = false;
  tree.forEachAccepted(
      [&](const Box3f& other) { return !found && squaredGap(box, other) < reach * reach; },
      [&](int) { found = true; });
  return found;
}

// The vertices, and points over each facet whose nearest corner lies within the facet's size of
// `nearer`, since only those can dip below it; corners are measured up to `nearer + kLooked`.
constexpr double kLooked = 0.5;

CFlatMesh samplePlaces(const CFlatMesh& guide, const CFlatMesh& scan,
                       const std::vector<double>& atCorners, double nearer, double spacing) {
  const Mesh::PolygonTree& tree = scan.polygonTree();
  std::vector<std::vector<Point3f>> inside(guide.getNumberOfPolygons());
  parallelFor(guide.getNumberOfPolygons(), [&](int polygon) {
    const auto corners = guide.getPolygonVertices(polygon);
    for (std::size_t k = 1; k + 1 < corners.size(); ++k) {
      const std::array<int, 3> ids{corners[0], corners[k], corners[k + 1]};
      std::array<Vec3d, 3> p;
      double longest = 0, least = 1e9;
      for (int i = 0; i < 3; ++i) {
        p[i] = Vec3d(Point3d(guide.getVertex(ids[i])));
        least = std::min(least, atCorners[ids[i]]);
      }
      for (int i = 0; i < 3; ++i) longest = std::max(longest, (p[i] - p[(i + 1) % 3]).length());
      if (least > nearer + longest && (least < nearer + kLooked || longest <= kLooked)) continue;
      // A large facet beyond the reach of its corners' search: the scan may not come near it.
      Box3f box;
      for (const int id : ids) box.include(guide.getVertex(id));
      if (!comesWithin(tree, box, nearer)) continue;
      const int steps = std::clamp(static_cast<int>(std::ceil(longest / spacing)), 1, 64);
      for (int i = 0; i <= steps; ++i) {
        for (int j = 0; i + j <= steps; ++j) {
          const int l = steps - i - j;
          if (i == steps || j == steps || l == steps) continue;
          inside[polygon].push_back(Point3f((i * p[0] + j * p[1] + l * p[2]) / double(steps)));
        }
      }
    }
  });
  CFlatMesh places;
  for (const Point3f& v : guide.vertices()) places.addVertex(v);
  for (const auto& points : inside) {
    for (const Point3f& point : points) places.addVertex(point);
  }
  return places;
}

Point3d placeOf(const ScanApproach& place) { return place.at; }
Point3d placeOf(const FacetApproach& facet) { return facet.place.at; }

// Leaves out of `near`, in their order, those whose place lies within `rimZone` of the scan's open
// rim.
template <class Near>
void keepAwayFromTheRim(std::vector<Near>& near, const CFlatMesh& scan, double rimZone) {
  std::vector<Point3d> places;
  for (const Near& one : near) places.push_back(placeOf(one));
  const std::vector<char> away = awayFromTheRim(places, scan, rimZone);
  std::size_t kept = 0;
  for (std::size_t k = 0; k < near.size(); ++k) {
    if (away[k]) near[kept++] = near[k];
  }
  near.resize(kept);
}

}  // namespace

std::vector<ScanApproach> placesNearerThan(const CFlatMesh& guide, const CFlatMesh& scan,
                                           double nearer, double spacing, double rimZone) {
  const std::vector<double> atCorners = vertexDistances(guide, scan, nearer + kLooked);
  const CFlatMesh places = samplePlaces(guide, scan, atCorners, nearer, spacing);
  std::vector<Point3d> onScan;
  const std::vector<double> distances = vertexDistances(places, scan, nearer, &onScan);
  std::vector<ScanApproach> near;
  for (int k = 0; k < places.getNumberOfVertices(); ++k) {
    if (distances[k] < nearer)
      near.push_back({Point3d(places.getVertex(k)), distances[k], onScan[k]});
  }
  keepAwayFromTheRim(near, scan, rimZone);
  return near;
}

namespace {

// Where the triangle comes nearer to the scan than `found` says, if it does anywhere: `found` then
// says where.
void approachOf(const std::array<Point3f, 3>& corners, const CFlatMesh& scan,
                const Mesh::PolygonTree& tree, ScanApproach& found) {
  const std::array<Point3d, 3> facet{Point3d(corners[0]), Point3d(corners[1]), Point3d(corners[2])};
  Box3f box;
  for (const Point3f& corner : corners) box.include(corner);
  const Point3d centre = (Vec3d(facet[0]) + Vec3d(facet[1]) + Vec3d(facet[2])) / 3.0;
  double radius = 0;
  for (const Point3d& corner : facet) radius = std::max(radius, (corner - centre).length());
  const TriangleSlab own(facet);
  const auto measure = [&](const Point3f& a, const Point3f& b, const Point3f& c) {
    const std::array<Point3d, 3> near{Point3d(a), Point3d(b), Point3d(c)};
    // Either's plane keeps the triangles apart where the whole of the other lies that far to one
    // side of it, and so do balls round the two that lie apart. The facet's own plane goes first:
    // it is set once for all the triangles near it, and keeps most of them apart; the balls, which
    // keep few apart that the planes do not, go next, and the directions across their sides last,
    // before the triangles are measured.
    if (own.keepsApart(near, found.distance)) return;
    if (TriangleSlab(near).keepsApart(facet, found.distance)) return;
    const Point3d middle = (Vec3d(near[0]) + Vec3d(near[1]) + Vec3d(near[2])) / 3.0;
    double size = 0;
    for (const Point3d& corner : near) size = std::max(size, (corner - middle).length());
    if ((middle - centre).length() - size - radius >= found.distance) return;
    if (partedAcrossSides(facet, near, found.distance)) return;
    const auto [distance, at] = trianglesApart(facet, near);
    if (distance < found.distance) {
      found.distance = distance;
      found.at = at;
      found.onScan = closestOnTriangle(at, Point3d(a), Point3d(b), Point3d(c));
    }
  };
  tree.forEachAccepted(
      [&](const Box3f& other) { return squaredGap(box, other) < found.distance * found.distance; },
      [&](int other) { scan.forEachTriangle(other, measure); });
}

}  // namespace

std::vector<FacetApproach> facetsNearerThan(const CFlatMesh& guide, const CFlatMesh& scan,
                                            double nearer, double rimZone) {
  if (scan.getNumberOfPolygons() == 0 || guide.getNumberOfPolygons() == 0) return {};
  const Mesh::PolygonTree& tree = scan.polygonTree();
  std::vector<ScanApproach> nearest(guide.getNumberOfPolygons(), {Point3d(), nearer, Point3d()});
  parallelFor(
      guide.getNumberOfPolygons(),
      [&](int polygon) {
        const auto corners = guide.getPolygonVertices(polygon);
        for (std::size_t k = 1; k + 1 < corners.size(); ++k) {
          approachOf({guide.getVertex(corners[0]), guide.getVertex(corners[k]),
                      guide.getVertex(corners[k + 1])},
                     scan, tree, nearest[polygon]);
        }
      },
      64);
  std::vector<FacetApproach> near;
  for (int polygon = 0; polygon < guide.getNumberOfPolygons(); ++polygon) {
    if (nearest[polygon].distance < nearer) near.push_back({polygon, nearest[polygon]});
  }
  keepAwayFromTheRim(near, scan, rimZone);
  return near;
}

double nearestOfTriangles(std::span<const std::array<Point3f, 3>> triangles, const CFlatMesh& scan,
                          double nearer, double rimZone) {
  if (scan.getNumberOfPolygons() == 0) return nearer;
  const Mesh::PolygonTree& tree = scan.polygonTree();
  std::vector<Point3d> at;
  std::vector<double> distances;
  for (const std::array<Point3f, 3>& triangle : triangles) {
    ScanApproach found{Point3d(), nearer, Point3d()};
    approachOf(triangle, scan, tree, found);
    if (found.distance >= nearer) continue;
    at.push_back(found.at);
    distances.push_back(found.distance);
  }
  double least = nearer;
  if (at.empty()) return least;
  const std::vector<char> away = awayFromTheRim(at, scan, rimZone);
  for (std::size_t k = 0; k < at.size(); ++k) {
    if (away[k]) least = std::min(least, distances[k]);
  }
  return least;
}
