#pragma once

#include "guide/compute/guide_snapshot.h"

struct C3DTransformation;

/// The design carried by the rigid motion: its points and normals, the implants' placements, the
/// scan and the reduction surface, the pins' implants and the working direction. The meshes are
/// moved copies; each coordinate is computed in double and rounded once.
GuideSnapshot movedDesign(const GuideSnapshot& design, const C3DTransformation& motion);

/// The translation by a multiple of 64 mm that takes the middle of the design's scan within 32 mm
/// of the origin on each axis, where float coordinates are finest: the identity without a scan or
/// where it lies there already. The scan's coordinates move exactly, and a scan moved by such a
/// multiple lands on the same ones.
C3DTransformation translationNearOrigin(const GuideSnapshot& design);
