/*
 * Maps points and vectors between the volume and a slice view's picture. The constructor takes a
 * snapshot of the curve, the normal, the plane's centre and the diagonal, so an object made before
 * the camera or slice moved keeps the old ones, while the mouse and the focal point are read at
 * each call. With a curve, points are unrolled on the way to the picture and rolled back on the
 * way to the volume; without one, the way to the picture is a plain projection.
 */
#include "widgets/objects/slice_space.h"

#include <vtkCamera.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>

#include "slicing/image_reslice.h"
#include "widgets/image/image_viewer.h"
#include "widgets/objects/mesh_picker.h"
#include "widgets/viewport.h"
#include "widgets/widget_view.h"

namespace {

// Stands in when the viewer can give no diagonal, so that tolerances and angles still have a size
// to go by.
constexpr double kDiagonalWithoutWindow = 1000;

}  // namespace

SliceSpace::SliceSpace(IWidgetView& view)
    : m_view(view),
      m_curve(view.getImageViewer()->GetReslice()->getCurve()),
      m_normal(view.getRenderer()->GetActiveCamera()->GetViewPlaneNormal()),
      m_origin(view.getImageViewer()->GetPlaneCenter()),
      m_diagonal(
          getViewportWorldDiagonal(*view.getImageViewer()).value_or(kDiagonalWithoutWindow)) {}

Point3d SliceSpace::toSlice(const Point3d& point) const {
  return projectPointOntoPlane(m_curve ? m_curve->toPanorama(point) : point, m_normal, m_origin);
}

Vec3d SliceSpace::toSlice(const Point3d& at, const Vec3d& vector) const {
  // Both ends are mapped because unrolling is not linear: the same vector looks different from
  // another start. Without a curve only the part along the normal is lost, so (3, 4, 5) seen along
  // z gives (3, 4, 0).
  return toSlice(at + vector) - toSlice(at);
}

Vec3d SliceSpace::toVolume(const Point3d& at, const Vec3d& onSlice) const {
  if (!m_curve) return onSlice;
  const Point3d unrolled = m_curve->toPanorama(at);
  return m_curve->toVolume(unrolled + onSlice) - m_curve->toVolume(unrolled);
}

Vec3d SliceSpace::normalAt(const Point3d& at) const {
  if (!m_curve) return m_normal;
  // From two directions of the picture, as unrolling may mirror.
  const Vec3d first = 0.1 * across({0, 0, 1});
  const Vec3d second = cross(m_normal, first);
  // A difference taken 0.1 to either side of the point, which follows the curve's direction there
  // more evenly than a step to one side.
  const auto inVolume = [&](const Vec3d& v) { return toVolume(at, v) - toVolume(at, -v); };
  return cross(inVolume(first), inVolume(second)).normalized();
}

Vec3d SliceSpace::across(const Vec3d& onSlice) const {
  const Vec3d side = cross(onSlice, m_normal);
  // The product vanishes for a zero vector and for one along the normal, and could not be
  // normalized.
  return (side.length() > 1e-6 ? side : orthogonalVector(m_normal)).normalized();
}

Point3d SliceSpace::pointAt(const int position[2]) const {
  return displayToWorldAt(*m_view.getRenderer(), position, m_origin);
}

Point3d SliceSpace::mouse() const { return pointAt(m_view.getInteractor()->GetEventPosition()); }

Point3d SliceSpace::windowCenter() const {
  const Point3d focus(m_view.getRenderer()->GetActiveCamera()->GetFocalPoint());
  return projectPointOntoPlane(focus, m_normal, m_origin);
}

LineSegment SliceSpace::sightThroughMouse() const {
  if (!m_curve) {
    const int* position = m_view.getInteractor()->GetEventPosition();
    return lineOfSight(*m_view.getRenderer(), position[0], position[1]);
  }
  // On the panorama a line of sight runs through the unrolled depth, which is y, and each end is
  // rolled back into the volume by itself.
  const double depth = m_view.getImageViewer()->GetReslice()->getMaxOffset();
  const Point3d flat = mouse();
  return {m_curve->toVolume({flat.x(), depth, flat.z()}),
          m_curve->toVolume({flat.x(), -depth, flat.z()})};
}

double SliceSpace::draggedAngle(const int from[2], const Point3d& pivotOnSlice) const {
  const Point3d start = pointAt(from);
  const Vec3d way = mouse() - start;
  const double degrees = 360 * way.length() / m_diagonal;
  // With a diagonal of 200, a way of 50 gives 90 degrees. The sign is that of the turn about the
  // normal; a way straight to or from the pivot counts as positive.
  return dot(cross(start - pivotOnSlice, way), m_normal) < 0 ? -degrees : degrees;
}
