/*
 * Moves the slice planes and keeps in step what depends on them: slice lines, widgets, labels, the
 * coronal plane that follows the curve, and the renders. A move by number goes through
 * setSliceNumber(), which compares the views before and after and requests a render only where
 * something changed. Wheel steps can wait in m_scrolledTo until moveToScrolledSlice() takes them.
 * moveSliceToPoint() brings the other views to a point, by slice number or along the curve. The
 * coronal plane is derived from the axial and sagittal ones, so these have to be in place before
 * it.
 */
#include <vtkCamera.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "slicing/image_reslice.h"
#include "slicing/vtk_bounds.h"
#include "views/view.h"
#include "views/view_host.h"
#include "widgets/image/image_plane_widget.h"
#include "widgets/image/image_viewer.h"
#include "widgets/slice_lines/slice_line.h"
#include "widgets/slice_plane_widget.h"
#include "widgets/viewport.h"

namespace {

constexpr double kAir = -1024;

// Whatever is neither axial nor sagittal counts as coronal, the panorama included.
int orientationOf(ViewType type) {
  if (type == ViewType::Axial) return oxaImageViewer::kAxial;
  return type == ViewType::Sagittal ? oxaImageViewer::kSagittal : oxaImageViewer::kCoronal;
}

struct CoronalNormal {
  Vec3d direction;
  bool flipped;
};

/// Across the other two planes. Needs all three slice views.
CoronalNormal coronalNormalOf(const ViewGroup& views) {
  // The cross product is perpendicular to both normals, so the coronal plane stands at right
  // angles to the axial and the sagittal plane, however they are tilted.
  Vec3d normal = cross(views.getAxialView()->getImageViewer()->GetPlaneNormal(),
                       views.getSagittalView()->getImageViewer()->GetPlaneNormal());
  const bool flipped = views.orientCoronalNormal(normal);
  return {normal.normalized(), flipped};
}

/// What the view shows of its slice, but no more than 60 by 30 mm around the crossing.
Box3d planePolygonBox(ViewType type, const ViewportCorners& visible,
                      const SliceCrossing& crossing) {
  // Both sides have to be longer: a picture of 80 by 40 mm is cut down to the arms around the
  // crossing, one of 80 by 20 mm is taken as it is shown.
  const bool showsMore = distanceBetween(visible.lowerLeft, visible.lowerRight) > 60 &&
                         distanceBetween(visible.lowerLeft, visible.upperLeft) > 30;
  Box3d box;
  // The corners of the panorama do not lie in the volume's coordinates.
  if (showsMore || type == ViewType::Panorama) {
    // The normals of the other two planes serve as directions within this one. The arms reach 30
    // mm to either side along u and 15 mm along v.
    const Vec3d u = type == ViewType::Sagittal ? crossing.coronalNormal : crossing.sagittalNormal;
    const Vec3d v = type == ViewType::Axial ? crossing.coronalNormal : crossing.axialNormal;
    for (const Vec3d& arm : {30 * u, -30 * u, 15 * v, -15 * v}) box.include(crossing.point + arm);
  } else {
    box = {visible.lowerLeft, visible.upperRight};
    // Both diagonals are needed: in a tilted plane one of them may have no extent along an axis
    // that the other spans.
    box.include(Box3d(visible.lowerRight, visible.upperLeft));
  }
  for (int axis = 0; axis < 3; ++axis) {
    // A plane square to an axis gives a box without thickness, which is widened to 20 mm there: a
    // slice at z = 5 gets z from -5 to 15.
    if (box.extent()[axis] > 1e-3) continue;
    box.min[axis] -= 10;
    box.max[axis] += 10;
  }
  return box;
}

/// What a slice view's picture shows of the planes: its own slice and camera, and the lines that
/// the other slices draw in it.
struct PlanesInView {
  CTarveluneView* view;
  int slice;
  Point3d centre;
  Vec3d normal;
  // Position, focal point and view-up, three numbers each, then the parallel scale at index 9.
  std::array<double, 10> camera;
  std::vector<std::vector<Point3d>> lines;

  // Compares doubles exactly. Planes that did not move yield the same numbers again, and a tiny
  // difference costs no more than an extra render.
  bool operator==(const PlanesInView&) const = default;
};

// Copies all values, so that a snapshot taken before a move still holds the old state afterwards.
// Entries follow the order of sliceViews(), and the callers compare them by index.
std::vector<PlanesInView> planesInViews(const ViewGroup& group) {
  std::vector<PlanesInView> looks;
  for (CTarveluneView* view : group.sliceViews()) {
    const oxaImageViewer& viewer = *view->getImageViewer();
    vtkCamera& camera = *view->getRenderer()->GetActiveCamera();
    PlanesInView& look = looks.emplace_back(view, viewer.getCurrentSlice(), viewer.GetPlaneCenter(),
                                            viewer.GetPlaneNormal());
    std::copy_n(camera.GetPosition(), 3, look.camera.begin());
    std::copy_n(camera.GetFocalPoint(), 3, look.camera.begin() + 3);
    std::copy_n(camera.GetViewUp(), 3, look.camera.begin() + 6);
    look.camera[9] = camera.GetParallelScale();
    for (const oxaWidgetSliceLine* line : view->attachments().all<oxaWidgetSliceLine>()) {
      look.lines.push_back(line->drawing());
    }
  }
  return looks;
}

}  // namespace

void CTarveluneView::connectImageViewer() {
  m_viewer->SetRenderWindow(getRenderWindow());
  m_viewer->SetRenderer(m_renderer);
  m_viewer->SetupInteractor(getInteractor());
  m_viewer->GetReslice()->SetBackgroundLevel(kAir);
  // The host is not asked yet: it may still be under construction.
  m_viewer->SetSliceOrientation(orientationOf(m_type));
  m_viewer->setHost(this);
}

void CTarveluneView::showSlicesOf(vtkImageData* volume) {
  if (isVolumeView()) return;
  // A waiting wheel step counts in the slices of the former volume.
  m_scrolledTo.reset();
  m_viewer->SetInputData(volume);
  m_viewer->SetSliceOrientation(orientationOf(m_type));
  if (m_type == ViewType::Axial) m_viewer->setViewSide(-1, true);
  // With a maximum of 200 the viewer is set to 101 and then to 100, so the second call changes the
  // number even if 100 was shown before.
  const int middle = m_viewer->GetSliceMax() / 2;
  // The number may be the one of the former volume, at another place.
  m_viewer->SetSlice(middle + 1);
  m_viewer->SetSlice(middle, options().autoToggleViews);
}

Box3d CTarveluneView::sceneBounds() const {
  return m_group ? m_group->host().sceneBounds() : Box3d();
}

bool CTarveluneView::isInterpolationOff() const { return options().interpolationOff; }

bool CTarveluneView::wheelScrollsSlices() const { return options().wheelScrolls; }

bool CTarveluneView::isZoomInverted() const { return options().invertZoom; }

// Steps add to the slice that is still waiting, not to the one shown: with 40 shown and 43
// waiting, a step of 1 aims at 44. The sum is clamped to the range of the viewer. If renders are
// not collected the slice moves at once, otherwise it waits in m_scrolledTo.
void CTarveluneView::scrollSlices(int step) {
  emit m_group->slicesScrolled(this);
  // The steps over another view came first.
  m_group->moveScrolledSlices(this);
  const int shown = m_viewer->getCurrentSlice();
  const int slice = std::clamp(m_scrolledTo.value_or(shown) + step, 0, m_viewer->GetSliceMax());
  if (!m_group->collectsRenders()) {
    setSliceNumber(slice);
  } else if (m_scrolledTo || slice != shown) {
    // Moving the plane, its widgets and the lines in the other views costs more than the render
    // that shows it: the steps that the event loop takes together, as a quick turn leaves them
    // behind a render, move it once, for the picture of the last.
    m_scrolledTo = slice;
    m_group->sliceScrolled(*this);
  } else {
    // Nothing waits and the slice stays, as for a step past either end. The number is announced
    // all the same, as setSliceNumber() does for an unchanged slice.
    emit m_group->sliceNumberSet(m_type, slice);
  }
}

void CTarveluneView::moveToScrolledSlice() {
  // The member is emptied first, so a second call does nothing. The range may have changed since
  // the step was taken, hence the second clamp.
  if (const std::optional<int> slice = std::exchange(m_scrolledTo, std::nullopt))
    setSliceNumber(std::clamp(*slice, 0, m_viewer->GetSliceMax()));
}

void CTarveluneView::cameraZoomed() { emit m_group->cameraMoved(this, false); }

void CTarveluneView::zoomRenderRequested() { m_group->requestRender(*this); }

void CTarveluneView::followSlice() {
  for (ViewAttachment* attachment : m_attachments.all()) attachment->followSlice();
}

// False if the slice was shown already and `force` is not set; the number is announced even then.
// Snapshot and cursor offset have to be taken before SetSlice() moves the plane, and the second
// snapshot after the coronal plane, the attachments and the labels have followed.
bool CTarveluneView::setSliceNumber(int slice, bool force) {
  // A slice set comes after the wheel's steps that are still to be taken, and goes past them.
  m_scrolledTo.reset();
  emit m_group->sliceNumberSet(m_type, slice);
  if (slice == m_viewer->getCurrentSlice() && !force) return false;
  const std::vector<PlanesInView> before = planesInViews(*m_group);

  // The coronal plane is to keep its distance from the curve, and its side of it.
  std::optional<Vec3d> offset;
  if (options().sliceViewMode == SliceViewMode::AlongCurve) offset = getCursorOffset();
  Vec3d direction;
  if (offset) {
    // getCursorOffset() yields a value only where there is a crossing, so the dereference holds.
    direction = getSliceCrossing()->coronalNormal;
    // The crossing's normal may point the other way than the one placeCoronalPlane() works with.
    // Turned to agree with it, the signed distance keeps its side of the curve.
    if (dot(direction, coronalNormalOf(*m_group).direction) < 0) direction = -direction;
  }

  m_viewer->SetSlice(slice, options().autoToggleViews);
  emit m_group->sliceMoved(this);
  if (offset) alignCoronalToSagittalCursor(*offset, direction);
  followSlice();
  m_group->updateSliceViewLabels(false);
  // Only the views that show the move are drawn again: this one, and those in which the slice
  // line of this plane or of a coronal plane that came along has moved.
  const std::vector<PlanesInView> after = planesInViews(*m_group);
  for (size_t i = 0; i < after.size(); ++i) {
    if (i >= before.size() || after[i] != before[i]) m_group->requestRender(*after[i].view);
  }
  return true;
}

void CTarveluneView::refitWidgetsToCamera() {
  const std::vector<PlanesInView> before = planesInViews(*m_group);
  m_group->refreshSliceViewWidgets(false);
  const std::vector<PlanesInView> after = planesInViews(*m_group);
  for (size_t i = 0; i < after.size(); ++i) {
    // This view is drawn without comparison: a camera move made before the call is in both
    // snapshots and would not show as a difference.
    if (after[i].view == this || i >= before.size() || after[i] != before[i])
      m_group->requestRender(*after[i].view);
  }
}

// Leads from the crossing of the planes to the panorama point of this view; empty if either is
// missing.
std::optional<Vec3d> CTarveluneView::getCursorOffset() const {
  const auto cursor = m_viewer->getPanoramaPoint();
  const auto crossing = cursor ? getSliceCrossing() : std::nullopt;
  if (!crossing) return std::nullopt;
  return *cursor - crossing->point;
}

// Only the part of the offset along `direction` counts. An offset of (3, 4, 0) with direction (0,
// 1, 0) is a distance of 4, so the plane goes through the new cursor point less 4 times the new
// normal. Moves of the axial view or a panorama leave the coronal plane alone.
void CTarveluneView::alignCoronalToSagittalCursor(const Vec3d& offset, const Vec3d& direction) {
  if (m_type != ViewType::Coronal && m_type != ViewType::Sagittal) return;
  if (m_group->sliceViews().size() < 3) return;
  const auto cursor = m_group->getSagittalView()->m_viewer->getPanoramaPoint();
  if (!cursor) return;
  placeCoronalPlane(*cursor - dot(offset, direction) * coronalNormalOf(*m_group).direction);
}

// The normal is computed afresh from the axial and sagittal planes, so both must have moved
// already. A panorama follows the curve and has no flat plane to place.
void CTarveluneView::placeCoronalPlane(const Point3d& point) {
  CTarveluneView& coronal = *m_group->getCoronalView();
  if (coronal.isPanorama()) return;
  const auto [normal, flipped] = coronalNormalOf(*m_group);
  coronal.setSlicePlane(point, normal, flipped);
  coronal.m_viewer->GetSlice();
  coronal.followSlice();
}

void CTarveluneView::setSlicePlane(const Point3d& origin, const Vec3d& normal, bool flipped) {
  m_viewer->setPlaneNormal(normal, flipped);
  // Without a volume the plane is placed within the bounds of the scene instead.
  m_viewer->placePlane(origin, m_viewer->GetInput() ? std::nullopt : std::optional(sceneBounds()));
  if (auto* polygon = m_planeWidget ? m_planeWidget->GetPlaneRepresentation() : nullptr) {
    polygon->SetNormal(normal);
    polygon->SetOrigin(origin);
  }
}

// Orthogonal mode, and object mode without a curve, move each view by slice number; curve mode
// with a curve moves along it. Curve mode without a curve, object mode with one, or fewer than
// three slice views give false and move nothing.
bool CTarveluneView::moveSliceToPoint(const Point3d& point, bool centre, bool render) {
  if (m_group->sliceViews().size() < 3) return false;
  const SliceViewMode mode = options().sliceViewMode;
  const bool hasCurve = m_group->getSagittalView()->m_viewer->getPanoramaSpline();
  if (mode == SliceViewMode::Orthogonal || (mode == SliceViewMode::AlongObject && !hasCurve)) {
    moveOrthogonalSlicesTo(point, centre);
    return true;
  }
  if (mode != SliceViewMode::AlongCurve || !hasCurve) return false;
  moveCurveSlicesTo(point, centre);
  // The curve moves mostly set the viewers directly, past the render requests of setSliceNumber(),
  // so the widgets are refreshed here. The orthogonal branch needs no such step.
  m_group->refreshSliceViewWidgets(render && !m_frozen);
  return true;
}

void CTarveluneView::moveOrthogonalSlicesTo(const Point3d& point, bool centre) {
  for (CTarveluneView* view : m_group->sliceViews()) {
    oxaImageViewer& viewer = *view->m_viewer;
    if (view == this || view->m_frozen || !viewer.GetInput()) continue;
    // Planes are numbered across the scene, which may have grown since.
    viewer.UpdateSliceRange();
    viewer.GetSlice();
    view->setSliceNumber(viewer.getSliceIndexFromPoint(point));
    if (centre) view->centerOnPoint(point);
  }
}

void CTarveluneView::moveCurveSlicesTo(const Point3d& point, bool centre) {
  CTarveluneView& axial = *m_group->getAxialView();
  CTarveluneView& coronal = *m_group->getCoronalView();
  CTarveluneView& sagittal = *m_group->getSagittalView();
  const auto moved = [&](CTarveluneView& view) {
    view.followSlice();
    if (centre && &view != this) view.centerOnPoint(point);
  };

  // The axial plane stays if the point came from it, if it is frozen, or while the tooth buttons
  // are enabled.
  if (this != &axial && !axial.m_frozen && !m_group->host().viewedCase().toothNotationEnabled) {
    axial.m_viewer->movePlaneThroughPoint(point);
    axial.m_viewer->GetSlice();
    moved(axial);
  }
  if (this != &sagittal) {
    sagittal.m_viewer->SetSlice(sagittal.m_viewer->getSliceIndexFromPoint(point),
                                options().autoToggleViews);
    moved(sagittal);
  }
  // placeCoronalPlane() passes over a panorama, so its slice is set here by number.
  if (isPanorama()) setSliceNumber(m_viewer->getSliceIndexFromPoint(point));
  placeCoronalPlane(point);
  moved(coronal);
}

void CTarveluneView::setPanoramaMode(bool on) {
  if (m_type != ViewType::Coronal && !isPanorama()) return;
  if (on) {
    // setGridEnabled() allows no grid in a panorama, so one left from the coronal view goes first.
    setGridEnabled(false);
    if (isMeasureLineEnabled()) setMeasureLineEnabled(false);
  }
  m_type = on ? ViewType::Panorama : ViewType::Coronal;
  const auto curve = on ? m_group->host().biteSplineCurve() : nullptr;
  m_viewer->showPanorama(curve.get());
  // Forced, because the number may equal the current one although the surface behind it is new.
  if (curve) setSliceNumber(oxaImageReslice::kSliceOnCurve, true);
  if (on) m_viewer->setPlaneNormal({0, 1, 0});
  if (on && !options().showSTLInPanoramaView) emit m_group->panoramaHidesMeshes();
}

void CTarveluneView::setFrozen(bool frozen) {
  // The type is tested first, so the flag of other views stays untouched. The exchange stores the
  // new state and leaves early if nothing changed.
  if (m_type != ViewType::Axial || std::exchange(m_frozen, frozen) == frozen) return;
  const auto crossing = getSliceCrossing();
  // While frozen the view was left out of moves to a point, so its release reports where the
  // planes cross now.
  if (!frozen && crossing) emit m_group->axialViewReleased(crossing->point);
  m_group->updateSliceViewLabels(false);
}

double CTarveluneView::getSliceOpacity() const {
  return m_viewer->GetImagePlaneWidget()->GetTexturePlaneProperty()->GetOpacity();
}

void CTarveluneView::setSliceOpacity(double opacity) {
  m_viewer->GetImagePlaneWidget()->GetTexturePlaneProperty()->SetOpacity(opacity);
}

void CTarveluneView::setPlaneWidget(oxaImplicitPlaneWidget2* widget) { m_planeWidget = widget; }

oxaImplicitPlaneWidget2* CTarveluneView::getPlaneWidget() const { return m_planeWidget; }

// False, with the widget unchanged, if there is no plane widget, no crossing or no visible
// corners.
bool CTarveluneView::fitPlaneWidgetToCursor() {
  auto* polygon = m_planeWidget ? m_planeWidget->GetPlaneRepresentation() : nullptr;
  if (!polygon) return false;
  const auto crossing = getSliceCrossing();
  const auto visible = getViewportWorldCorners(*m_viewer);
  if (!crossing || !visible) return false;
  // Placing comes first: it may reset the plane to suit the box, and the origin and normal set
  // afterwards then hold.
  polygon->PlaceWidget(boundsFromBox(planePolygonBox(m_type, *visible, *crossing)).data());
  polygon->SetOrigin(crossing->point);
  // In a panorama the viewer's normal is the fixed (0, 1, 0) of setPanoramaMode(), so the crossing
  // supplies the real one.
  polygon->SetNormal(isPanorama() ? crossing->coronalNormal : m_viewer->GetPlaneNormal());
  return true;
}

void CTarveluneView::setSliceLinesEnabled(bool on) {
  const ViewOptions now = options();
  const bool shown = on && !now.daemon;
  for (ViewAttachment* attachment : m_attachments.all()) {
    attachment->showSliceLine(shown, shown && now.showOrientation);
  }
}

void CTarveluneView::updateSliceLines() {
  for (ViewAttachment* attachment : m_attachments.all()) attachment->followPlanes();
}
