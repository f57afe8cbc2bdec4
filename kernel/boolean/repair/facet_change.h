#pragma once

#include <array>
#include <vector>

#include "kernel/base/box.h"

/// A local change of a mesh's triangles: those that go, and those that come, with the place of a
/// vertex that moves.
struct FacetChange {
  using Triangle = std::array<int, 3>;

  std::vector<int> gone;
  std::vector<Triangle> added;
  /// For each that comes, the one that it takes the place of, or -1 for all that go.
  std::vector<int> replaces;
  int moved = -1;
  Point3f to;
};

/// A triangle where a change leaves it, with its box: triangles whose boxes are apart do not meet.
struct PlacedTriangle {
  FacetChange::Triangle corners;
  std::array<Point3d, 3> at;
  Box3f box;
};

/// Whether the two triangles meet anywhere but at the corners and the side they share, judged
/// exactly.
bool placedTrianglesMeet(const PlacedTriangle& one, const PlacedTriangle& other);
