/*
 * Tries 180 directions in half-degree steps, boxes the points in each turned frame and keeps the
 * smallest box. A quarter turn suffices, since a rectangle turned by 90 degrees only swaps its
 * sides.
 */
#include "kernel/base/min_area_rectangle.h"

#include <numbers>

#include "kernel/base/box.h"

std::optional<TurnedRectangle> minAreaRectangle(std::span<const CVertex<double, 2>> points,
                                                double margin) {
  if (points.empty()) return std::nullopt;
  std::optional<TurnedRectangle> best;
  double bestArea = std::numeric_limits<double>::max();
  for (double degrees = 0; degrees < 90; degrees += 0.5) {
    const double cosine = std::cos(degrees * std::numbers::pi / 180);
    const double sine = std::sin(degrees * std::numbers::pi / 180);
    CBox<double, 2> box;
    for (const auto& p : points) {
      box.include({p.x() * cosine + p.y() * sine, p.y() * cosine - p.x() * sine});
    }
    const double area = box.extent().x() * box.extent().y();
    if (area < bestArea) {
      bestArea = area;
      // Widened only after the comparison, so the margin has no influence on which angle wins.
      box.widen(margin);
      best = {degrees,
              {{box.min, {box.max.x(), box.min.y()}, box.max, {box.min.x(), box.max.y()}}}};
    }
  }
  return best;
}
