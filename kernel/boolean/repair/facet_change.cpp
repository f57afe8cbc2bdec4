/*
 * Decides whether two triangles meet beyond what they share, with the cheap box test first.
 */
#include "kernel/boolean/repair/facet_change.h"

#include <algorithm>

#include "kernel/mesh/geometry/exact_predicates.h"

bool placedTrianglesMeet(const PlacedTriangle& one, const PlacedTriangle& other) {
  if (!one.box.intersects(other.box)) return false;
  // Corners {4, 7, 9} against {9, 4, 2} give {1, -1, 0}.
  std::array<int, 3> shared{-1, -1, -1};
  for (int k = 0; k < 3; ++k) {
    const auto at = std::ranges::find(other.corners, one.corners[k]);
    if (at != other.corners.end()) shared[k] = static_cast<int>(at - other.corners.begin());
  }
  return Mesh::trianglesMeetBeyond(one.at, other.at, shared);
}
