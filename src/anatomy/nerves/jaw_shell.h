#pragma once

#include "kernel/base/vertex.h"

class vtkImageData;

/// How far from a point the jaw's cortex is looked for, in mm: across the body of a mandible from
/// its canal to the farthest cortex, and up to the roots of its teeth.
inline constexpr double kShellReach = 20.0;

/// Of the 26 directions from a point to its neighbouring voxels, how many meet the jaw's cortex
/// within `kShellReach`: a layer of 0.6 mm and more brighter than three quarters of the way from
/// the point's grey to the brightest grey that a quarter of the directions reach. Trabeculae and a
/// canal's lining are thinner or darker. From the marrow inside the jaw every direction meets it;
/// from the soft tissue out of a foramen or beside the jaw those away from the jaw meet none. 0
/// where the image has no signed 16-bit voxels or the point lies outside it.
int directionsMeetingTheCortex(vtkImageData& image, const Point3d& point);

/// Whether the cortex closes a point in on two thirds of the directions and more
/// (`directionsMeetingTheCortex`): it lies in the marrow, or in a canal inside the jaw, not in soft
/// tissue.
bool liesInsideTheJawsShell(vtkImageData& image, const Point3d& point);
