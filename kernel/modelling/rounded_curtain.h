#pragma once

#include "kernel/base/vertex.h"

class CFlatMesh;

struct RoundedCurtain {
  /// The size of the bend in millimetres; its sign chooses the side.
  double rounding = 1;
  Vec3d direction;
  /// Ends across `direction` and the rim, not along the surface's normal.
  bool projectTangents = false;
  /// Goes straight on in the surface's direction instead of bending.
  bool endAlongSide = false;
};

/// Prolongs every open rim by a band that leaves it tangentially, bends along quadratic profiles
/// and ends on a smoothed curve. `secondMesh` receives a copy of the bands. Welds both.
void addRoundedCurtainToBoundary(CFlatMesh& mesh, const RoundedCurtain& curtain,
                                 CFlatMesh* secondMesh = nullptr);
