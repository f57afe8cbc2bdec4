#pragma once

#include <array>
#include <span>

#include "kernel/base/data_point.h"
#include "kernel/base/lines.h"
#include "kernel/base/vertex.h"

/// The mean of a set of points and the directions in which they spread, the widest first.
/// The axes are orthonormal, and each points to the side of (1, 1, 1), so they need not be
/// right-handed. Without points, or without any spread, they are x, y and z.
struct PrincipalAxes {
  Point3d centre;
  std::array<Vec3d, 3> axes{Vec3d(1, 0, 0), Vec3d(0, 1, 0), Vec3d(0, 0, 1)};
  std::array<double, 3> deviations{};  ///< The sample standard deviations along the axes.

  /// Of the least-squares line and plane through the centre.
  const Vec3d& direction() const { return axes[0]; }
  const Vec3d& normal() const { return axes[2]; }
};

PrincipalAxes principalAxesOfPoints(std::span<const Point3d> points);
PrincipalAxes principalAxesOfPoints(std::span<const Point3f> points);
PrincipalAxes principalAxesOfPoints(std::span<const Vector> points);

/// The least-squares line: the mean of the points and a unit direction.
Ray3D fitLineToPoints(const CDataPointList& points);
Ray3D fitLineToIndexedPoints(const CDataPointSubset& points);

/// The least-squares plane: the mean of the points and a unit normal.
Ray3D fitPlaneToPoints(const CDataPointList& points);
Ray3D fitPlaneToIndexedPoints(const CDataPointSubset& points);
