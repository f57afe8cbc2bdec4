#pragma once

#include <cmath>
#include <numbers>

#include "casefile/objects/point_cloud.h"

namespace test {

/// Circles of a sphere about `centre` on `planes` planes of constant height, spread evenly between
/// its poles, drawn as a user draws them: 40 points each, committed and resampled. False when a
/// circle was not taken.
inline bool drawSphereContours(oxaPointCloud& cloud, const Point3d& centre, double radius,
                               int planes) {
  constexpr double kNormal[3] = {0, 0, 1};
  for (int k = 1; k <= planes; ++k) {
    const double z = -radius + 2 * radius * k / (planes + 1);
    const double r = std::sqrt(radius * radius - z * z);
    const double origin[3] = {centre.x(), centre.y(), centre.z() + z};
    cloud.setCurrentPlane(origin, kNormal);
    for (int i = 0; i < 40; ++i) {
      const double a = 2 * std::numbers::pi * i / 40;
      cloud.addPoint(centre + Vec3d(r * std::cos(a), r * std::sin(a), z), false);
    }
    if (cloud.commitCurrentPlane(true) < 0) return false;
  }
  return true;
}

}  // namespace test
