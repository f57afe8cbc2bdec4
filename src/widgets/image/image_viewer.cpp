/*
 * Drives one slice view: joins window, renderer, interactor and style to an image plane, and turns
 * a slice number into a placement of that plane and its camera. A number stands for a flat plane's
 * place across the scene, a cross-section's place along a spline, or a panorama slice, depending
 * on `m_spline` and the reslice filter's curve. `m_lastSlice` depends on that mode and on the
 * plane's normal, so `UpdateSliceRange()` has to follow a change of either before numbers are
 * converted. Moving the plane directly leaves `m_slice` behind until `GetSlice()` reads it back.
 */
#include "widgets/image/image_viewer.h"

#include <vtkCamera.h>
#include <vtkCommand.h>
#include <vtkImageData.h>
#include <vtkObjectFactory.h>
#include <vtkParametricSpline.h>
#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>

#include "kernel/base/log.h"
#include "slicing/cross_section_path.h"
#include "slicing/image_reslice.h"
#include "slicing/vtk_bounds.h"
#include "widgets/image/image_plane_widget.h"
#include "widgets/image/interactor_style_image.h"
#include "widgets/image/slice_view_host.h"

namespace {

// Cross-sections are numbered 0 to 2250 whatever the length of the path, so 1125 is halfway along
// it.
constexpr int kLastCrossSection = 2250;
constexpr double kSlicesPerVoxel = 15;
constexpr double kSlicesAcrossSceneWithoutVolume = 2400;

/// Made afresh for each use, as the user may be editing the spline.
struct SplinePath {
  explicit SplinePath(vtkParametricSpline& spline) : curve(spline) {}

  VtkSplineCurve curve;
  CrossSectionPath path{curve};
};

/// A plane that was placed on a slice must not count as the one below by a rounding error.
int sliceBelow(double number) {
  // The limit keeps the result within an int. NaN arises from 0 / 0 in `UpdateSliceRange()` when
  // the scene is a single point, and counts as slice 0.
  constexpr double kLimit = 1e9;
  return std::isnan(number) ? 0 : std::floor(std::clamp(number + 1e-6, -kLimit, kLimit));
}

// Halves go up: 2.5 becomes 3, and -2.5 becomes -2.
int nearestSlice(double number) { return sliceBelow(number + 0.5); }

/// Slices behind the camera would be clipped; in a parallel projection the step does not show.
void stepBackFrom(const Box3d& box, vtkCamera& camera) {
  const Vec3d backwards(camera.GetViewPlaneNormal());
  const Point3d position(camera.GetPosition());
  const double clearance = 0.1 * box.diagonal();
  // The gap runs from the box's nearest extent to the camera and is negative when the camera is
  // inside. Stepping back to twice the clearance keeps small later changes from moving it again:
  // with a diagonal of 100 and a gap of 4, the camera moves by 16, to a gap of 20.
  const double gap = dot(position, backwards) - spanAlong(box, backwards)[1];
  if (gap < clearance) camera.SetPosition((position + (2 * clearance - gap) * backwards).data());
}

}  // namespace

vtkStandardNewMacro(oxaImageViewer);

oxaImageViewer::oxaImageViewer()
    : m_window(vtkSmartPointer<vtkRenderWindow>::New()),
      m_renderer(vtkSmartPointer<vtkRenderer>::New()) {
  for (const auto event : {vtkCommand::WindowLevelEvent, vtkCommand::StartWindowLevelEvent,
                           vtkCommand::ResetWindowLevelEvent, vtkCommand::StartPickEvent}) {
    m_styleObservers.push_back(m_style->AddObserver(event, this, &oxaImageViewer::onStyleEvent));
  }
  InstallPipeline();
}

// The interactor may keep the style for longer.
oxaImageViewer::~oxaImageViewer() {
  // An observer left behind would call into a destroyed viewer.
  for (const unsigned long observer : m_styleObservers) m_style->RemoveObserver(observer);
  setHost(nullptr);
}

void oxaImageViewer::setHost(ISliceViewHost* host) {
  m_host = host;
  m_plane->setHost(host);
  m_style->SetView(host);
}

template <class T>
void oxaImageViewer::replacePart(vtkSmartPointer<T>& part, T* replacement) {
  // `part` refers to one of the members used below, so the old connections must be undone before
  // it is assigned; afterwards the old object could no longer be reached through it. A null
  // replacement just leaves that part unconnected.
  if (part == replacement) return;
  if (m_window && m_renderer) m_window->RemoveRenderer(m_renderer);
  if (m_interactor) {
    m_interactor->SetInteractorStyle(nullptr);
    m_interactor->SetRenderWindow(nullptr);
  }
  part = replacement;
  InstallPipeline();
}

void oxaImageViewer::InstallPipeline() {
  if (m_window && m_renderer) m_window->AddRenderer(m_renderer);
  if (!m_interactor) return;
  m_interactor->SetInteractorStyle(m_style);
  m_interactor->SetRenderWindow(m_window);
}

void oxaImageViewer::SetRenderWindow(vtkRenderWindow* window) { replacePart(m_window, window); }

void oxaImageViewer::SetRenderer(vtkRenderer* renderer) { replacePart(m_renderer, renderer); }

void oxaImageViewer::SetupInteractor(vtkRenderWindowInteractor* interactor) {
  replacePart(m_interactor, interactor);
  if (m_renderer) m_renderer->GetActiveCamera()->ParallelProjectionOn();
}

vtkRenderWindow* oxaImageViewer::GetRenderWindow() const { return m_window; }

vtkRenderer* oxaImageViewer::GetRenderer() const { return m_renderer; }

vtkParametricSpline* oxaImageViewer::getPanoramaSpline() const { return m_spline; }

oxaImageReslice* oxaImageViewer::GetReslice() const { return m_plane->GetReslice(); }

void oxaImageViewer::OffScreenRenderingOn() { m_window->OffScreenRenderingOn(); }

void oxaImageViewer::OffScreenRenderingOff() { m_window->OffScreenRenderingOff(); }

void oxaImageViewer::Render() {
  // A window of zero width has no pixels to draw.
  if (!GetInput() || !m_window || m_window->GetSize()[0] == 0) return;
  // Through the interactor where it renders: a view that collects its renders then draws the
  // moves of a window drag that came during one render together.
  vtkRenderWindowInteractor* interactor = m_window->GetInteractor();
  if (interactor && interactor->GetEnabled() && interactor->GetEnableRender()) {
    interactor->Render();
  } else {
    m_window->Render();
  }
}

void oxaImageViewer::SetInputData(vtkImageData* image) {
  m_plane->SetInputData(image);
  // The range comes last because it depends on the new volume and on whether a spline remains.
  if (!image) m_spline = nullptr;
  UpdateSliceRange();
}

vtkImageData* oxaImageViewer::GetInput() const { return m_plane->getImage(); }

void oxaImageViewer::SetColorWindow(double window) {
  m_plane->SetWindowLevel(window, GetColorLevel());
}

void oxaImageViewer::SetColorLevel(double level) {
  m_plane->SetWindowLevel(GetColorWindow(), level);
}

double oxaImageViewer::GetColorWindow() const { return m_plane->GetWindow(); }

double oxaImageViewer::GetColorLevel() const { return m_plane->GetLevel(); }

void oxaImageViewer::onStyleEvent(vtkObject*, unsigned long event, void*) {
  if (event == vtkCommand::StartWindowLevelEvent) {
    // Each move of the drag is worked out from these values, not from the previous move, so steps
    // do not add up rounding errors.
    m_greyAtPress = {GetColorWindow(), GetColorLevel()};
  } else if (event == vtkCommand::WindowLevelEvent) {
    dragGreyWindow();
  } else if (event == vtkCommand::ResetWindowLevelEvent && GetInput()) {
    showGreyWindow(GreyWindow::covering(GetInput()->GetScalarRange()));
  } else if (event == vtkCommand::StartPickEvent) {
    const int* position = m_interactor->GetEventPosition();
    m_plane->UpdateCursor(position[0], position[1], m_style->GetCurrentRenderer());
  }
}

void oxaImageViewer::dragGreyWindow() {
  const auto& start = m_style->GetWindowLevelStartPosition();
  const auto& now = m_style->GetWindowLevelCurrentPosition();
  const double width = std::max(m_window->GetSize()[0], 1);
  const double height = std::max(m_window->GetSize()[1], 1);
  // Distances count as fractions of the window: 80 pixels to the right in a width of 800 give 0.1.
  // Display y grows upwards, so dragging down is positive.
  GreyWindow grey =
      m_greyAtPress.dragged((now[0] - start[0]) / width, (start[1] - now[1]) / height);
  if (grey.window < 0) grey.window = 1;
  showGreyWindow(grey);
}

void oxaImageViewer::showGreyWindow(const GreyWindow& grey) {
  m_plane->SetWindowLevel(grey.window, grey.level);
  Render();
}

Box3d oxaImageViewer::sceneBox() const {
  // Never empty: a scene with nothing in it becomes a point at the origin, whose diagonal and
  // spans are 0.
  Box3d box = m_plane->imageBox();
  if (m_host) box.include(m_host->sceneBounds());
  return box.isEmpty() ? Box3d({0, 0, 0}, {0, 0, 0}) : box;
}

double oxaImageViewer::getSliceSpacing() const {
  // Several numbers fall within one voxel: a voxel size of 0.3 along the normal gives a step of
  // 0.02.
  return GetInput() ? m_plane->voxelSizeAlong(GetPlaneNormal()) / kSlicesPerVoxel
                    : sceneBox().diagonal() / kSlicesAcrossSceneWithoutVolume;
}

void oxaImageViewer::UpdateSliceRange() {
  if (m_spline) {
    m_lastSlice = kLastCrossSection;
  } else if (showsPanorama()) {
    m_lastSlice = oxaImageReslice::kLastSlice;
  } else {
    // A scene 150 long with a step of 0.02 gets the numbers 0 to 7500.
    const auto [low, high] = spanAlong(sceneBox(), GetPlaneNormal());
    m_lastSlice = sliceBelow((high - low) / getSliceSpacing());
  }
}

double oxaImageViewer::planeNumberThrough(const Point3d& point) const {
  // Not clamped: a point outside the scene gets a number below 0 or above `m_lastSlice`. From -75
  // to 75 with a last slice of 7500, a point at 0 gets 3750. A scene without thickness gives 0.
  const auto [low, high] = spanAlong(sceneBox(), GetPlaneNormal());
  return high > low ? (dot(point, GetPlaneNormal()) - low) / (high - low) * m_lastSlice : 0;
}

void oxaImageViewer::placeNumberedPlane() {
  // The inverse of `planeNumberThrough()`. The plane moves by the difference only, so its place
  // within its own plane is kept. Clamping affects the placement, not `m_slice`.
  const auto [low, high] = spanAlong(sceneBox(), GetPlaneNormal());
  const double fraction = std::clamp(m_slice, 0, m_lastSlice) / std::max<double>(m_lastSlice, 1);
  m_plane->moveAlongNormal(std::lerp(low, high, fraction) -
                           dot(GetPlaneCenter(), GetPlaneNormal()));
}

void oxaImageViewer::SetSliceOrientation(int orientation, bool render) {
  if (orientation < kSagittal || orientation > kAxial) {
    vtkErrorMacro("Error - invalid slice orientation " << orientation);
    return;
  }
  // The orientation doubles as the index of the axis the plane lies across.
  Vec3d normal;
  normal[orientation] = 1;
  m_plane->SetPlaneOrientation(orientation, sceneBox());
  setPlaneNormal(normal);

  const bool changed = std::exchange(m_orientation, orientation) != orientation;
  // Only right after `setPlaneNormal()`, which has renewed `m_lastSlice` for the new direction.
  // The same orientation again keeps its number.
  if (changed) m_slice = m_lastSlice / 2;
  // The plane has been laid outside the scene, whatever its number says.
  if (!showsPanorama()) placeNumberedPlane();
  if (!changed) return;

  if (m_renderer && GetInput()) {
    vtkCamera* camera = m_renderer->GetActiveCamera();
    // `ResetCamera()` centres the view but also changes the zoom, which is put back.
    const double scale = camera->GetParallelScale();
    m_renderer->ResetCamera();
    camera->SetParallelScale(scale);
  }
  resetClippingRange();
  if (render) Render();
}

void oxaImageViewer::SetSlice(int slice, bool force, bool render) {
  if (slice == m_slice && !force) return;
  // For a flat plane the number is stored as given and limited only when the plane is placed; the
  // panorama branch stores the limited one.
  m_slice = slice;
  Modified();
  if (showsPanorama()) {
    m_slice = std::clamp(slice, 0, oxaImageReslice::kLastSlice);
    if (m_slice != slice) {
      logfile::diagnostics() << " iSlice not equal to slice " << slice << ' ' << m_slice << '\n';
    }
    GetReslice()->setSliceIndex(m_slice);
    m_plane->UpdatePlacement();
  } else if (m_spline) {
    const SplinePath spline(*m_spline);
    m_pathPosition = spline.path.positionAt(static_cast<double>(slice) / kLastCrossSection);
    m_pathPoint = spline.path.pointAt(m_pathPosition);
    // Only a forced call turns the normal round on the second half of the path; otherwise it
    // follows the path's direction.
    placeCrossSection(spline.path.directionAt(m_pathPosition),
                      force && CrossSectionPath::isOnSecondHalf(m_pathPosition));
  } else {
    placeNumberedPlane();
  }
  resetClippingRange();
  if (render) Render();
}

int oxaImageViewer::GetSlice() {
  // On a curve the number does not follow from the plane's position, so `m_slice` is left alone.
  if (m_spline || showsPanorama()) return 0;
  return m_slice = sliceBelow(planeNumberThrough(GetPlaneCenter()));
}

int oxaImageViewer::getSliceIndexFromPoint(const Point3d& point) const {
  if (showsPanorama()) return GetReslice()->getSliceIndexFromPoint(point);
  if (!m_spline) return std::clamp(nearestSlice(planeNumberThrough(point)), 0, m_lastSlice);
  const SplinePath spline(*m_spline);
  return crossSectionAt(spline.path.fractionAt(spline.path.closestPosition(point)));
}

int oxaImageViewer::getPanoramaSliceIndex(double distance) const {
  if (m_spline) {
    const SplinePath spline(*m_spline);
    // A flipped cross-section faces against the path, so a step along its normal lowers the
    // number. On a path of length 100, a distance of 2 from slice 1125 leads to 1170, or to 1080
    // when flipped.
    const bool backwards = dot(GetPlaneNormal(), spline.path.directionAt(m_pathPosition)) < 0;
    const double step = (backwards ? -distance : distance) / std::max(spline.path.length(), 1e-12);
    return crossSectionAt(static_cast<double>(m_slice) / kLastCrossSection + step);
  }
  if (showsPanorama()) {
    // A distance of `getMaxOffset()` corresponds to `kSliceOnCurve` slices.
    const double step = oxaImageReslice::kSliceOnCurve * distance / GetReslice()->getMaxOffset();
    return std::clamp(nearestSlice(GetReslice()->getCurrentSliceIndex() + step), 0,
                      oxaImageReslice::kLastSlice);
  }
  return sliceBelow(planeNumberThrough(GetPlaneCenter() + distance * GetPlaneNormal()));
}

int oxaImageViewer::crossSectionAt(double fraction) const {
  return std::clamp(nearestSlice(fraction * kLastCrossSection), 0, kLastCrossSection);
}

Vec3d oxaImageViewer::GetPlaneNormal() const { return m_plane->GetNormal(); }

Point3d oxaImageViewer::GetPlaneCenter() const { return m_plane->GetCenter(); }

void oxaImageViewer::setPlaneNormal(const Vec3d& normal, bool flipped) {
  // Span and voxel size depend on the direction, so the range is renewed after the turn. `m_slice`
  // keeps its old value.
  m_normalFlipped = flipped;
  m_plane->setPlaneNormal(normal);
  UpdateSliceRange();
  UpdateCamera();
}

void oxaImageViewer::movePlaneThroughPoint(const Point3d& point) {
  // Only the part of the distance along the normal counts; the plane does not shift sideways.
  m_plane->moveAlongNormal(dot(point - GetPlaneCenter(), GetPlaneNormal()));
}

void oxaImageViewer::placePlane(const Point3d& point, const std::optional<Box3d>& box) {
  m_plane->fitPlaneToVolume(point, box);
}

void oxaImageViewer::attachPanoramaCurve(vtkParametricSpline* curve, bool force, bool render) {
  m_spline = curve;
  // Must precede `SetSlice()`, which gets the middle of the new range. A null curve returns to the
  // numbering of the mode that remains.
  UpdateSliceRange();
  // The number means something else now, so even the same one has to be applied.
  m_slice = -1;
  SetSlice(m_lastSlice / 2, force, render);
}

std::optional<Point3d> oxaImageViewer::getPanoramaPoint() const {
  if (!m_spline) return std::nullopt;
  // The point as last computed; editing the spline does not move it until a slice is set again.
  return m_pathPoint;
}

bool oxaImageViewer::setPanoramaSlicePosition(double position, bool apply) {
  if (!m_spline) return false;
  const SplinePath spline(*m_spline);
  // The exact position is kept, while `m_slice` is only the nearest number. Without `apply` both
  // are noted and the plane stays where it is.
  m_pathPosition = std::clamp(position, 0.0, CrossSectionPath::kEnd);
  m_pathPoint = spline.path.pointAt(m_pathPosition);
  m_slice = crossSectionAt(spline.path.fractionAt(m_pathPosition));
  if (apply) placeCrossSection(spline.path.directionAt(m_pathPosition), false);
  return true;
}

// Turned first: the plane turns about its own centre, which is not the point on the path.
void oxaImageViewer::placeCrossSection(const Vec3d& direction, bool flipped) {
  setPlaneNormal(flipped ? -direction : direction, flipped);
  placePlane(m_pathPoint);
}

void oxaImageViewer::showPanorama(const ISliceCurve* curve) {
  // Saved only on entry: when one curve replaces another, the rectangle is already in panorama
  // coordinates and would be no use for the way back.
  if (!showsPanorama()) m_planeBeforePanorama = m_plane->getRectangle();
  GetReslice()->setCurve(curve);
  UpdateSliceRange();
  if (showsPanorama()) {
    SetSlice(oxaImageReslice::kSliceOnCurve, true);
  } else if (m_planeBeforePanorama) {
    // The rectangle brings back the old normal, from which the range follows, and from both
    // `GetSlice()` recovers the number.
    m_plane->setRectangle(*m_planeBeforePanorama);
    UpdateSliceRange();
    GetSlice();
  }
  UpdateCamera();
}

bool oxaImageViewer::showsPanorama() const { return GetReslice()->getCurve() != nullptr; }

void oxaImageViewer::UpdateCamera() {
  if (!m_renderer) return;
  const Vec3d normal = GetPlaneNormal();
  // Choosing -y for a mostly axial plane and z otherwise keeps the up direction from being
  // parallel to the normal, which would leave nothing after the projection below.
  const double steepness = std::abs(normal.z());
  const bool axial = steepness > std::abs(normal.x()) && steepness > std::abs(normal.y());
  const Vec3d up = axial ? Vec3d(0, -1, 0) : Vec3d(0, 0, 1);

  vtkCamera* camera = m_renderer->GetActiveCamera();
  const Point3d focus(camera->GetFocalPoint());
  // Focal point and distance are kept, so only the viewing direction changes.
  camera->SetPosition((focus + m_viewSide * camera->GetDistance() * normal).data());
  // Takes out the part along the normal: for (0, 0.6, 0.8) the up vector becomes (0, -0.64, 0.48).
  camera->SetViewUp((up - dot(up, normal) * normal).data());
  resetClippingRange();
}

void oxaImageViewer::setViewSide(int side, bool turnCamera) {
  // Zero counts as the positive side. Without `turnCamera` the new side takes effect at the next
  // `UpdateCamera()`.
  const int wanted = side < 0 ? -1 : 1;
  if (std::exchange(m_viewSide, wanted) == wanted) return;
  if (!turnCamera || !m_renderer) return;
  m_renderer->GetActiveCamera()->Azimuth(180);
  resetClippingRange();
}

vtkCamera* oxaImageViewer::resetClippingRange() {
  if (!m_renderer) return nullptr;
  vtkCamera* camera = m_renderer->GetActiveCamera();
  // The style's setting is overruled for the panorama, whose picture lies in other coordinates
  // than the scene box.
  if (!showsPanorama() && !m_style->GetAutoAdjustCameraClippingRange()) return camera;

  Box3d box = sceneBox();
  if (showsPanorama()) {
    const SliceRectangle picture = m_plane->getRectangle();
    double props[6];
    m_renderer->ComputeVisiblePropBounds(props);
    box = Box3d(picture.at(0, 0), picture.at(1, 1));
    box.include(boxFromBounds(props));
  }
  // Gives depth to a box that is flat, as around a picture across an axis.
  box.widen(1);
  // The camera must be in place first, since the clipping range is measured from its position.
  if (camera->GetParallelProjection()) stepBackFrom(box, *camera);
  m_renderer->ResetCameraClippingRange(boundsFromBox(box).data());
  return camera;
}
