/*
 * Solves quadratics without losing digits to cancellation, and turns lightness, hue and saturation
 * into RGB by reading one periodic curve at three places a third of a turn apart.
 */
#include "kernel/base/numeric.h"

#include <cmath>

namespace {

double hueToChannel(double low, double high, double turns) {
  // Brings hues outside one turn back into [0, 1), so -1/3 is read as 2/3.
  const double hue = turns - std::floor(turns);
  if (6 * hue < 1) return low + (high - low) * 6 * hue;
  if (2 * hue < 1) return high;
  if (3 * hue < 2) return low + (high - low) * (2.0 / 3 - hue) * 6;
  return low;
}

}  // namespace

int solveQuadratic(double a, double b, double c, double& root1, double& root2) {
  if (std::abs(a) < 1e-300) {
    if (b == 0) return 0;
    root1 = root2 = -c / b;
    return 1;
  }
  const double discriminant = b * b - 4 * a * c;
  // Written as a negation so that NaN also ends here.
  if (!(discriminant >= 0)) return 0;

  // The root without cancellation gives the other through their product.
  const double q = -(b + std::copysign(std::sqrt(discriminant), b)) / 2;
  const double outer = q / a;
  const double inner = q == 0 ? 0 : c / q;
  // For x² - 3x + 2, q is 2, so outer = 2 and inner = 1; b is negative, which makes `root1` the
  // outer one.
  root1 = std::signbit(b) ? outer : inner;
  root2 = std::signbit(b) ? inner : outer;
  if (discriminant < 1e-16 && std::abs(b) > 2.2e-16) {
    root2 = root1;
    return 1;
  }
  return 2;
}

void hlsToRgb(double lightness, double hue, double saturation, double& red, double& green,
              double& blue) {
  const double high = lightness <= 0.5 ? lightness * (1 + saturation)
                                       : lightness + saturation - lightness * saturation;
  const double low = 2 * lightness - high;
  const double turns = hue / 360;
  red = hueToChannel(low, high, turns + 1.0 / 3);
  green = hueToChannel(low, high, turns);
  blue = hueToChannel(low, high, turns - 1.0 / 3);
}
