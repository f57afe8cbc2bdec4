#pragma once

#include <algorithm>
#include <array>
#include <cmath>

// The sample reference brick that the program carries in place of a maker's: a block of 24 by 14
// by 8 mm with two of its upright corners cut off unevenly, so that no turn maps it onto itself.
// Made up, not for clinical use. Its frame: the origin in the middle of the bottom face, z up.
namespace sample_brick {

using Point2 = std::array<double, 2>;

/// The outline of the bottom face, counter-clockwise seen from above.
inline constexpr std::array<Point2, 6> kOutline{
    {{-12, -7}, {8, -7}, {12, -3}, {12, 7}, {-9, 7}, {-12, 4}}};
inline constexpr double kHeight = 8;

/// Negative inside; exact wherever a face is nearest, a little short near the edges outside.
inline double signedDistance(double x, double y, double z) {
  double distance = std::max(-z, z - kHeight);
  for (std::size_t i = 0; i < kOutline.size(); ++i) {
    const Point2& a = kOutline[i];
    const Point2& b = kOutline[(i + 1) % kOutline.size()];
    const double ex = b[0] - a[0], ey = b[1] - a[1];
    const double length = std::hypot(ex, ey);
    // The outward normal of a counter-clockwise edge is (ey, -ex).
    distance = std::max(distance, ((x - a[0]) * ey - (y - a[1]) * ex) / length);
  }
  return distance;
}

}  // namespace sample_brick
