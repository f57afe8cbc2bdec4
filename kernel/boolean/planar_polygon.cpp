/*
 * Fills a flat polygon with holes by triangulating it on an integer grid. The points of all rings
 * are pooled, projected and triangulated inside a large frame triangle, then the ring sides are
 * forced in as edges. These part the triangles into regions; one triangle of each is tested
 * against the rings, and the covered regions go to the mesh, which is touched only once every side
 * is in.
 */
#include "kernel/boolean/planar_polygon.h"

#include <cstdlib>
#include <fstream>

#include "kernel/base/log.h"
#include "kernel/boolean/engine/linked_levels.h"
#include "kernel/boolean/engine/triangulation.h"
#include "kernel/mesh/flat_mesh.h"

namespace {

using namespace csg;

constexpr int kMostPoints = 1 << 21;
// The triangulation starts from a triangle around everything.
constexpr int kFramePoints = 3;
// The frame's slanted side is x + y = 2^43, so points with coordinates within 2^42 either way lie
// inside it.
constexpr std::int64_t kFrameSize = std::int64_t{1} << 43;

// The points of all rings in a row; ring r runs from `starts[r]` to `starts[r + 1]`.
struct Rings {
  std::vector<Point3f> points;
  std::vector<int> starts{0};

  int count() const { return static_cast<int>(starts.size()) - 1; }

  void add(const MK::List<Point3f>& ring) {
    points.insert(points.end(), ring.begin(), ring.end());
    starts.push_back(static_cast<int>(points.size()));
  }

  /// By the points' numbers in the triangulation.
  template <class Visit>
  void forEachSide(int ring, Visit visit) const {
    // The side that closes the ring comes first: a first ring of four points gives 6-3, 3-4, 4-5,
    // 5-6. An empty ring has no sides.
    for (int to = starts[ring], from = starts[ring + 1] - 1; to < starts[ring + 1]; from = to++) {
      visit(kFramePoints + from, kFramePoints + to);
    }
  }
};

void logRings(const Rings& rings) {
  std::ofstream file(logfile::debugPath("vListdebug.out"));
  for (int ring = 0; ring < rings.count(); ++ring) {
    file << "#num pts=" << rings.starts[ring + 1] - rings.starts[ring] << '\n';
    for (int i = rings.starts[ring]; i < rings.starts[ring + 1]; ++i)
      file << rings.points[i] << '\n';
  }
}

// The frame, then the points on a grid of multiples of 3, so that centroids lie on it too.
std::vector<PlanePoint> project(const std::vector<Point3f>& points, const Vec3d& normal) {
  const Vec3d first = orthogonalVector(normal).normalized();
  // The two axes and the normal are right-handed, so what runs counter-clockwise on the grid faces
  // along the normal.
  const Vec3d second = cross(normal, first).normalized();
  const Point3d origin(points.front());
  double extent = 0;
  for (const Point3f& point : points)
    extent = std::max(extent, distanceBetween(Point3d(point), origin));
  const double scale = gridScale(extent);

  std::vector<PlanePoint> places{
      {-kFrameSize, -kFrameSize}, {2 * kFrameSize, -kFrameSize}, {-kFrameSize, 2 * kFrameSize}};
  for (const Point3f& point : points) {
    const Vec3d offset = scale * (Point3d(point) - origin);
    places.push_back({3 * std::llround(dot(offset, first)), 3 * std::llround(dot(offset, second))});
  }
  return places;
}

// For each ring, counts the sides crossed in one direction from the point, at its height; odd
// means inside. The outer ring must hold the point, and no hole may.
bool isCovered(const Rings& rings, const std::vector<PlanePoint>& places, PlanePoint point) {
  for (int ring = 0; ring < rings.count(); ++ring) {
    bool inside = false;
    rings.forEachSide(ring, [&](int from, int to) {
      const PlanePoint p = places[from], q = places[to];
      // A corner at the point's own height counts as below, so a ring passing up or down through
      // it is crossed once, not twice.
      if ((p.y > point.y) != (q.y > point.y)) inside ^= (orient2d(p, q, point) > 0) == (q.y > p.y);
    });
    if (inside != (ring == 0)) return false;
  }
  return true;
}

// One triangle answers for all that no ring parts from it.
void addCoveredTriangles(const Triangulation& plane, const Rings& rings,
                         const std::vector<PlanePoint>& places, CFlatMesh& mesh) {
  LinkedLevels regions(plane.triangleCount());
  for (int edge = 0; edge < 3 * plane.triangleCount(); ++edge) {
    if (plane.twin(edge) > edge && plane.constraintCount(edge) == 0) {
      regions.link(edge / 3, plane.twin(edge) / 3);
    }
  }
  // Taken before the ring points are added: with 10 vertices present it is 7, so place 3, the
  // first ring point, becomes vertex 10.
  const int offset = mesh.getNumberOfVertices() - kFramePoints;
  for (const Point3f& point : rings.points) mesh.addVertex(point);
  std::vector<bool> covered(plane.triangleCount());
  for (int index = 0; index < plane.triangleCount(); ++index) {
    const auto [a, b, c] = plane.triangle(index);
    const PlanePoint centre{(places[a].x + places[b].x + places[c].x) / 3,
                            (places[a].y + places[b].y + places[c].y) / 3};
    const int root = regions.root(index);
    // Relies on the root being the lowest triangle of its region; otherwise its answer would not
    // be there yet when the others read it.
    covered[index] = root == index ? isCovered(rings, places, centre) : bool(covered[root]);
    if (covered[index]) mesh.addPolygon({offset + a, offset + b, offset + c});
  }
}

}  // namespace

bool triangulatePlanarPolygon(const Vec3d& normal, const MK::List<Point3f>& outer,
                              const MK::List<MK::List<Point3f>>& holes, CFlatMesh& mesh) {
  if (outer.count() < 3 || outer.count() > kMostPoints) return false;
  Rings rings;
  rings.add(outer);
  for (const auto& hole : holes) rings.add(hole);
  // Written so that a NaN length fails as well as a zero one.
  if (!(normal.length() > 0) || !std::ranges::all_of(rings.points, &Point3f::isFinite))
    return false;
  if (logfile::isDebugSwitchOn("LOG_PLANAR_TRIANGULATIONS")) logRings(rings);
  for (const Point3f& point : outer) {
    const double distance = std::abs(dot(Point3d(point) - Point3d(outer.front()), normal));
    // This is only logged: the projection flattens the point and the work goes on.
    if (distance > 0.001)
      logfile::diagnostics() << "vertex not on plane, distance=" << distance << '\n';
  }

  const std::vector<PlanePoint> places = project(rings.points, normal.normalized());
  Triangulation plane(places, {0, 1});
  bool simple = true;
  for (int ring = 0; ring < rings.count(); ++ring) {
    rings.forEachSide(ring,
                      [&](int from, int to) { simple = simple && plane.constrain(from, to); });
  }
  if (simple) addCoveredTriangles(plane, rings, places, mesh);
  return simple;
}
