#pragma once

#include <numbers>

constexpr double degToRad(double degrees) { return degrees * std::numbers::pi / 180; }

/// Returns the number of real roots of a x² + b x + c. With two, `root1` is (-b + √D) / 2a and
/// `root2` the other; with one (a double root, or a = 0) both hold it.
int solveQuadratic(double a, double b, double c, double& root1, double& root2);

/// Lightness, saturation and the results lie in [0, 1]; the hue is in degrees.
void hlsToRgb(double lightness, double hue, double saturation, double& red, double& green,
              double& blue);
