#pragma once

#include <algorithm>
#include <array>
#include <functional>
#include <span>

#include "kernel/boolean/repair/fine_facets.h"

/// Whether a side of the triangle is shorter than `shortest` or a corner under the angle whose sine
/// is `sineOfLeast`, measured in double.
bool isFineTriangle(const Point3f& a, const Point3f& b, const Point3f& c, double shortest,
                    double sineOfLeast);

/// The sides and corners of a triangle, measured in double.
struct Shape {
  std::array<double, 3> sides{};   ///< Side k runs from corner k to corner k + 1.
  std::array<double, 3> angles{};  ///< At each corner.
  Vec3d normal;                    ///< Of length twice the area.

  double leastAngle() const { return std::ranges::min(angles); }
  double widestAngle() const { return std::ranges::max(angles); }
  double shortestSide() const { return std::ranges::min(sides); }
};

Shape shapeOf(const Point3f& a, const Point3f& b, const Point3f& c);

/// The least corner of the triangle, the same as `shapeOf(a, b, c).leastAngle()`: only the corners
/// that face the shortest sides are measured, as a longer side faces a wider corner.
double leastAngleOf(const Point3f& a, const Point3f& b, const Point3f& c);

/// Takes the fine triangles among the polygons from `firstPolygon` on out by the local changes of
/// `removeFineFacets`, each sound, within 10 µm of the surface it replaces (which may lie farther
/// only where it is a fin thinner than `shortest`) and accepted by `keeps`, and leaves those that
/// no such change takes out; `replaced` stays 0. The triangles among `marked` go the same way
/// though they are not fine; `left` counts the fine ones only. Corners at one place are welded
/// first; `started`, where given, is then told how many triangles are fine, before any change.
/// With `keepCrossings`, a change may leave a triangle crossing another where one of those it takes
/// away crossed that one, as in a mesh that rounding folded; it makes no other crossing.
/// `stopped`, where given, is asked before each change: once it is true no more are made, and the
/// mesh is left as it was but for the welding; `left` then counts its fine triangles.
FineFacets changeFineFacets(CFlatMesh& mesh, double shortest, double leastAngle,
                            const FacetChangeCheck& keeps, int firstPolygon = 0,
                            const std::function<void(int fine)>& started = {},
                            std::span<const int> marked = {}, bool keepCrossings = false,
                            const std::function<bool()>& stopped = {});
