#pragma once

#include <optional>

#include "kernel/base/box.h"

/// The piece of a plane that a slice picture covers: a corner and the two sides that leave it.
struct SliceRectangle {
  /// Where it is held, along each side: -1 in the low margin, 1 in the high one, 0 between them.
  struct Grip {
    int along1 = 0;
    int along2 = 0;

    bool isCentre() const { return along1 == 0 && along2 == 0; }
    bool isCorner() const { return along1 != 0 && along2 != 0; }
  };

  Point3d origin;
  Vec3d side1;
  Vec3d side2;

  /// The low face of a box across the x, y or z axis (0, 1, 2); its normal is that axis.
  static SliceRectangle lowFaceOf(const Box3d& box, int axis);
  /// The smallest one through `point` that hides all of `box` from someone looking along `normal`.
  static SliceRectangle covering(const Box3d& box, const Point3d& point, const Vec3d& normal);

  Point3d at(double u, double v) const { return origin + u * side1 + v * side2; }
  Point3d center() const { return at(0.5, 0.5); }
  Vec3d normal() const { return cross(side1, side2).normalized(); }
  /// The inverse of `at`, for the foot of the point.
  std::array<double, 2> fractionsOf(const Point3d& point) const;
  bool covers(const Point3d& point) const;
  /// Where a line meets the whole plane; none when it runs parallel.
  std::optional<Point3d> intersection(const Point3d& start, const Vec3d& direction) const;
  /// The margins are fractions of the sides.
  Grip gripAt(const Point3d& point, double margin1, double margin2) const;

  [[nodiscard]] SliceRectangle moved(const Vec3d& by) const { return {origin + by, side1, side2}; }
  // These keep the centre in place.
  [[nodiscard]] SliceRectangle facing(const Vec3d& newNormal) const;
  [[nodiscard]] SliceRectangle turned(const Vec3d& axis, double radians) const;
  [[nodiscard]] SliceRectangle scaled(double factor) const;

  // What a drag from one point to another makes of it.
  [[nodiscard]] SliceRectangle spun(const Point3d& from, const Point3d& to) const;
  /// About the middle line that is parallel to the held edge.
  [[nodiscard]] SliceRectangle tilted(Grip edge, const Point3d& from, const Point3d& to,
                                      const Vec3d& viewNormal) const;
  /// The held edges follow; held at the centre, all of it does.
  [[nodiscard]] SliceRectangle stretched(Grip grip, const Vec3d& drag) const;
};
