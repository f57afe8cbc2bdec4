#pragma once

#include "guide/compute/guide_snapshot.h"

struct C3DTransformation;

/// The design carried by the rigid motion: its points and normals, the implants' placements, the
/// scan and the reduction surface, the pins' implants and the working direction. The meshes are
/// moved copies; each coordinate is computed in double and rounded once.
GuideSnapshot movedDesign(const GuideSnapshot& design, const C3DTransformation& motion);

/// The rigid motion into the design's own frame: its scan's mean to the origin, where float
/// coordinates are finest, and its scan's own axes, found from its shape, turned one fixed way
/// against the frame's, so that the same design moved or turned anywhere meets the same
/// coordinates there, but for the rounding of the moved scan's, and every grid and axis of the
/// computation lies the same way on it. Where the scan's shape does not tell its axes (spreads
/// within 2 % of each other, or hardly skewed) the case's axes stay, and the move is a translation
/// by a multiple of the floats' spacing where the scan reaches farthest, so that its coordinates
/// move exactly wherever they come no farther out. Never mirrored; the identity without a scan.
C3DTransformation frameOfDesign(const GuideSnapshot& design);
