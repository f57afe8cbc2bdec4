#pragma once

#include <array>

#include "kernel/base/canvas.h"
#include "kernel/base/vertex.h"

/// What the markers of one view need: a size of 1/300 of the view's width in model units, so that
/// they look alike at any zoom, and the screen's directions in model coordinates, so that flat
/// markers face the viewer. The points are the drawer's scratch.
struct CMarkerDrawingState {
  /// From the canvas's present view.
  explicit CMarkerDrawingState(const Canvas& canvas);

  double size;  ///< Half the extent of a marker; -1/300 when the view cannot be inverted.
  Vec3d depth;
  Vec3d right;
  Vec3d up;
  Point3d centre;
  Point3d lowerLeft;
  Point3d upperRight;
  Point3d scratch;
};

/// The width of the view in model units: the mean of its top edge's lengths on the near and the far
/// plane; -1 when the matrix has no inverse.
double viewportWorldWidth(const std::array<double, 16>& modelToClip);

/// Rows 0, 1 and 2 of the upper-left 3 × 3 block of the matrix, each as a unit vector (zero stays
/// zero): right, up and the viewing direction.
void getViewDirections(const std::array<double, 16>& modelToClip, Vec3d& right, Vec3d& up,
                       Vec3d& depth);
