/*
 * Describes sets of fitted points: as text, by centroid and box, and by a plane with axes and
 * extents. `fitPlaneToPointSet` fills the gaps of a given frame in a fixed order, since each step
 * rests on the one before: normal and origin, first axis, second axis, and then the extents
 * measured along both axes.
 */
#include "kernel/nurbs/points/fit_points.h"

#include <ostream>

#include "kernel/base/point_fit.h"

namespace {

double finiteOr(double value, double substitute) {
  return std::isfinite(value) ? value : substitute;
}

Vector meanPosition(const auto& points, int count) {
  Vector sum(3);
  for (const CDataPoint& point : points) sum += point.Point;
  return sum / count;
}

// Zero unless all points have one.
Vector meanNormal(const CDataPointSubset& points) {
  Vector sum(3);
  for (const CDataPoint& point : points.points()) {
    // One point without a normal discards the whole sum, and the zero result sends the caller back
    // to the least squares plane.
    if (point.Normal.size() != 3) return Vector(3);
    sum += point.Normal;
  }
  return sum.normalized();
}

}  // namespace

std::ostream& writeFitPoint(std::ostream& out, const CDataPoint& point) {
  out << "Point=" << point.Point;
  const auto writeIfSet = [&](const char* label, const Vector& vector) {
    if (!vector.empty()) out << label << vector;
  };
  writeIfSet(" uv=", point.uv);
  writeIfSet(" Normal=", point.Normal);
  writeIfSet(" ot=", point.ot);
  writeIfSet(" Tangent=", point.Tangent);
  writeIfSet(" SurfNormal=", point.SurfNormal);
  return out << " group=" << point.group << " AbsErr=" << finiteOr(point.AbsErr, 0)
             << " weight=" << finiteOr(point.weight, 1) << " dist2=" << finiteOr(point.dist2, 0);
}

Vector centroidOfPoints(const CDataPointSubset& points) {
  return meanPosition(points.points(), points.count());
}

Vector centroidOfPointList(const CDataPointList& points) {
  return meanPosition(points, points.count());
}

Box3d boundingBoxOfPoints(const CDataPointSubset& points) {
  Box3d box;
  for (const CDataPoint& point : points.points()) box.include(point.Point.toVertex());
  return box;
}

PointSetFrame fitPlaneToPointSet(const CDataPointSubset& points, PointSetFrame given) {
  PointSetFrame frame = std::move(given);
  // A given normal keeps its given origin too; the centroid is used only when the plane is fitted.
  if (frame.normal.size() != 3) {
    const Ray3D plane = fitPlaneToIndexedPoints(points);
    frame.origin = plane.origin;
    frame.normal = meanNormal(points);
    if (frame.normal.norm() == 0) frame.normal = plane.direction;
  }
  frame.origin.resize(3);
  if (frame.firstAxis.size() != 3) frame.firstAxis = fitLineToIndexedPoints(points).direction;
  // The line of widest spread, or a given axis, need not lie in the plane. What remains after
  // projection vanishes if it ran along the normal, and then an arbitrary perpendicular serves.
  frame.firstAxis.removeComponent(frame.normal);
  if (frame.firstAxis.norm() < 1e-9) frame.firstAxis = orthogonalVector(frame.normal);
  frame.firstAxis.normalize();
  frame.secondAxis = cross(frame.normal, frame.firstAxis).normalized();

  // Intervals passed in are discarded, or they would widen the result. The extents count from the
  // origin, so they need not contain 0: with the origin at x = 1 and the first axis along x,
  // points from x = 3 to 5 give `u` from 2 to 4.
  frame.u = frame.v = Interval();
  for (const CDataPoint& point : points.points()) {
    frame.u.include(dot(point.Point - frame.origin, frame.firstAxis));
    frame.v.include(dot(point.Point - frame.origin, frame.secondAxis));
  }
  return frame;
}
