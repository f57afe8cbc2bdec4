#pragma once

#include "kernel/mesh/flat_mesh.h"

// The sample bodies that the program carries in place of a maker's, drawn here. Made up, not for
// clinical use.

/// The safety pin's marker: an arrow of 10 mm whose tip is the origin, pointing to -z.
CFlatMesh sampleSafetyPin();

/// The reference brick of `sample_brick.h`, closed, or open at its bottom as a scanner sees it on
/// the teeth.
CFlatMesh sampleBrick(bool withBottom);

/// The reference pyramid of `sample_pyramid.h`, closed: the body that the partner's edition shows
/// and fits to the CT.
CFlatMesh samplePyramid();

/// The scale holder of the template check, in the brick's frame: a post 8 mm square that stands
/// 50 mm from the device axis, towards +y, and an arm from it over the axis.
CFlatMesh sampleScaleHolder();
