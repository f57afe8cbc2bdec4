/*
 * Converts between world points and display positions with a renderer's present camera, and builds
 * the corners and the diagonal of the visible slice from these conversions. The results hold until
 * the camera or the window's size changes.
 */
#include "widgets/viewport.h"

#include <vtkInteractorObserver.h>
#include <vtkRenderer.h>

#include "widgets/image/image_viewer.h"

Point3d worldToDisplay(vtkRenderer& renderer, const Point3d& point) {
  Point3d position;
  vtkInteractorObserver::ComputeWorldToDisplay(&renderer, point.x(), point.y(), point.z(),
                                               position.data());
  return position;
}

Point3d displayToWorld(vtkRenderer& renderer, const Point3d& position) {
  // VTK writes four homogeneous coordinates and has already divided by the fourth, so the buffer
  // needs room for four though three are used.
  double point[4];
  vtkInteractorObserver::ComputeDisplayToWorld(&renderer, position.x(), position.y(), position.z(),
                                               point);
  return Point3d(point);
}

Point3d displayToWorldAt(vtkRenderer& renderer, const int position[2], const Point3d& reference) {
  return displayToWorld(renderer,
                        {position[0], position[1], worldToDisplay(renderer, reference).z()});
}

std::optional<ViewportCorners> getViewportWorldCorners(const oxaImageViewer& viewer) {
  vtkRenderer* renderer = viewer.GetRenderer();
  if (!renderer) return std::nullopt;
  const double width = renderer->GetSize()[0];
  const double height = renderer->GetSize()[1];
  if (width <= 0 || height <= 0) return std::nullopt;

  const double depth = worldToDisplay(*renderer, viewer.GetPlaneCenter()).z();
  const auto at = [&](double x, double y, double z) {
    return displayToWorld(*renderer, {x, y, z});
  };
  // The four corners share the depth of the plane's centre. The other two are clamped to the depth
  // range: at a depth of 0.05 the near one lies at 0, not -0.05, and the far one at 0.15.
  return ViewportCorners{at(0, 0, depth),
                         at(width, 0, depth),
                         at(0, height, depth),
                         at(width, height, depth),
                         at(width / 2, height / 2, std::max(depth - 0.1, 0.0)),
                         at(width / 2, height / 2, std::min(depth + 0.1, 1.0))};
}

std::optional<double> getViewportWorldDiagonal(const oxaImageViewer& viewer) {
  const auto corners = getViewportWorldCorners(viewer);
  if (!corners) return std::nullopt;
  return distanceBetween(corners->lowerLeft, corners->upperRight);
}
