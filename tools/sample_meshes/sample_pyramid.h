#pragma once

#include <algorithm>
#include <array>
#include <cmath>

// The sample reference pyramid that the program carries in place of the partner's body for the
// edition that plans on it: a frustum 10 mm high on a base of 22 by 16 mm, whose top of 12 by 8 mm
// stands off the middle towards +x and -y, so that its four sides all lean differently and no turn
// maps it onto itself. Made up, not for clinical use. Its frame: the origin in the middle of the
// bottom face, z up.
namespace sample_pyramid {

using Point2 = std::array<double, 2>;
using Point3 = std::array<double, 3>;

/// The corners of the bottom and of the top face, counter-clockwise seen from above; each top
/// corner lies over the bottom corner of the same place, and opposite edges are parallel.
inline constexpr std::array<Point2, 4> kBottom{{{-11, -8}, {11, -8}, {11, 8}, {-11, 8}}};
inline constexpr std::array<Point2, 4> kTop{{{-3, -5}, {9, -5}, {9, 3}, {-3, 3}}};
inline constexpr double kHeight = 10;

/// The eight corners, the bottom's first.
inline std::array<Point3, 8> corners() {
  std::array<Point3, 8> all{};
  for (std::size_t k = 0; k < 4; ++k) {
    all[k] = {kBottom[k][0], kBottom[k][1], 0};
    all[k + 4] = {kTop[k][0], kTop[k][1], kHeight};
  }
  return all;
}

/// Negative inside; exact wherever a face is nearest, a little short near the edges outside.
inline double signedDistance(double x, double y, double z) {
  double distance = std::max(-z, z - kHeight);
  for (std::size_t i = 0; i < kBottom.size(); ++i) {
    const Point2& a = kBottom[i];
    const Point2& b = kBottom[(i + 1) % kBottom.size()];
    const Point2& c = kTop[i];
    // The outward normal of the side through the bottom edge a-b and the top corner c: the cross
    // product of (b - a, 0) and (c - a, kHeight).
    const double ex = b[0] - a[0], ey = b[1] - a[1];
    const double cx = c[0] - a[0], cy = c[1] - a[1];
    const double nx = ey * kHeight, ny = -ex * kHeight, nz = ex * cy - ey * cx;
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    distance = std::max(distance, ((x - a[0]) * nx + (y - a[1]) * ny + z * nz) / length);
  }
  return distance;
}

}  // namespace sample_pyramid
