#include "guide/compute/clearance.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "kernel/base/parallel.h"
#include "kernel/boolean/mesh_measures.h"
#include "kernel/mesh/flat_mesh.h"

namespace {

// The point of the triangle abc nearest to p, by the region of the triangle's plane that p's foot
// falls into.
Point3d closestOnTriangle(const Point3d& p, const Point3d& a, const Point3d& b, const Point3d& c) {
  const Vec3d ab = b - a, ac = c - a, ap = p - a;
  const double d1 = dot(ab, ap), d2 = dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return a;
  const Vec3d bp = p - b;
  const double d3 = dot(ab, bp), d4 = dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return b;
  const double vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + (d1 / (d1 - d3)) * ab;
  const Vec3d cp = p - c;
  const double d5 = dot(ab, cp), d6 = dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return c;
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + (d2 / (d2 - d6)) * ac;
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) {
    const double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
    return b + w * (c - b);
  }
  const double denominator = 1 / (va + vb + vc);
  const double v = vb * denominator, w = vc * denominator;
  return a + v * ab + w * ac;
}

double distanceToSegment(const Point3d& p, const Point3d& a, const Point3d& b) {
  const Vec3d ab = b - a;
  const double squared = ab.squaredLength();
  const double t = squared > 0 ? std::clamp(dot(p - a, ab) / squared, 0.0, 1.0) : 0.0;
  return (p - (a + t * ab)).length();
}

// The vertices, and points over each facet whose nearest corner lies within the facet's size of
// `nearer`, since only those can dip below it; corners are measured up to `nearer + kLooked`.
constexpr double kLooked = 0.5;

CFlatMesh samplePlaces(const CFlatMesh& guide, const std::vector<double>& atCorners, double nearer,
                       double spacing) {
  CFlatMesh places;
  for (const Point3f& v : guide.vertices()) places.addVertex(v);
  for (int polygon = 0; polygon < guide.getNumberOfPolygons(); ++polygon) {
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
      const int steps = std::clamp(static_cast<int>(std::ceil(longest / spacing)), 1, 64);
      for (int i = 0; i <= steps; ++i) {
        for (int j = 0; i + j <= steps; ++j) {
          const int l = steps - i - j;
          if (i == steps || j == steps || l == steps) continue;
          places.addVertex(Point3f((i * p[0] + j * p[1] + l * p[2]) / double(steps)));
        }
      }
    }
  }
  return places;
}

}  // namespace

std::vector<ScanApproach> placesNearerThan(const CFlatMesh& guide, const CFlatMesh& scan,
                                           double nearer, double spacing, double rimZone) {
  const std::vector<double> atCorners = vertexDistances(guide, scan, nearer + kLooked);
  const CFlatMesh places = samplePlaces(guide, atCorners, nearer, spacing);
  std::vector<Point3d> onScan;
  const std::vector<double> distances = vertexDistances(places, scan, nearer, &onScan);
  std::vector<ScanApproach> near;
  const auto& edges = scan.polygonEdges();
  const auto rim = scan.boundaryEdges();
  for (int k = 0; k < places.getNumberOfVertices(); ++k) {
    if (distances[k] >= nearer) continue;
    const Point3d at(places.getVertex(k));
    const bool byTheRim = std::ranges::any_of(rim, [&](int edge) {
      return distanceToSegment(at, Point3d(scan.getVertex(edges[edge].from)),
                               Point3d(scan.getVertex(edges[edge].to))) < rimZone;
    });
    if (!byTheRim) near.push_back({at, distances[k], onScan[k]});
  }
  return near;
}

FacetDistances::FacetDistances(const CFlatMesh& scan, double within)
    : m_scan(scan), m_within(within), m_reach(0) {
  if (scan.getNumberOfPolygons() == 0) return;
  // A facet within reach has its centroid, or one of the points that the hash keeps along a long
  // facet, within reach plus half a cell, or else plus its size; the few facets far larger than
  // the scan's typical ones are not looked for.
  const double cell = scan.getHashCellSize();
  m_reach = std::min(within / cell + 0.75, (within + 3 * edgeLengthStats(scan).rms()) / cell);
  scan.getFacetsNear(scan.getVertex(0), m_reach);
}

std::vector<double> FacetDistances::of(const CFlatMesh& points, std::vector<Point3d>* nearest,
                                       std::vector<int>* polygons) const {
  std::vector<double> distances(points.getNumberOfVertices(), m_within);
  if (nearest) nearest->assign(distances.size(), Point3d());
  if (polygons) polygons->assign(distances.size(), -1);
  if (m_scan.getNumberOfPolygons() == 0 || distances.empty()) return distances;
  parallelFor(points.getNumberOfVertices(), [&](int vertex) {
    const Point3f& at = points.getVertex(vertex);
    const Point3d p(at);
    double least = m_within * m_within;
    for (int polygon : m_scan.getFacetsNear(at, m_reach)) {
      m_scan.forEachTriangle(polygon, [&](const Point3f& a, const Point3f& b, const Point3f& c) {
        const Point3d q = closestOnTriangle(p, Point3d(a), Point3d(b), Point3d(c));
        const double squared = (p - q).squaredLength();
        if (squared >= least) return;
        least = squared;
        if (nearest) (*nearest)[vertex] = q;
        if (polygons) (*polygons)[vertex] = polygon;
      });
    }
    distances[vertex] = std::sqrt(least);
  });
  return distances;
}

std::vector<double> vertexDistances(const CFlatMesh& mesh, const CFlatMesh& scan, double within,
                                    std::vector<Point3d>* nearest, std::vector<int>* polygons) {
  return FacetDistances(scan, within).of(mesh, nearest, polygons);
}

double nearestApproach(const CFlatMesh& guide, const CFlatMesh& scan, double within) {
  const std::vector<double> distances = vertexDistances(guide, scan, within);
  return distances.empty() ? within : *std::ranges::min_element(distances);
}
