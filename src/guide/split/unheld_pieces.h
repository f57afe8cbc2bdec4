#pragma once

#include <vector>

#include "kernel/base/vertex.h"
#include "kernel/mesh/flat_mesh.h"

/// The pieces of a split template's part that no pin holds on the reduction guide.
struct UnheldPieces {
  /// Of the template part before any went.
  int pieces = 1;
  /// Of those, the pieces that a pin holds.
  int held = 0;
  /// The middle of each piece taken out.
  std::vector<Point3d> middles;
  /// All of them as one mesh.
  CFlatMesh taken;
};

/// Takes the pieces that no pin holds out of the template part. A pin's place on the template part
/// as it was (`pinsAt`) lies within the piece that it was joined to. Where no piece is held, or
/// there are no pins, none goes.
UnheldPieces takeOutUnheldPieces(CFlatMesh& templatePart, const std::vector<Point3d>& pinsAt);
