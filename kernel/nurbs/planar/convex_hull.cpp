/*
 * Projects points into a plane frame, finds their convex hull there and lifts the corners back
 * into space as a closed polyline. Near-duplicates go before the scan, so hull indices refer to
 * the thinned list and not to the caller's points. Curves take the same path after being facetted
 * into one common cloud.
 */
#include "kernel/nurbs/planar/convex_hull.h"

#include <numeric>

#include "kernel/base/point_fit.h"
#include "kernel/base/sparse_point_grid.h"
#include "kernel/nurbs/facetting/facet_curve.h"
#include "kernel/nurbs/spline/polylines.h"

namespace {

// Positive to the left.
double turnOf(const Point2d& a, const Point2d& b, const Point2d& c) {
  return (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
}

// Appends the side of the hull that lies to the right of the sorted points, without its last point.
void appendSide(std::span<const Point2d> points, const std::vector<int>& sorted,
                std::vector<int>& hull) {
  // Corners of the side already built are out of reach of the pops: with two corners there, kept
  // is 3, and the new side's first point stays too.
  const std::size_t kept = hull.size() + 1;
  for (const int next : sorted) {
    while (hull.size() > kept &&
           turnOf(points[hull.end()[-2]], points[hull.back()], points[next]) <= 0) {
      hull.pop_back();
    }
    hull.push_back(next);
  }
  // The last point opens the other side, or is the corner with which the hull began, so keeping it
  // would list it twice.
  hull.pop_back();
}

// Afterwards, as a tolerance in the scan would lose the ends of an edge that rounding has shuffled.
void dropFlatCorners(std::span<const Point2d> points, std::vector<int>& hull) {
  for (std::size_t i = 0; i < hull.size() && hull.size() > 2;) {
    const Point2d& before = points[hull[(i + hull.size() - 1) % hull.size()]];
    const Point2d& corner = points[hull[i]];
    const Point2d& after = points[hull[(i + 1) % hull.size()]];
    // The dot product spares a corner where the outline doubles back, which has no area either but
    // is an extreme point.
    if (turnOf(before, corner, after) <= 1e-8 && dot(corner - before, after - corner) >= 0) {
      hull.erase(hull.begin() + i);
    } else {
      ++i;
    }
  }
}

std::vector<Point2d> distinctInPlane(std::span<const Point3d> points, const PlaneFrame& frame) {
  constexpr double kSamePoint = 1e-6;
  CSparsePointGrid taken({}, kSamePoint);
  std::vector<Point2d> distinct;
  for (const Point3d& point : points) {
    const Point2d flat = frame.toPlane(point);
    const Point3d key(flat.x(), flat.y(), 0);
    // The first of several near points wins, so the order of the input decides which position
    // becomes a corner.
    if (taken.nearest(key, kSamePoint)) continue;
    taken.insert(key, 0);
    distinct.push_back(flat);
  }
  return distinct;
}

Ray3D planeOf(std::span<const Point3d> points) {
  const PrincipalAxes spread = principalAxesOfPoints(points);
  return {spread.centre, spread.normal()};
}

}  // namespace

PlaneFrame::PlaneFrame(const Ray3D& plane)
    : origin(plane.origin.toVertex()),
      u(orthogonalVector(plane.direction.toVertex()).normalized()),
      v(cross(plane.direction.toVertex(), u).normalized()) {}

std::vector<int> convexHull2D(std::span<const Point2d> points) {
  std::vector<int> sorted(points.size());
  std::iota(sorted.begin(), sorted.end(), 0);
  if (points.size() <= 3) return sorted;

  const auto height = [&](int i) { return std::pair(points[i].y(), -points[i].x()); };
  // Ascending y, with the larger x first among equals: the unit square's corners come as (1,0),
  // (0,0), (1,1), (0,1).
  std::ranges::sort(sorted, {}, height);
  std::vector<int> hull;
  appendSide(points, sorted, hull);
  std::ranges::reverse(sorted);
  appendSide(points, sorted, hull);
  dropFlatCorners(points, hull);
  std::ranges::rotate(hull, std::ranges::min_element(hull, {}, height));
  // Brings the last corner to the front, which moves the lowest from first to second place.
  std::ranges::rotate(hull, hull.end() - 1);
  return hull;
}

std::unique_ptr<iTorv::NurbsSurf> convexHullCurve(std::span<const Point3d> points,
                                                  const Ray3D* plane) {
  const PlaneFrame frame(plane ? *plane : planeOf(points));
  const std::vector<Point2d> flat = distinctInPlane(points, frame);
  std::vector<Point3d> corners;
  for (const int i : convexHull2D(flat)) corners.push_back(frame.toSpace(flat[i]));
  // Three distinct points keep their given order, so that triangle may also run clockwise.
  return corners.size() > 2 ? makeNurbsPolyline(corners, true) : nullptr;
}

std::unique_ptr<iTorv::NurbsSurf> convexHullOfCurves(
    std::span<const CParametricGeometry* const> curves, const Ray3D* plane) {
  std::vector<Point3d> points;
  for (const CParametricGeometry* curve : curves) {
    std::ranges::copy(pointsAtParams(*curve, facetCurve(*curve, {.dTol = 0.01})),
                      std::back_inserter(points));
  }
  return convexHullCurve(points, plane);
}
