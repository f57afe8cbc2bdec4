#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>

/// The machinery behind `meshBoolean`. Nothing outside `kernel/boolean` includes it.
namespace csg {

__extension__ using Wide = __int128;

/// A point of the integer grid on which every geometric decision is taken. Coordinates stay below
/// 2^40 in magnitude, so a determinant of differences fits `Wide`.
using GridPoint = std::array<std::int64_t, 3>;

/// A point of a plane, with coordinates of at most 2^60 in magnitude.
struct PlanePoint {
  std::int64_t x = 0;
  std::int64_t y = 0;
  bool operator==(const PlanePoint&) const = default;
};

/// Thrown where points that must be in general position are not. Another perturbation mends it.
struct Degenerate : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// Grid steps to the millimetre for coordinates up to `extent`. A power of two, so that scaling a
/// float is exact, and small enough to leave room for twice the extent.
inline double gridScale(double extent) {
  return std::ldexp(1.0, 38 - std::ilogb(std::max(extent, 1e-30)));
}

inline int sign(Wide value) { return (value > 0) - (value < 0); }

/// Twice the signed area of the triangle: positive when it runs counter-clockwise.
inline Wide area2(PlanePoint a, PlanePoint b, PlanePoint c) {
  return Wide{b.x - a.x} * (c.y - a.y) - Wide{b.y - a.y} * (c.x - a.x);
}

inline int orient2d(PlanePoint a, PlanePoint b, PlanePoint c) { return sign(area2(a, b, c)); }

/// Whether the segments ab and cd cross at a point that is an end of neither.
inline bool segmentsCross(PlanePoint a, PlanePoint b, PlanePoint c, PlanePoint d) {
  return orient2d(a, b, c) * orient2d(a, b, d) < 0 && orient2d(c, d, a) * orient2d(c, d, b) < 0;
}

/// `point` as seen from the positive end of `axis`.
inline PlanePoint seenAlong(int axis, const GridPoint& point) {
  return {point[(axis + 1) % 3], point[(axis + 2) % 3]};
}

/// The axis along which a triangle is seen largest.
inline int steepestAxis(const std::array<GridPoint, 3>& corners) {
  std::array<Wide, 3> areas;
  for (int axis = 0; axis < 3; ++axis) {
    const auto& [a, b, c] = corners;
    const Wide area = area2(seenAlong(axis, a), seenAlong(axis, b), seenAlong(axis, c));
    areas[axis] = area * sign(area);
  }
  return static_cast<int>(std::max_element(areas.begin(), areas.end()) - areas.begin());
}

/// Six times the signed volume of the tetrahedron: positive when d lies in front of abc.
inline Wide volume6(const GridPoint& a, const GridPoint& b, const GridPoint& c,
                    const GridPoint& d) {
  Wide volume = 0;
  for (int axis = 0; axis < 3; ++axis) {
    volume +=
        area2(seenAlong(axis, a), seenAlong(axis, b), seenAlong(axis, c)) * (d[axis] - a[axis]);
  }
  return volume;
}

/// The exact sign of `volume6`, from doubles wherever their error bound allows.
inline int orient3d(const GridPoint& a, const GridPoint& b, const GridPoint& c,
                    const GridPoint& d) {
  const auto fromA = [&a](const GridPoint& p) {
    return std::array{double(p[0] - a[0]), double(p[1] - a[1]), double(p[2] - a[2])};
  };
  const auto u = fromA(b), v = fromA(c), w = fromA(d);
  double volume = 0;
  double magnitude = 0;
  for (int i = 0; i < 3; ++i) {
    const double plus = u[(i + 1) % 3] * v[(i + 2) % 3];
    const double minus = u[(i + 2) % 3] * v[(i + 1) % 3];
    volume += (plus - minus) * w[i];
    magnitude += (std::abs(plus) + std::abs(minus)) * std::abs(w[i]);
  }
  if (std::abs(volume) > 1e-15 * magnitude) return volume > 0 ? 1 : -1;
  return sign(volume6(a, b, c, d));
}

}  // namespace csg
