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

/// `viewportWorldWidth` of the canvas's view.
inline double viewScale(const Canvas& canvas) { return viewportWorldWidth(canvas.modelToClip()); }

/// The viewing direction, with the screen's right and up, of the canvas's view.
inline Vec3d viewAxes(const Canvas& canvas, Vec3d& right, Vec3d& up) {
  Vec3d depth;
  getViewDirections(canvas.modelToClip(), right, up, depth);
  return depth;
}

/// A view of `width` × `height` pixels, y running down from the top, as a window has it.
struct ViewPixels {
  std::array<double, 16> modelToClip;
  int width;
  int height;
};

/// The pixel of a point, and its depth from 0 on the near plane to 1 on the far one. False for a
/// point on the eye's plane.
bool projectToWindow(const Point3d& point, const ViewPixels& view, int& x, int& y, float& depth);

/// The points of a pixel on the near and the far plane. False when the matrix has no inverse.
bool unprojectWindowPoint(int x, int y, const ViewPixels& view, Point3d& nearPoint,
                          Point3d& farPoint);

/// The model length between two pixels: the mean of the distances on the near and the far plane;
/// -1 when the matrix has no inverse.
double viewWidthBetween(int x0, int y0, int x1, int y1, const ViewPixels& view);
