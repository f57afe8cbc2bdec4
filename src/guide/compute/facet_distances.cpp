/*
 * Measures how far points lie from the scan's facets and where segments enter the scan, by walking
 * the scan's polygon tree and testing the triangles of the polygons it accepts. The constructor
 * fetches the tree once, and the queries share it read-only. They run in parallel over vertices or
 * segments, each task writing only the results at its own index, so no locking is needed. The two
 * free functions at the end wrap a query object made for a single call.
 */
#include "guide/compute/facet_distances.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "guide/compute/search_gaps.h"
#include "kernel/base/parallel.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/geometry/triangle.h"
#include "kernel/mesh/search/polygon_tree.h"

namespace {

// Whether the point lies more than `apart` from the triangle along its normal: beyond the slab
// between the planes of its corners' heights, which rounding leaves apart for a sliver. A bound
// from below, with a margin far beyond rounding, so that no triangle it tells of would have been
// measured nearer than `apart`.
bool beyondThePlane(const Point3d& p, const std::array<Point3d, 3>& t, double apart) {
  constexpr double kMargin = 1e-9;
  // The normal keeps its length, so the heights below are scaled by it and the last comparison
  // squares both sides instead of taking a root. For corners (0,0,0), (2,0,0), (0,2,0) the normal
  // is (0,0,4); a point at height 3 has a gap of 12, and for `apart` 2 the test 144 >= about 4 *
  // 16 holds, so the triangle is skipped.
  const Vec3d normal = cross(t[1] - t[0], t[2] - t[0]);
  const double b = dot(normal, t[1] - t[0]), c = dot(normal, t[2] - t[0]);
  const double at = dot(normal, p - t[0]);
  const double gap = std::max(at - std::max({0.0, b, c}), std::min({0.0, b, c}) - at);
  const double reach = apart + kMargin;
  // A triangle without area can have a zero normal, which would make the second test hold for 0 >=
  // 0; requiring a positive gap sends such a triangle on to be measured.
  return gap > 0 && gap * gap >= reach * reach * normal.squaredLength();
}

}  // namespace

FacetDistances::FacetDistances(const CFlatMesh& scan, double within)
    : m_scan(scan), m_within(within), m_tree(nullptr) {
  // For a scan without polygons the tree stays null, and the queries then answer as if nothing
  // were near.
  if (scan.getNumberOfPolygons() > 0) m_tree = &scan.polygonTree();
}

std::vector<double> FacetDistances::of(const CFlatMesh& points, std::vector<Point3d>* nearest,
                                       std::vector<int>* polygons) const {
  std::vector<double> distances(points.getNumberOfVertices(), m_within);
  // Both outputs are sized before the early return, so they match the vertices even when the scan
  // is empty.
  if (nearest) nearest->assign(distances.size(), Point3d());
  if (polygons) polygons->assign(distances.size(), -1);
  if (!m_tree || distances.empty()) return distances;
  parallelFor(points.getNumberOfVertices(), [&](int vertex) {
    const Point3d p(points.getVertex(vertex));
    double least = m_within * m_within;
    // The bound shrinks as nearer facets are found, and with it the part of the tree looked at.
    m_tree->forEachAccepted(
        [&](const Box3f& box) { return squaredGap(box, p) < least; },
        [&](int polygon) {
          m_scan.forEachTriangle(
              polygon, [&](const Point3f& a, const Point3f& b, const Point3f& c) {
                const Point3d q = closestOnTriangle(p, Point3d(a), Point3d(b), Point3d(c));
                const double squared = (p - q).squaredLength();
                // A facet at exactly the cap does not count, and of equally near facets the first
                // one visited stays.
                if (squared >= least) return;
                least = squared;
                if (nearest) (*nearest)[vertex] = q;
                if (polygons) (*polygons)[vertex] = polygon;
              });
        });
    // Where no facet came nearer, `least` is still the squared cap and the result is the cap
    // itself.
    distances[vertex] = std::sqrt(least);
  });
  return distances;
}

std::vector<std::vector<NearFacet>> FacetDistances::nearFacets(const CFlatMesh& points,
                                                               double band) const {
  std::vector<std::vector<NearFacet>> near(points.getNumberOfVertices());
  if (!m_tree) return near;
  parallelFor(points.getNumberOfVertices(), [&](int vertex) {
    const Point3d p(points.getVertex(vertex));
    std::vector<NearFacet>& found = near[vertex];
    double least = m_within, reach = m_within * m_within;
    m_tree->forEachAccepted(
        [&](const Box3f& box) { return squaredGap(box, p) < reach; },
        [&](int polygon) {
          // Starts at the limit, so a facet whose triangles are all skipped or too far keeps this
          // value and is turned away below.
          NearFacet facet{polygon, Point3d(), least + band};
          const double kept = std::min(least + band, m_within);
          m_scan.forEachTriangle(
              polygon, [&](const Point3f& a, const Point3f& b, const Point3f& c) {
                if (beyondThePlane(p, {Point3d(a), Point3d(b), Point3d(c)}, kept)) return;
                const Point3d q = closestOnTriangle(p, Point3d(a), Point3d(b), Point3d(c));
                const double distance = (p - q).length();
                if (distance >= facet.distance) return;
                facet.at = q;
                facet.distance = distance;
              });
          if (facet.distance >= std::min(least + band, m_within)) return;
          found.push_back(facet);
          if (facet.distance < least) {
            least = facet.distance;
            // The search must reach `band` beyond the nearest facet so far, not just up to it, or
            // neighbours within the band would be missed.
            reach = std::min(m_within, least + band) * std::min(m_within, least + band);
          }
        });
    // Facets kept early may have been judged against a larger `least`. With a cap of 1 and a band
    // of 0.1, facets at 0.5 and 0.55 are both kept; one at 0.42 then lowers the limit to 0.52, and
    // 0.55 goes.
    std::erase_if(found, [&](const NearFacet& facet) { return facet.distance > least + band; });
    std::ranges::sort(found, [](const NearFacet& a, const NearFacet& b) {
      // The polygon number settles ties, so the order does not depend on how the tree was walked.
      return a.distance != b.distance ? a.distance < b.distance : a.polygon < b.polygon;
    });
  });
  return near;
}

std::vector<std::optional<double>> FacetDistances::entries(std::span<const Point3d> from,
                                                           std::span<const Point3d> to,
                                                           double after) const {
  std::vector<std::optional<double>> found(from.size());
  if (!m_tree) return found;
  parallelFor(static_cast<int>(from.size()), [&](int k) {
    const Point3d p = from[k], q = to[k];
    const double length = (q - p).length();
    // No crossing can lie farther along than the segment's own length.
    if (length <= after) return;
    Box3f box;
    box.include(Point3f(p));
    box.include(Point3f(q));
    // The widening makes up for rounding the ends to floats and gives thickness to the box of a
    // segment parallel to an axis.
    box.widen(1e-4f);
    m_tree->forEachAccepted(
        [&](const Box3f& other) { return box.intersects(other); },
        [&](int polygon) {
          m_scan.forEachTriangle(
              polygon, [&](const Point3f& a, const Point3f& b, const Point3f& c) {
                const std::array<Point3d, 3> t{Point3d(a), Point3d(b), Point3d(c)};
                const Vec3d normal = cross(t[1] - t[0], t[2] - t[0]);
                // From in front to behind: into the scan, not out of it.
                if (dot(normal, p - t[0]) <= 0 || dot(normal, q - t[0]) >= 0) return;
                const auto at = segmentThroughTriangle(p, q, t);
                if (!at) return;
                const double along = (*at - p).length();
                // The tree yields facets in no order along the segment, so the least distance is
                // kept: with `after` 0.5, crossings at 0.2, 7 and 3 give 3.
                if (along > after && (!found[k] || along < *found[k])) found[k] = along;
              });
        });
  });
  return found;
}

std::vector<double> vertexDistances(const CFlatMesh& mesh, const CFlatMesh& scan, double within,
                                    std::vector<Point3d>* nearest, std::vector<int>* polygons) {
  return FacetDistances(scan, within).of(mesh, nearest, polygons);
}

double nearestApproach(const CFlatMesh& guide, const CFlatMesh& scan, double within) {
  const std::vector<double> distances = vertexDistances(guide, scan, within);
  // A guide without vertices has no least element to dereference.
  return distances.empty() ? within : *std::ranges::min_element(distances);
}
