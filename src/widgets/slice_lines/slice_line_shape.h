#pragma once

#include <array>
#include <optional>
#include <vector>

#include "kernel/base/vertex.h"

class IWidgetView;

/// How the slice of one view shows in another, in that other view's scene.
struct SliceLineShape {
  /// The ends of as much of the slice as its own view shows, or the panorama's curve.
  std::vector<Point3d> points;
  /// From each end towards the side from which the slice is seen. May be zero.
  Vec3d tick;
};

/// None while the planes do not meet, and before the views have a size.
std::optional<SliceLineShape> sliceLineShape(const IWidgetView& owner, const IWidgetView& slice);

/// The part of a segment of display positions between (0, 0) and (`right`, `top`).
std::optional<std::array<Point3d, 2>> clipSegment(const Point3d& from, const Point3d& to,
                                                  double right, double top);
