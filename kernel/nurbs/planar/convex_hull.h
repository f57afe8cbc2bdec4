#pragma once

#include <span>

#include "kernel/base/lines.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

using Point2d = CVertex<double, 2>;

/// Coordinates in a plane: u is the unit `orthogonalVector` of its normal, and v = normal × u.
struct PlaneFrame {
  explicit PlaneFrame(const Ray3D& plane);

  Point2d toPlane(const Point3d& point) const {
    return {dot(point - origin, u), dot(point - origin, v)};
  }
  Point3d toSpace(const Point2d& point) const { return origin + point.x() * u + point.y() * v; }

  Point3d origin;
  Vec3d u;
  Vec3d v;
};

/// The indices of the hull's corners, counter-clockwise, with the lowest point (the rightmost of
/// equals) second. Up to three points are their own hull, in the order given.
std::vector<int> convexHull2D(std::span<const Point2d> points);

/// The closed polygon round the points as seen in `plane`, or else in their least-squares plane.
/// Null for fewer than three corners.
std::unique_ptr<iTorv::NurbsSurf> convexHullCurve(std::span<const Point3d> points,
                                                  const Ray3D* plane);

/// The same round curves, which it follows to 0.01.
std::unique_ptr<iTorv::NurbsSurf> convexHullOfCurves(
    std::span<const CParametricGeometry* const> curves, const Ray3D* plane);
