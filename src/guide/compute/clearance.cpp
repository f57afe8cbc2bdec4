#include "guide/compute/clearance.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "kernel/base/parallel.h"
#include "kernel/boolean/mesh_measures.h"
#include "kernel/mesh/flat_mesh.h"

namespace {

// The squared distance from p to the triangle abc, by the region of the triangle's plane that
// p's foot falls into.
double squaredDistanceToTriangle(const Point3d& p, const Point3d& a, const Point3d& b,
                                 const Point3d& c) {
  const Vec3d ab = b - a, ac = c - a, ap = p - a;
  const double d1 = dot(ab, ap), d2 = dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return ap.squaredLength();
  const Vec3d bp = p - b;
  const double d3 = dot(ab, bp), d4 = dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return bp.squaredLength();
  const double vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return (ap - (d1 / (d1 - d3)) * ab).squaredLength();
  const Vec3d cp = p - c;
  const double d5 = dot(ab, cp), d6 = dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return cp.squaredLength();
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return (ap - (d2 / (d2 - d6)) * ac).squaredLength();
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) {
    const double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
    return (bp - w * (c - b)).squaredLength();
  }
  const double denominator = 1 / (va + vb + vc);
  const double v = vb * denominator, w = vc * denominator;
  return (ap - v * ab - w * ac).squaredLength();
}

}  // namespace

double nearestApproach(const CFlatMesh& guide, const CFlatMesh& scan, double within) {
  if (scan.getNumberOfPolygons() == 0) return within;
  // A facet within reach has its centroid within reach plus its size; the few facets far larger
  // than the scan's typical ones are not looked for.
  const double reach = (within + 3 * edgeLengthStats(scan).rms()) / scan.getHashCellSize();
  scan.getFacetsNear(guide.getVertex(0), reach);
  std::atomic<double> nearest = within;
  parallelFor(guide.getNumberOfVertices(), [&](int vertex) {
    const Point3f& at = guide.getVertex(vertex);
    const Point3d p(at);
    double least = within * within;
    for (int polygon : scan.getFacetsNear(at, reach)) {
      scan.forEachTriangle(polygon, [&](const Point3f& a, const Point3f& b, const Point3f& c) {
        least = std::min(least, squaredDistanceToTriangle(p, Point3d(a), Point3d(b), Point3d(c)));
      });
    }
    const double distance = std::sqrt(least);
    for (double seen = nearest.load(); distance < seen;) {
      if (nearest.compare_exchange_weak(seen, distance)) break;
    }
  });
  return nearest.load();
}
