#pragma once

#include <array>
#include <optional>
#include <span>

#include "kernel/base/vertex.h"

/// A rectangle in a frame that is turned counter-clockwise about the origin.
struct TurnedRectangle {
  double degrees = 0;
  /// In the turned frame, counter-clockwise from the lower left.
  std::array<CVertex<double, 2>, 4> corners;
};

/// The smallest rectangle around `points` among those turned by 0, 0.5 ... 89.5 degrees (the first
/// of equal ones), grown by `margin` on every side. None without points.
std::optional<TurnedRectangle> minAreaRectangle(std::span<const CVertex<double, 2>> points,
                                                double margin = 0);
