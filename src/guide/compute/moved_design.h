#pragma once

#include "guide/compute/guide_snapshot.h"

struct C3DTransformation;

/// The design carried by the rigid motion: its points and normals, the implants' placements, the
/// scan and the reduction surface, the pins' implants and the working direction. The meshes are
/// moved copies; each coordinate is computed in double and rounded once.
GuideSnapshot movedDesign(const GuideSnapshot& design, const C3DTransformation& motion);

/// The translation into the design's own frame: the mean of its scan's vertices to the origin,
/// where float coordinates are finest, by a multiple of the floats' spacing where the scan reaches
/// farthest, so that the scan's coordinates move exactly wherever they come no farther out. Found
/// from the design alone, it carries the same design moved anywhere to within that spacing of the
/// same place; the identity without a scan. The case's axes stay: a turned design is computed
/// turned.
C3DTransformation frameOfDesign(const GuideSnapshot& design);
