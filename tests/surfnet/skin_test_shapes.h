#pragma once

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "kernel/nurbs/faces/face.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

namespace test {

/// The part of a cylinder of radius 20 about the z axis between two angles (degrees, less than 180
/// apart) and two heights, as a rational patch: u runs round the axis, v up it. Each control point
/// moves up to `noise` along the radius, so that neighbouring patches no longer quite meet.
inline std::unique_ptr<iTorv::NurbsSurf> cylinderPatch(double fromDegrees, double toDegrees,
                                                       double bottom, double top, double noise,
                                                       std::mt19937& random) {
  constexpr double radius = 20;
  const double from = fromDegrees * std::numbers::pi / 180;
  const double to = toDegrees * std::numbers::pi / 180;
  const double half = (to - from) / 2;
  auto patch = std::make_unique<iTorv::NurbsSurf>(knots(2, 2, 0, 1), knots(1, 1, 0, 1));
  std::uniform_real_distribution<double> offset(-noise, noise);
  for (int i = 0; i < 3; ++i) {
    const double angle = from + i * half;
    const double reach = i == 1 ? radius / std::cos(half) : radius;
    const double weight = i == 1 ? std::cos(half) : 1;
    for (int j = 0; j < 2; ++j) {
      const double r = reach + offset(random);
      patch->setCtrlPtXyzW(i, j, Vector(r * std::cos(angle), r * std::sin(angle), j ? top : bottom),
                           weight);
    }
  }
  return patch;
}

}  // namespace test
