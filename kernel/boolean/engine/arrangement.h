#pragma once

#include <array>
#include <span>
#include <vector>

#include "kernel/boolean/engine/crossings.h"
#include "kernel/boolean/engine/polygon_cut.h"
#include "kernel/boolean/engine/scene.h"

namespace csg {

/// A scene whose faces are cut along their crossings, so that they meet in edges only.
struct Arrangement {
  /// The scene's points, then those that the cut made.
  TriangleMesh mesh;
  std::vector<GridPoint> places;
  /// For each triangle, the face of the scene that it is a piece of.
  std::vector<int> faces;
  /// By edge, which brings together the records of the two faces that cross there.
  std::vector<CutEdge> cuts;
  /// Whether the cut lines showed an operand crossing itself.
  std::array<bool, 2> knotted{};
};

/// Throws `Degenerate`.
Arrangement cutAlongCrossings(const Scene& scene, std::span<const Crossing> crossings);

}  // namespace csg
