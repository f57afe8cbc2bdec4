#pragma once

#include <algorithm>

/// A guide sleeve in its implant's frame: it reaches along z from `distance` above the shoulder to
/// `distance + length`.
struct SleeveSizes {
  double length = 0;
  double distance = 0;
  double innerRadius = 0;
  double thickness = 0;

  double outerRadius() const { return innerRadius + thickness; }

  /// Keeps the outer radius as far as a wall remains. False, changing nothing, for no hole at all.
  bool moveInnerRadius(double radius) {
    if (radius < 0.001) return false;
    thickness = std::max(outerRadius() - radius, 0.1);
    innerRadius = radius;
    return true;
  }

  friend bool operator==(const SleeveSizes&, const SleeveSizes&) = default;
};
