#pragma once

#include <optional>

#include "kernel/base/vertex.h"

class oxaImageViewer;
class vtkRenderer;

/// Display positions are device pixels from the lower left, and a depth from 0 to 1.
Point3d worldToDisplay(vtkRenderer& renderer, const Point3d& point);
Point3d displayToWorld(vtkRenderer& renderer, const Point3d& position);
/// The point at a display position that is as far from the camera as `reference`.
Point3d displayToWorldAt(vtkRenderer& renderer, const int position[2], const Point3d& reference);

/// The visible part of a slice.
struct ViewportCorners {
  Point3d lowerLeft;
  Point3d lowerRight;
  Point3d upperLeft;
  Point3d upperRight;
  /// On the line of sight through the middle, a tenth of the depth range before and behind it.
  Point3d nearCentre;
  Point3d farCentre;
};

/// None while the viewer's window has no size.
std::optional<ViewportCorners> getViewportWorldCorners(const oxaImageViewer& viewer);
std::optional<double> getViewportWorldDiagonal(const oxaImageViewer& viewer);
