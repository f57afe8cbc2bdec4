/*
 * Turns a range of grey values into a window and level and back, and applies drags to the pair.
 */
#include "widgets/image/window_level.h"

#include <algorithm>
#include <cmath>

namespace {

double awayFromZero(double value, double least) {
  if (std::abs(value) >= least) return value;
  return value < 0 ? -least : least;
}

double draggedValue(double value, double drag) {
  constexpr double kLeast = 0.01;
  // A drag of 0.25 takes 100 to 200; one of -0.25 takes it to 0, which is pushed out to 0.01.
  return awayFromZero(value + 4 * drag * std::max(std::abs(value), kLeast), kLeast);
}

}  // namespace

GreyWindow GreyWindow::covering(const double range[2]) {
  return {awayFromZero(range[1] - range[0], 0.001), awayFromZero((range[0] + range[1]) / 2, 0.001)};
}

GreyWindow GreyWindow::dragged(double windowDrag, double levelDrag) const {
  return {draggedValue(window, windowDrag), draggedValue(level, levelDrag)};
}

std::array<double, 2> GreyWindow::range() const {
  return {level - std::abs(window) / 2, level + std::abs(window) / 2};
}
