/*
 * Places the cameras of the four views: fits them to a box, zooms, centres them on a point, and
 * turns the 3-D view to presets. Box and point fits run through `zoomRendererCamera`, which only
 * moves the camera and its clipping range; the methods above it then bring the orientation labels
 * up to date and render if asked. Turning goes through the arcball style instead, so it works only
 * in a view whose interactor has that style.
 */
#include <vtkCamera.h>
#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>

#include <numbers>

#include "kernel/base/projections.h"
#include "slicing/image_reslice.h"
#include "slicing/vtk_bounds.h"
#include "views/view.h"
#include "views/view_host.h"
#include "widgets/camera/arcball_style.h"
#include "widgets/image/image_plane_widget.h"
#include "widgets/image/image_viewer.h"

namespace {

constexpr double kZoomStepsAfterReset = 5;

// The scalar part comes first and the length is not 1: {1, 1, 0, 0} is a quarter turn about x,
// which takes the view from the top, the identity, to the front. For preset 6 the angle is
// 2·atan(1 / w): about 71 degrees with 1.4, so the lower jaw is seen from somewhat above, and
// about 118 with 0.6, so the upper one is seen from below.
BallController::unitquaternion presetRotation(int preset, bool lowerJaw) {
  switch (preset) {
    case 1:
      return {1, 1, 0, 0};
    case 2:
      return {1, 1, 1, 1};
    case 3:
      return {-1, -1, 1, 1};
    case 4:
      return {};
    case 5:
      return {0, 1, 0, 0};
    case 6:
      return {lowerJaw ? 1.4 : 0.6, 1, 0, 0};
    default:
      return {std::numbers::pi / 2, 1, 0, 0};
  }
}

}  // namespace

// An empty box leaves the camera as it was. Each step enlarges the picture by 1.21, so 5 steps
// give about 2.59 and 0 steps a plain fit. A parallel camera has to be zoomed by its scale, since
// moving it closer would not change the size of anything.
void zoomRendererCamera(vtkRenderer* renderer, const Box3d& bounds, bool render, double power) {
  if (!renderer || bounds.isEmpty()) return;
  renderer->ResetCamera(boundsFromBox(bounds).data());
  vtkCamera* camera = renderer->GetActiveCamera();
  const double factor = std::pow(1.21, power);
  if (camera->GetParallelProjection()) {
    camera->SetParallelScale(camera->GetParallelScale() / factor);
  } else {
    camera->Dolly(factor);
  }
  // The scene reaches beyond a small box.
  renderer->ResetCameraClippingRange();
  // At once: the plan's pictures are taken right after.
  if (render && renderer->GetRenderWindow()) renderer->GetRenderWindow()->Render();
}

// The box is the image's; the panorama replaces it by its unrolled rectangle, as long as the
// curve, and a view without an image falls back on the visible props.
void CTarveluneView::resetCamera(bool render) {
  Box3d bounds = m_viewer->GetImagePlaneWidget()->imageBox();
  if (isPanorama()) {
    bounds = {{0, -60, -10}, {m_viewer->GetReslice()->getPanoramaLength(), 60, 10}};
  } else if (bounds.isEmpty()) {
    bounds = boxFromBounds(m_renderer->ComputeVisiblePropBounds());
  }
  if (isVolumeView()) {
    // The volume is seen whole: zoomed in like a slice, its top and bottom would be cut off.
    zoomRendererCamera(m_renderer, bounds, false, 0);
    updateOrientationLabels();
    // Negated because the render at the end already draws the labels; without it they have to ask
    // for their own.
    emit m_group->objectLabelsOutdated(!render);
  } else {
    zoomToBounds(bounds, false);
  }
  // A camera that code sets with a render is wanted on the screen at once.
  if (render) renderView();
}

void CTarveluneView::zoomToBounds(const Box3d& bounds, bool render) {
  zoomRendererCamera(m_renderer, bounds, false, kZoomStepsAfterReset);
  m_viewer->resetClippingRange();
  updateOrientationLabels();
  if (render) renderView();
}

// The zoom steps of `zoomToBounds` apply here too, so the view shows less than the whole radius.
void CTarveluneView::zoomToPoint(const Point3d& point, double radius, bool render) {
  Box3d bounds(point, point);
  bounds.widen(radius);
  zoomToBounds(bounds, render);
}

void CTarveluneView::setParallelScale(double scale, bool render) {
  m_renderer->GetActiveCamera()->SetParallelScale(scale);
  if (render) renderView();
}

void CTarveluneView::setFocalPoint(const Point3d& point) {
  if (isVolumeView()) m_renderer->GetActiveCamera()->SetFocalPoint(point.data());
}

// Moves position and focal point by the same vector, so that the viewing direction and the
// distance stay as they were.
void CTarveluneView::centerOnPoint(const Point3d& point) {
  const Point3d target = isPanorama() ? projectToViewPlane(point) : point;
  vtkCamera* camera = m_renderer->GetActiveCamera();
  const Vec3d back = Point3d(camera->GetPosition()) - Point3d(camera->GetFocalPoint());
  camera->SetFocalPoint(target.data());
  camera->SetPosition((target + back).data());
  // The panorama is always seen from outside the arch.
  if (m_viewer->showsPanorama() && back.y() > 0) {
    m_viewer->setViewSide(1, false);
    camera->Azimuth(180);
  }
  // Comes last, as the range is measured from where the camera now stands.
  isVolumeView() ? m_renderer->ResetCameraClippingRange() : void(m_viewer->resetClippingRange());
}

// The normal's sign depends on the view: in the 3-D view it points back to the camera, in a slice
// view ahead, away from it.
CameraFrame CTarveluneView::getCameraFrame() const {
  if (isPanorama()) return {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}};
  vtkCamera* camera = m_renderer->GetActiveCamera();
  const Vec3d ahead(camera->GetDirectionOfProjection());
  const Vec3d up(camera->GetViewUp());
  if (isVolumeView()) return {Point3d(camera->GetFocalPoint()), -ahead, up};
  return {m_viewer->GetPlaneCenter(), ahead, up};
}

Point3d CTarveluneView::projectToViewPlane(const Point3d& point) const {
  if (const auto unrolled = m_viewer->GetReslice()->getCoordinates(point)) return *unrolled;
  const CameraFrame frame = getCameraFrame();
  return projectPointOntoPlane(point, frame.normal, frame.origin);
}

oxaInteractorStyleArcballCamera* CTarveluneView::getArcballStyle() const {
  return oxaInteractorStyleArcballCamera::SafeDownCast(getInteractor()->GetInteractorStyle());
}

bool CTarveluneView::rotateCamera(double radians) {
  auto* style = getArcballStyle();
  if (!style) return false;
  style->setRotation({radians, {0, 0, 1}});
  style->applyRotation();
  requestRender();
  return true;
}

// Compares only the line of sight, so a turn about it does not matter: after `rotateCamera` the
// answer is still 4. The five directions are at least 90 degrees apart, so no more than one can
// match.
int CTarveluneView::cameraPresetInSight() const {
  constexpr double kStraight = 0.999;
  const Vec3d back = Vec3d(m_renderer->GetActiveCamera()->GetViewPlaneNormal()).normalized();
  // Only the oblique preset depends on the jaw.
  for (int preset = 1; preset < kCameraObliquely; ++preset) {
    const Matrix3 axes = presetRotation(preset, true).getRotMatrix();
    if (dot(back, axes.column(2)) >= kStraight) return preset;
  }
  return kCameraObliquely;
}

bool CTarveluneView::setCameraPreset(int preset) {
  auto* style = getArcballStyle();
  if (!style) return false;
  style->setRotation(presetRotation(preset, m_group->host().viewedCase().lowerJaw));
  style->applyRotation();
  showCameraPreset(preset);
  // The turn changes which parts of the scene are nearest and farthest, so the range is fitted
  // after it.
  m_renderer->ResetCameraClippingRange();
  requestRender();
  return true;
}
