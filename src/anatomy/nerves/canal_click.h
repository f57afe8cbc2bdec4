#pragma once

#include <vtkType.h>

#include "kernel/base/interval.h"

class vtkImageData;

/// The shape of the space of a canal's grey about a voxel, from the 13 lines through it to where
/// they leave that grey, once moved to their middle: a canal's lumen is a tube that walls brighter
/// than it close all round at one radius; a marrow space is closed by trabeculae and marrow of
/// other greys anywhere.
struct LumenShape {
  int closedLines = 0;  ///< Lines that brighter walls close on both sides within the widest canal.
  double radius = 0;    ///< Of the tube that the lines fit best, in mm; 0 where none fits.
  /// The square of its wider width across over its length along it: 0 for a tube.
  double elongation = 0;
  /// The square of its narrower width across over its wider: 1 where round.
  double roundness = 0;
};

/// The shape of the space of `lumen`'s grey about a voxel of a signed 16-bit image. None where the
/// image holds other voxels.
LumenShape lumenShapeAt(vtkImageData& image, vtkIdType voxel, const Interval& lumen);

/// Whether that space is a canal's lumen about its middle, not a marrow space: closed on most
/// lines, and a round tube.
bool liesInALumen(const LumenShape& shape);

/// Whether that space is where a canal's lumen of the width of `lumen`, the space about a voxel
/// nearby that `liesInALumen`, widens towards a foramen: a tube as wide, closed on most lines but
/// flattened towards the opening, so no longer round.
bool liesInAWideningLumen(const LumenShape& shape, const LumenShape& lumen);
