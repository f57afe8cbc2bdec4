#pragma once

#include <algorithm>
#include <vector>

#include "kernel/base/vertex.h"

namespace test {

/// The distance of a point from the polyline through `line`.
inline double distanceToPolyline(const Point3d& p, const std::vector<Point3d>& line) {
  double nearest = 1e300;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const Vec3d leg = line[i + 1] - line[i];
    const double s = std::clamp(dot(p - line[i], leg) / leg.squaredLength(), 0.0, 1.0);
    nearest = std::min(nearest, distanceBetween(p, line[i] + s * leg));
  }
  return nearest;
}

/// The mean distance of the points from the polyline through `line`.
inline double meanDistance(const std::vector<Point3d>& points, const std::vector<Point3d>& line) {
  double sum = 0;
  for (const Point3d& p : points) sum += distanceToPolyline(p, line);
  return sum / static_cast<double>(points.size());
}

/// The largest distance of the points from the polyline through `line`.
inline double farthestDistance(const std::vector<Point3d>& points,
                               const std::vector<Point3d>& line) {
  double farthest = 0;
  for (const Point3d& p : points) farthest = std::max(farthest, distanceToPolyline(p, line));
  return farthest;
}

}  // namespace test
