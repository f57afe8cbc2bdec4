#pragma once

#include <vector>

#include "kernel/boolean/engine/arrangement.h"

namespace csg {

/// A region of one operand between cut lines.
struct Patch {
  int operand = kA;
  int triangleCount = 0;
  int largestTriangle = -1;
  double area = 0;

  /// How often the other operand winds around it: above 0 it is inside that one.
  int depth = 0;
  /// How often its own operand winds around the space in front of it: unless 0, it is no part of
  /// that operand's true surface.
  int ownDepth = 0;

  /// The first patch of the connected part of the operand that it belongs to.
  int part = -1;
  /// Of that part: its triangles, and whether the other operand crosses it.
  int partSize = 0;
  bool partCrossed = false;
};

struct Patches {
  std::vector<Patch> all;
  UnsetVector<int> ofTriangle;
};

/// Divides an arrangement at its cut lines; the depths are left for `measureDepths`.
///
/// A line that ends where an open operand's rim passes through does not part a surface. It is then
/// continued along the shortest way that does, or passed over if that way is much longer than the
/// line. `untangling` says that `measureOwnDepths` will follow.
Patches findPatches(const Scene& scene, const Arrangement& arrangement, bool untangling);

/// The length of an edge as a positive whole number, to weigh it against others.
std::int64_t gridLength(const Arrangement& arrangement, Edge edge);

}  // namespace csg
