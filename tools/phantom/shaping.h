#pragma once

#include <Eigen/Core>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <span>
#include <thread>
#include <vector>

#include "tools/phantom/phantom.h"

// What the phantom's sources share for modelling with signed distances.
namespace phantom {

using Vec2 = Eigen::Vector2d;
using Vec3 = Eigen::Vector3d;

/// Stands for any distance too large to matter.
constexpr double kFar = 50;

inline Point toPoint(const Vec3& v) { return {v.x(), v.y(), v.z()}; }
inline Vec3 toVec(const Point& p) { return {p[0], p[1], p[2]}; }

/// 0 up to `from`, 1 from `to` on, smooth between them. `to` may lie below `from`.
inline double ramp(double from, double to, double x) {
  const double t = std::clamp((x - from) / (to - from), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

inline double mix(double a, double b, double share) { return a + (b - a) * share; }

/// The union of two solids, with a fillet of about `width`.
inline double smoothMin(double a, double b, double width) {
  const double h = std::max(width - std::abs(a - b), 0.0) / width;
  return std::min(a, b) - h * h * width / 4;
}

/// The intersection of two solids, with a rounded edge.
inline double smoothMax(double a, double b, double width) { return -smoothMin(-a, -b, width); }

inline double ellipsoid(const Vec3& offset, const Vec3& radii) {
  const double scaled = offset.cwiseQuotient(radii).norm();
  const double slope = offset.cwiseQuotient(radii.cwiseAbs2()).norm();
  return slope > 0 ? scaled * (scaled - 1) / slope : -radii.minCoeff();
}

/// The distance to a rod from `a` to `b` whose radius changes along it.
template <class Vector>
double taperedRod(const Vector& p, const Vector& a, const Vector& b, double atA, double atB) {
  const Vector along = b - a;
  const double share = std::clamp((p - a).dot(along) / along.squaredNorm(), 0.0, 1.0);
  return (p - a - share * along).norm() - mix(atA, atB, share);
}

/// A smooth curve through (x, y) pairs in ascending x, constant beyond their ends.
inline double profile(std::span<const std::array<double, 2>> knots, double x) {
  if (x <= knots.front()[0]) return knots.front()[1];
  if (x >= knots.back()[0]) return knots.back()[1];
  std::size_t i = 0;
  while (knots[i + 1][0] < x) ++i;
  const auto slope = [&](std::size_t k) {
    if (k == 0 || k + 1 == knots.size()) return 0.0;
    return (knots[k + 1][1] - knots[k - 1][1]) / (knots[k + 1][0] - knots[k - 1][0]);
  };
  const double width = knots[i + 1][0] - knots[i][0];
  const double t = (x - knots[i][0]) / width;
  return mix(knots[i][1], knots[i + 1][1], t * t * (3 - 2 * t)) +
         width * t * (1 - t) * ((1 - t) * slope(i) - t * slope(i + 1));
}

/// A polyline rounded by cutting its corners three times; its ends stay where they were.
inline std::vector<Vec3> cutCorners(std::vector<Vec3> line) {
  for (int round = 0; round < 3; ++round) {
    std::vector<Vec3> cut{line.front()};
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
      cut.emplace_back(0.75 * line[i] + 0.25 * line[i + 1]);
      cut.emplace_back(0.25 * line[i] + 0.75 * line[i + 1]);
    }
    cut.push_back(line.back());
    line = std::move(cut);
  }
  return line;
}

/// Calls `work(i)` for every i below `count`, on all cores.
template <class Work>
void forEachIndex(int count, const Work& work) {
  std::atomic<int> next = 0;
  std::vector<std::jthread> threads;
  for (unsigned n = std::max(std::thread::hardware_concurrency(), 1u); n > 0; --n) {
    threads.emplace_back([&] {
      for (int i = next++; i < count; i = next++) work(i);
    });
  }
}

}  // namespace phantom
