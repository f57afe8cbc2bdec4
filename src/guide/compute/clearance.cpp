/*
 * Finds where one mesh comes too close to another by measuring points, not facets. A first pass
 * measures the guide's corners a little beyond the limit, and those distances decide which facets
 * need points between their corners. A second pass measures corners and added points together, and
 * what lies under the limit is kept unless it is near the scan's rim.
 */
#include "guide/compute/clearance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "guide/compute/facet_distances.h"
#include "guide/compute/scan_rim.h"
#include "guide/compute/search_gaps.h"
#include "kernel/base/parallel.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/search/polygon_tree.h"

namespace {

// Whether a box of the tree lies nearer to the box than `reach`.
bool comesWithin(const Mesh::PolygonTree& tree, const Box3f& box, double reach) {
  bool found = false;
  // Once one polygon is reached, `found` makes the test refuse every further box, which ends the
  // search early. Boxes are compared, not facets, so a true answer only means that the facet is
  // worth sampling.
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
  // Each polygon fills only its own list, so the threads need no lock and the points' order does
  // not depend on them.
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
      // No point of a triangle lies farther from a corner than its longest edge. With `nearer`
      // 0.07, `longest` 0.3 and `least` 0.4, nothing can come below 0.1, so it is skipped.
      if (least > nearer + longest && (least < nearer + kLooked || longest <= kLooked)) continue;
      // A large facet beyond the reach of its corners' search: the scan may not come near it.
      Box3f box;
      for (const int id : ids) box.include(guide.getVertex(id));
      if (!comesWithin(tree, box, nearer)) continue;
      // An edge of 0.12 at a spacing of 0.05 gives 3 steps: 10 points less the 3 corners. Beyond
      // 64 steps the points lie wider apart than `spacing`.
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
  const auto placeOf = [](const ScanApproach& place) { return place.at; };
  keepAwayFromTheRim(near, placeOf, scan, rimZone);
  return near;
}
