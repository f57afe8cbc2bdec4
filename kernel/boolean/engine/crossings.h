#pragma once

#include <array>
#include <compare>
#include <vector>

#include "kernel/boolean/engine/scene.h"

namespace csg {

/// The point where the edge between two points passes through a face. It is known by these three,
/// not by its position: two such points may round to the same float. With `low == high` it is that
/// point itself, a corner shared by two faces that cross from there on.
struct Piercing {
  int low = -1;
  int high = -1;
  int face = -1;

  bool isCorner() const { return low == high; }
  auto operator<=>(const Piercing&) const = default;
};

/// The segment in which two faces cross. Seen from the front of `faces[0]`, what lies behind
/// `faces[1]` is to the left of the way from `ends[0]` to `ends[1]`; in `faces[1]` it is the
/// other way round.
struct Crossing {
  std::array<int, 2> faces;
  std::array<Piercing, 2> ends;
};

/// All crossings of a face of operand `first` with a face of operand `second`, which may be the
/// same one. Throws `Degenerate`.
std::vector<Crossing> intersectMeshes(const Scene& scene, int first, int second);

}  // namespace csg
