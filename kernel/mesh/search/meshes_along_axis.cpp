/*
 * Measures the distance between two meshes along an axis by sending lines from faces of one into
 * the other and letting the hits vote. Both comparisons filter hits by tilt and feed the signed
 * distances to a histogram, whose fullest class gives the answer, so stray hits elsewhere carry no
 * weight. The lines start from the whole of one mesh or from a smooth region grown on the other.
 */
#include "kernel/mesh/search/meshes_along_axis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <queue>

#include "kernel/mesh/base_mesh.h"

namespace {

using Mesh::CBaseMesh;

/// The hits of one 0.1 mm class: how many, and the sum of their distances.
struct DistanceClass {
  int count = 0;
  double sum = 0;
};

class DistanceClasses {
 public:
  void add(double distance) {
    // Rounding with floor keeps the classes equally wide across zero, where a bare cast would
    // merge both sides: 0.26 goes to class 3, -0.26 to class -3.
    DistanceClass& found = m_classes[static_cast<int>(std::floor(10 * distance + 0.5))];
    ++found.count;
    found.sum += distance;
  }
  /// Of equally populated classes the one of the smaller key wins.
  double result() const {
    const DistanceClass* best = nullptr;
    for (const auto& [key, entry] : m_classes) {
      if (!best || entry.count > best->count) best = &entry;
    }
    // The mean of the class's own distances is finer than its 0.1 step: 0.26, 0.34 and 0.9 fill
    // classes 3, 3 and 9 and give 0.30.
    return best ? best->sum / best->count : 0.0;
  }

 private:
  std::map<int, DistanceClass> m_classes;
};

double degreesBetween(const Vec3f& unit, const Vec3f& axis) {
  // Rounding can push the product of two unit vectors just past 1, where acos gives NaN. A NaN
  // angle would pass the rejecting comparisons of the callers, since each of them is false for it.
  const float cosine = std::clamp(dot(unit, axis), -1.0f, 1.0f);
  return std::acos(static_cast<double>(cosine)) * 180 / std::numbers::pi;
}

// A zero normal has to be caught before its angle is taken, as its cosine of 0 would pass for a
// tilt of 90°.
bool hasNormal(const Vec3f& normal) { return normal != Vec3f(); }

/// Lines from the upward-facing triangles of `b` into `a`; the distance is signed along the axis.
double compareWholeMeshes(const CBaseMesh& a, const CBaseMesh& b, const Vec3f& axis) {
  static constexpr float kThird = 1.0f / 3.0f;
  // Barycentric weights, each row summing to 1: the middle of a triangle and a point near each
  // corner. They fit three corners only, hence the size test below.
  static constexpr std::array<std::array<float, 3>, 4> kWeights{
      {{kThird, kThird, kThird}, {0.8f, 0.1f, 0.1f}, {0.1f, 0.8f, 0.1f}, {0.1f, 0.1f, 0.8f}}};
  DistanceClasses classes;
  for (int j = 0; j < b.getNumberOfPolygons(); ++j) {
    const Vec3f normalB = b.getPolygonNormal(j);
    if (!hasNormal(normalB) || std::abs(b.getPolygonCentroid(j).z()) > 6.0f) continue;
    const double angleB = degreesBetween(normalB, axis);
    if (angleB >= 75 || b.getPolygonSize(j) > 3) continue;
    for (const auto& weights : kWeights) {
      const Point3f sample = b.evaluatePolygonPoint(j, weights);
      for (const Mesh::CBaseHitInfo& hit : a.findLineHits(sample, axis)) {
        if (!hasNormal(hit.normal)) continue;
        // Faces that look at each other have opposed normals, so the hit's is negated first: 10°
        // against 170° compares as 10° against 10°. Only the tilts from the axis are compared, not
        // the directions in which the faces lean.
        if (std::abs(angleB - degreesBetween(-hit.normal, axis)) >= 8) continue;
        classes.add(dot(Vec3d(hit.position() - sample), Vec3d(axis)));
      }
    }
  }
  return classes.result();
}

/// Lines from the downward-facing region of `a` into `b`. The distance is how far the region
/// stands above the face that it meets, so that a gap and an overlap differ in sign.
double compareRegion(const CBaseMesh& a, const CBaseMesh& b, int startPolygon, int regionAngle,
                     const Vec3f& axis) {
  DistanceClasses classes;
  for (const int f : collectSmoothRegion(&a, startPolygon, regionAngle)) {
    // An invalid start polygon comes back from collectSmoothRegion as the region's sole member, so
    // it is dropped here before its normal is read.
    if (!a.isPolygon(f)) continue;
    const Vec3f normalA = a.getPolygonNormal(f);
    if (!hasNormal(normalA)) continue;
    const double angleA = degreesBetween(normalA, axis);
    if (angleA <= 115) continue;
    const Point3f centre = a.getPolygonCentroid(f);
    for (const Mesh::CBaseHitInfo& hit : b.findLineHits(centre, axis)) {
      if (!hasNormal(hit.normal)) continue;
      if (std::abs(angleA - degreesBetween(-hit.normal, axis)) >= 8) continue;
      classes.add(dot(Vec3d(centre - hit.position()), Vec3d(axis)));
    }
  }
  return classes.result();
}

}  // namespace

double compareMeshesAlongAxis(const CBaseMesh* a, const CBaseMesh* b, int startPolygon,
                              int regionAngle, const Vec3f* axis) {
  if (!a || !b) return 0.0;
  const Vec3f direction = axis ? *axis : Vec3f(0, 0, 1);
  return startPolygon < 0 ? compareWholeMeshes(*a, *b, direction)
                          : compareRegion(*a, *b, startPolygon, regionAngle, direction);
}

MK::List<int> collectSmoothRegion(const CBaseMesh* mesh, int startPolygon, double angle) {
  MK::List<int> region;
  if (!mesh) return region;
  region.push_back(startPolygon);
  if (!mesh->isPolygon(startPolygon)) return region;

  // Cosines fall as angles grow, so comparing them spares an acos for each side. For 30° the limit
  // is 0.866: a neighbour at 20° (0.940) joins, one at 40° (0.766) does not.
  const auto limit = static_cast<float>(std::cos(angle / 180 * std::numbers::pi));
  const Mesh::EdgeList& edges = mesh->polygonEdges();
  std::vector<char> reached(mesh->getNumberOfPolygons(), 0);
  reached[startPolygon] = 1;
  std::queue<int> pending;
  pending.push(startPolygon);
  while (!pending.empty()) {
    const int polygon = pending.front();
    pending.pop();
    const Vec3f normal = mesh->getPolygonNormal(polygon);
    mesh->forEachSide(polygon, [&](int from, int to) {
      const int edge = mesh->findEdge(from, to);
      if (edge < 0) return;
      const int neighbour = edges[edge].opposite;
      if (neighbour < 0 || reached[neighbour]) return;
      // The neighbour is compared with the polygon it is reached from, not with the start, so a
      // region can bend gradually through far more than the limit.
      if (dot(normal, mesh->getPolygonNormal(neighbour)) <= limit) return;
      // Marked when queued rather than when taken out, so that a polygon reached from two sides
      // enters the region once.
      reached[neighbour] = 1;
      region.push_back(neighbour);
      pending.push(neighbour);
    });
  }
  std::ranges::sort(region);
  return region;
}
