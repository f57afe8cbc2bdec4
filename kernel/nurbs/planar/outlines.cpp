/*
 * Builds and adjusts closed polygons by working on plain lists of their corners. A quadrilateral
 * comes either from a convex hull whose edges are dropped one at a time, or from the smallest
 * rectangle in the plane's coordinates, turned back into space. Offsetting instead overwrites the
 * control points in place.
 */
#include "kernel/nurbs/planar/outlines.h"

#include "kernel/base/min_area_rectangle.h"
#include "kernel/base/numeric.h"
#include "kernel/base/rotation.h"
#include "kernel/nurbs/planar/convex_hull.h"
#include "kernel/nurbs/spline/polylines.h"

using iTorv::NurbsSurf;

namespace {

std::vector<Point3d> cornersOf(const NurbsSurf& polygon) {
  std::vector<Point3d> corners;
  for (int i = 0; i < polygon.getNumCtrlPtsU(); ++i)
    corners.push_back(polygon.getCtrlPt(i).toVertex());
  return corners;
}

// Afterwards the ring begins with the new corner.
void dropCheapestEdge(std::vector<Point3d>& ring) {
  const int count = static_cast<int>(ring.size());
  const auto at = [&](int i) { return ring[wrapIndex(i, count)]; };
  int edge = 0;
  Point3d apex = ring.front();
  double least = std::numeric_limits<double>::infinity();
  for (int corner = 0; corner < count; ++corner) {
    // Both edges at the corner are tried, so that each edge is measured against either of its
    // ends.
    for (const int i : {corner, corner - 1}) {
      const Ray3D before(at(i), at(i) - at(i - 1));
      const Ray3D after(at(i + 1), at(i + 2) - at(i + 1));
      const Point3d meeting = closestPointsOfLines(before, after).point.toVertex();
      const double cost = distanceBetween(meeting, at(corner));
      // Written this way round, the test also passes over a cost that is not a number. If nothing
      // qualifies, the initial edge 0 goes, so the ring still shrinks and the caller's loop ends.
      if (!(cost < least)) continue;
      least = cost;
      edge = i;
      apex = meeting;
    }
  }
  // Puts the edge's end first and its start last. With five corners and edge 3 the order is 4, 0,
  // 1, 2, 3; then 3 is popped and 4 becomes the apex.
  std::ranges::rotate(ring, ring.begin() + wrapIndex(edge + 1, count));
  ring.pop_back();
  ring.front() = apex;
}

std::unique_ptr<NurbsSurf> rectangleRound(std::span<const NurbsSurf* const> curves,
                                          const Ray3D& plane) {
  PlaneFrame frame(plane);
  std::vector<Point2d> points;
  for (const NurbsSurf* curve : curves) {
    for (const Point3d& point : cornersOf(*curve)) points.push_back(frame.toPlane(point));
  }
  const std::optional<TurnedRectangle> rectangle = minAreaRectangle(points);
  if (!rectangle) return nullptr;

  // The rectangle's corners are coordinates along its own sides, so the axes turn by its angle
  // before the corners return to space.
  const RotationMatrix turn(plane.direction, degToRad(rectangle->degrees));
  frame.u = turn * frame.u;
  frame.v = turn * frame.v;
  std::vector<Point3d> corners;
  for (const Point2d& corner : rectangle->corners) corners.push_back(frame.toSpace(corner));
  return makeNurbsPolyline(corners, true);
}

}  // namespace

std::unique_ptr<NurbsSurf> reducePolygonCorners(const NurbsSurf& polygon, int corners) {
  std::vector<Point3d> ring = cornersOf(polygon);
  while (std::ssize(ring) > std::max(corners, 3)) dropCheapestEdge(ring);
  return makeNurbsPolyline(ring, true);
}

void offsetClosedPolygon(NurbsSurf& polygon, double distance) {
  // A copy, because the loop overwrites control points whose old positions later corners still
  // need.
  const std::vector<Point3d> ring = cornersOf(polygon);
  const int count = static_cast<int>(ring.size());
  for (int i = 0; i < count; ++i) {
    const Point3d& corner = ring[(i + 1) % count];
    const Vector arriving = Vector(corner - ring[i]).normalized();
    const Vector leaving = Vector(ring[(i + 2) % count] - corner).normalized();
    const Vector outwards = (arriving - leaving).normalized();
    // The sine of half the corner's angle. At a right angle it is 0.707, so the corner moves 1.414
    // times the distance and both edges move by exactly the distance.
    const double sine = std::max(0.1, cross(arriving, outwards).norm());
    polygon.setCtrlPt(i, 0, Vector(corner) + distance / sine * outwards);
  }
}

std::unique_ptr<NurbsSurf> quadrilateralOfCurves(std::span<const NurbsSurf* const> curves,
                                                 const Ray3D& plane, bool viaHull) {
  if (!viaHull) return rectangleRound(curves, plane);
  const std::vector<const CParametricGeometry*> all(curves.begin(), curves.end());
  const std::unique_ptr<NurbsSurf> hull = convexHullOfCurves(all, &plane);
  // A hull of three corners stays a triangle, as corners are only ever removed.
  return hull ? reducePolygonCorners(*hull, 4) : nullptr;
}
