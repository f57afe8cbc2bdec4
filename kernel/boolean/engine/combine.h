#pragma once

#include <array>
#include <string>
#include <vector>

#include "kernel/boolean/engine/operand.h"

namespace csg {

/// Which side of the other operand an operand's surface is kept on.
enum class Keep { Nothing, Outside, Inside };

struct KeepDirection {
  Keep side = Keep::Nothing;
  bool reversed = false;

  bool operator==(const KeepDirection&) const = default;
};

/// What of A and of B makes up one resulting mesh.
using Selection = std::array<KeepDirection, 2>;

struct Recipe {
  /// Whether B is taken as a hair larger, or else smaller, where it is flush with A.
  bool growB = true;
  /// A part that the other operand misses while it crosses others is dropped if it has fewer
  /// triangles than this.
  int smallestStray = 0;
  std::vector<Selection> selections;
};

struct Combination {
  /// One for each selection; none after a failure.
  std::vector<TriangleMesh> meshes;
  bool surfacesCross = false;
  /// The surfaces cross, or one operand encloses some of the other.
  bool overlap = false;
  /// Whether the first mesh is closed.
  bool closed = false;
  /// For each operand, the triangle counts of the stray parts in the first mesh.
  std::array<std::vector<int>, 2> strays;
  std::string failure;
};

/// Cuts the operands along each other and gathers the selected pieces. No two points of a result
/// lie at one place. A selection from two closed operands comes out closed, with two triangles at
/// every edge; otherwise the combination fails.
Combination combine(const Operand& a, const Operand& b, const Recipe& recipe);

}  // namespace csg
