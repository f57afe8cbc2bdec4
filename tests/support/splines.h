#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <random>
#include <sstream>

#include "kernel/nurbs/spline/nurbs_surf.h"

namespace test {

inline knots knotsFromText(const std::string& text) {
  std::istringstream in(text);
  return knots(in);
}

/// The circle about the origin in the plane z = 0: cyclic over [0, 4], a quarter a unit.
inline iTorv::NurbsSurf circle(double radius) {
  iTorv::NurbsSurf curve(knotsFromText("p=2 n=7 CyclicEnd NonUniform -1 1 0 2 1 2 2 2 3 2 4 2"));
  const double corners[8][2] = {{1, 0},  {1, 1},   {0, 1},  {-1, 1},
                                {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  for (int i = 0; i < 8; ++i) {
    curve.setCtrlPtXyzW(i, 0, radius * Vector(corners[i][0], corners[i][1], 0),
                        i % 2 == 1 ? std::sqrt(0.5) : 1);
  }
  return curve;
}

/// The sphere about the origin with outward normals: u goes round z over [0, 4], v from the lower
/// pole to the upper over [0, 2].
inline iTorv::NurbsSurf sphere(double radius) {
  const iTorv::NurbsSurf ring = circle(1);
  iTorv::NurbsSurf surface(ring.uKnots(), knots::clamped(std::array{0.0, 1.0, 1.0, 2.0}, 2));
  for (int j = 0; j < 5; ++j) {
    const iTorv::HomPoint meridian = ring.ctrlPt(j - 2);
    for (int i = 0; i < 8; ++i) {
      const iTorv::HomPoint around = ring.ctrlPt(i);
      surface.ctrlPt(i, j) = {radius * meridian[0] * around[0], radius * meridian[0] * around[1],
                              radius * meridian[1] * around[3], meridian[3] * around[3]};
    }
  }
  return surface;
}

/// Control points scattered in a cube of 20, the same on every call.
inline iTorv::NurbsSurf randomSpline(const knots& u, const knots& v = knots(),
                                     bool rational = true) {
  std::mt19937 generator(7);
  const auto between = [&](double a, double b) { return std::lerp(a, b, generator() / 0x1p32); };
  iTorv::NurbsSurf surface(u, v);
  for (int j = 0; j < surface.getNumCtrlPtsV(); ++j) {
    for (int i = 0; i < surface.getNumCtrlPtsU(); ++i) {
      const Vector point{between(-10, 10), between(-10, 10), between(-10, 10)};
      surface.setCtrlPtXyzW(i, j, point, rational ? between(0.5, 2) : 1);
    }
  }
  return surface;
}

/// Compares the points on a grid over the range of `actual`.
inline testing::AssertionResult HasShape(const CParametricGeometry& actual,
                                         const std::function<Vector(double, double)>& expected,
                                         double tolerance = 1e-10) {
  for (int i = 0; i <= 37; ++i) {
    for (int j = 0; j <= (actual.isSurface() ? 23 : 0); ++j) {
      const double u = actual.getRange(kDirU).at(i / 37.0);
      const double v = actual.getRange(kDirV).at(j / 23.0);
      const double miss = distanceBetween(actual.pointAt(u, v), expected(u, v));
      if (!(miss <= tolerance)) {
        return testing::AssertionFailure() << miss << " away at (" << u << ", " << v << ")";
      }
    }
  }
  return testing::AssertionSuccess();
}

/// The same ranges, and the same point at the same parameters.
inline testing::AssertionResult HasShapeOf(const CParametricGeometry& actual,
                                           const CParametricGeometry& expected,
                                           double tolerance = 1e-10) {
  for (const int dir : {kDirU, kDirV}) {
    if (dir == kDirV && actual.isCurve() && expected.isCurve()) continue;
    if (!rangesMatch(actual.getRange(dir), expected.getRange(dir), 1e-12)) {
      return testing::AssertionFailure() << "another range in direction " << dir;
    }
  }
  return HasShape(
      actual, [&](double u, double v) { return expected.pointAt(u, v); }, tolerance);
}

}  // namespace test
