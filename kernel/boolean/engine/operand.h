#pragma once

#include <string>
#include <vector>

#include "kernel/boolean/engine/triangle_mesh.h"

namespace csg {

/// The faces of an operand are searched for crossings by runs of this many, which are bounded by
/// boxes.
inline constexpr int kFacesInARun = 32;

/// A mesh with what every attempt at a boolean needs to know of it.
struct Operand {
  /// Why it cannot take part; empty if it can.
  std::string flaw;
  TriangleMesh mesh;
  EdgeCensus edges;
  int partCount = 0;
  /// Closed with its normals pointing in: it stands for all that lies around it.
  bool inverted = false;
  /// Its parts are known not to cross one another, as those of a boolean's result or parts that
  /// lie apart: it is searched against itself only where the cut shows the need.
  bool partsUncrossed = false;
  /// For each point, a step that moves every face at it forwards by about 1.
  std::vector<Vec3f> growth;
  /// For the points of the rim, a step that widens the surface by about 1.
  std::vector<std::pair<int, Vec3f>> widening;
  /// The faces in the order that their runs take where those that follow each other in the mesh
  /// do not lie together; empty where they do, and the runs follow the mesh.
  std::vector<int> runOrder;

  bool closed() const { return edges.rim.empty(); }
};

/// Welds open seams, drops triangles that repeat a corner or another triangle, parts sheets that
/// share an edge, and takes the measures of `Operand`.
Operand prepareMeshForIntersection(TriangleMesh mesh);

/// Operands prepared each alone, none of them flawed or inverted, as one: for operands that lie
/// apart, which preparing them together would weld or part nowhere. Its parts are theirs; whether
/// they cross is left for the caller to say.
Operand joinOperands(std::vector<Operand> operands);

}  // namespace csg
