#pragma once

#include <optional>
#include <string>

#include "kernel/base/vertex.h"

class CParametricGeometry;

/// Where the teeth of a jaw stand along its bite spline, and how a new implant first stands.
namespace tooth_geometry {

/// Of an FDI tooth: 1 to 16 across the jaw, as the tooth buttons number their slots; 1 for a
/// quadrant beyond 4.
int archIndexOf(int quadrant, int tooth);

/// The tooth nearest to a point along the bite spline, as an FDI number; 0 without a curve.
struct ToothAtPoint {
  int number = 0;
  /// 0 or 1 for a direction across the arch's plane (towards its upper or lower side), 2 for one
  /// that lies within 5 degrees of it.
  int side = 2;
};
ToothAtPoint toothAtPoint(const CParametricGeometry* curve, bool lowerJaw, const Point3d& point,
                          const Vec3d& direction);

/// The axis of an implant's model in its own frame, from the extents of its bounds: the longest
/// of z and y, else the one that the length and diameter say is longer.
Vec3d modelAxis(const Vec3d& extents, double length, double diameter);

/// Along the normal of the bite plane: down for the upper jaw, up for the lower one.
Vec3d insertionDirection(const Vec3d& bitePlaneNormal, bool lowerJaw);

/// Across the arch at the curve's point nearest to `point`, in the plane perpendicular to `axis`,
/// away from the arch's inside. None without a curve or where it runs along the axis.
std::optional<Vec3d> buccalDirection(const CParametricGeometry& curve, const Point3d& point,
                                     const Vec3d& axis);

}  // namespace tooth_geometry
