#include "guide/compute/facet_clearance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "guide/compute/scan_rim.h"
#include "guide/compute/search_gaps.h"
#include "kernel/base/parallel.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/geometry/triangle.h"
#include "kernel/mesh/search/polygon_tree.h"

namespace {

// The nearest points of the segments pq and ab, as (on pq, on ab).
std::pair<Point3d, Point3d> closestOfSegments(const Point3d& p, const Point3d& q, const Point3d& a,
                                              const Point3d& b) {
  const Vec3d d1 = q - p, d2 = b - a, r = p - a;
  const double e = d1.squaredLength(), f = d2.squaredLength(), g = dot(d2, r);
  double s = 0, t = 0;
  if (e <= 1e-24 && f <= 1e-24) return {p, a};
  if (e <= 1e-24) {
    t = std::clamp(g / f, 0.0, 1.0);
  } else {
    const double c = dot(d1, r);
    if (f <= 1e-24) {
      s = std::clamp(-c / e, 0.0, 1.0);
    } else {
      const double h = dot(d1, d2), denominator = e * f - h * h;
      s = denominator > 0 ? std::clamp((h * g - c * f) / denominator, 0.0, 1.0) : 0.0;
      t = (h * s + g) / f;
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / e, 0.0, 1.0);
      } else if (t > 1) {
        t = 1;
        s = std::clamp((h - c) / e, 0.0, 1.0);
      }
    }
  }
  return {p + s * d1, a + t * d2};
}

// The least distance between two triangles, and the point of the first where it is taken: at a
// corner against the other's face, between two sides, or 0 where a side passes through the other.
std::pair<double, Point3d> trianglesApart(const std::array<Point3d, 3>& a,
                                          const std::array<Point3d, 3>& b) {
  double least = 1e300;
  Point3d where = a[0];
  const auto consider = [&](const Point3d& onA, const Point3d& onB) {
    const double squared = (onA - onB).squaredLength();
    if (squared < least) {
      least = squared;
      where = onA;
    }
  };
  for (int i = 0; i < 3; ++i) {
    consider(a[i], closestOnTriangle(a[i], b[0], b[1], b[2]));
    consider(closestOnTriangle(b[i], a[0], a[1], a[2]), b[i]);
    for (int j = 0; j < 3; ++j) {
      const auto [onA, onB] = closestOfSegments(a[i], a[(i + 1) % 3], b[j], b[(j + 1) % 3]);
      consider(onA, onB);
    }
  }
  for (int i = 0; i < 3 && least > 0; ++i) {
    if (const auto at = segmentThroughTriangle(a[i], a[(i + 1) % 3], b)) return {0.0, *at};
    if (const auto at = segmentThroughTriangle(b[i], b[(i + 1) % 3], a)) return {0.0, *at};
  }
  return {std::sqrt(least), where};
}

// The heights of a triangle's corners over its own plane, along the unit normal that rounding
// gives it: a sliver's normal can be far off, and then the triangle is a slab between the lowest
// and highest of its corners rather than a plane.
struct Slab {
  explicit Slab(const std::array<Point3d, 3>& t)
      : origin(t[0]), normal(cross(t[1] - t[0], t[2] - t[0]).normalized()) {
    for (int k = 1; k < 3; ++k) {
      const double height = dot(normal, t[k] - origin);
      low = std::min(low, height);
      high = std::max(high, height);
    }
  }

  /// Whether every point of the other triangle lies at least `apart` beyond the slab, on one side.
  bool keepsApart(const std::array<Point3d, 3>& other, double apart) const {
    double least = 1e300, most = -1e300;
    for (const Point3d& corner : other) {
      const double height = dot(normal, corner - origin);
      least = std::min(least, height);
      most = std::max(most, height);
    }
    return least - high >= apart || low - most >= apart;
  }

  Point3d origin;
  Vec3d normal;  ///< Zero for a triangle without area, which keeps nothing apart.
  double low = 0, high = 0;
};

// Whether the two triangles lie more than `apart` from each other along a direction across a side
// of each: every point of one lies that far beyond every point of the other, measured along it.
// Where neither's plane parts two triangles, these directions mostly do, at a tenth of the cost of
// measuring them. It is a bound on the distance from below, taken with a margin far beyond
// rounding, so that no pair it parts would have come nearer than `apart` when measured.
bool partedAcrossSides(const std::array<Point3d, 3>& a, const std::array<Point3d, 3>& b,
                       double apart) {
  constexpr double kMargin = 1e-9;
  const double reach = apart + kMargin;
  // From one corner, so that the bound keeps its digits far from the origin.
  const Point3d& origin = a[0];
  const std::array<Vec3d, 3> ofA{Vec3d(), a[1] - origin, a[2] - origin};
  const std::array<Vec3d, 3> ofB{b[0] - origin, b[1] - origin, b[2] - origin};
  for (int i = 0; i < 3; ++i) {
    const Vec3d sideOfA = ofA[(i + 1) % 3] - ofA[i];
    for (int j = 0; j < 3; ++j) {
      const Vec3d across = cross(sideOfA, ofB[(j + 1) % 3] - ofB[j]);
      double lowA = 1e300, highA = -1e300, lowB = 1e300, highB = -1e300;
      for (int k = 0; k < 3; ++k) {
        const double onA = dot(across, ofA[k]), onB = dot(across, ofB[k]);
        lowA = std::min(lowA, onA);
        highA = std::max(highA, onA);
        lowB = std::min(lowB, onB);
        highB = std::max(highB, onB);
      }
      // Along `across`, whose length is not one: the gap is compared in its own measure.
      const double gap = std::max(lowB - highA, lowA - highB);
      if (gap > 0 && gap * gap >= reach * reach * across.squaredLength()) return true;
    }
  }
  return false;
}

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
  const Slab own(facet);
  const auto measure = [&](const Point3f& a, const Point3f& b, const Point3f& c) {
    const std::array<Point3d, 3> near{Point3d(a), Point3d(b), Point3d(c)};
    // Either's plane keeps the triangles apart where the whole of the other lies that far to one
    // side of it, and so do balls round the two that lie apart. The facet's own plane goes first:
    // it is set once for all the triangles near it, and keeps most of them apart; the balls, which
    // keep few apart that the planes do not, go next, and the directions across their sides last,
    // before the triangles are measured.
    if (own.keepsApart(near, found.distance)) return;
    if (Slab(near).keepsApart(facet, found.distance)) return;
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
  const auto placeOf = [](const FacetApproach& facet) { return facet.place.at; };
  keepAwayFromTheRim(near, placeOf, scan, rimZone);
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
