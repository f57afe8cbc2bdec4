#pragma once

#include <vector>

#include "kernel/base/interval.h"
#include "kernel/base/vertex.h"

class vtkImageData;

/// Widest canal whose middle is looked for: farther from a point of the path, no wall counts.
inline constexpr double kMaxCanalRadius = 4.0;

/// Moves the points of a path that runs inside a canal to the middle of the canal's cross-section
/// at each of them. The canal is where the grey value lies within `lumen`; its wall is where a ray
/// across the path first leaves it. A point whose cross-section is not closed by walls within
/// `kMaxCanalRadius` on most sides stays where it is.
///
/// A shortest path through a bent canal keeps to the inside of each bend; centred, it follows the
/// canal's own axis. Works on the image's signed 16-bit voxels; any other image leaves the path.
std::vector<Point3d> centreInCanal(vtkImageData* image, const std::vector<Point3d>& path,
                                   const Interval& lumen);
