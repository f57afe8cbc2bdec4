// How `SliceViews` lays the planes along the volume, the arch or an object.

#include "kernel/base/projections.h"
#include "planning/case/case_bounds.h"
#include "planning/case/case_session.h"
#include "planning/refresh_queue.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/window_interfaces.h"
#include "slicing/cross_section_path.h"
#include "views/view.h"
#include "volume/volume_data.h"
#include "widgets/image/image_viewer.h"

namespace {

constexpr Vec3d kUp{0, 0, 1};

// Gives direction or its opposite, whichever does not point against side; a perpendicular one
// keeps its sign. With side (0, 0, 1), the direction (0, 0, -1) comes back as (0, 0, 1).
Vec3d towards(const Vec3d& side, const Vec3d& direction) {
  return dot(side, direction) < 0 ? -direction : direction;
}

Vec3d normalOf(const CTarveluneView& view) { return view.getImageViewer()->GetPlaneNormal(); }

/// The panorama is no plane, and stays.
void placePlane(CTarveluneView& view, const Point3d& point, const Vec3d& normal,
                bool flipped = false) {
  // A cross product of parallel vectors has no direction to normalise, so the view then keeps its
  // plane. The limit on the squared length stands for a length of 1e-9.
  if (view.isPanorama() || normal.squaredLength() < 1e-18) return;
  view.setSlicePlane(point, normal.normalized(), flipped);
  view.getImageViewer()->GetSlice();
}

// Passes a point but no normal, for views that should shift without being tilted.
void movePlane(CTarveluneView& view, const Point3d& point) {
  if (view.isPanorama()) return;
  view.getImageViewer()->movePlaneThroughPoint(point);
  view.getImageViewer()->GetSlice();
}

/// Where a point lies along the arch.
struct ArchPlace {
  ArchPlace(vtkParametricSpline& spline, const Point3d& point) {
    const VtkSplineCurve curve(spline);
    const CrossSectionPath path(curve);
    position = path.closestPosition(point);
    tangent = path.directionAt(position);
    // The middle of the curve is taken as the front, and the turn between the two halves gives the
    // sense seen from above. Ends at (-1, 0) and (1, 0) with the front at (0, 1) give a z of 1 *
    // -1 - 1 * 1 = -2, which is clockwise.
    const Point3d front = curve.pointAt(0.5);
    clockwise = cross(front - curve.pointAt(0), curve.pointAt(1) - front).z() < 0;
  }

  /// The view names cheek and tongue by whether its normal runs against the curve that it follows
  /// or, without one, against an arch from the patient's right to the left.
  void placeCrossSection(CTarveluneView& sagittal, const Point3d& point,
                         const Vec3d& normal) const {
    // A normal along the tangent is flipped only on a clockwise arch while no curve is attached;
    // with a curve attached, only a normal against the tangent is flipped.
    const bool reversed = clockwise && !sagittal.getImageViewer()->getPanoramaSpline();
    placePlane(sagittal, point, normal, (dot(normal, tangent) < 0) != reversed);
  }

  double position;
  Vec3d tangent;
  bool clockwise;
};

/// The box's axis that is nearest to the vertical, pointing up.
Vec3d steepestAxis(const C3DFrame& box) {
  // The box's z comes first because the first of equal values wins, so a tie goes to it.
  const std::array axes{box.z, box.x, box.y};
  return towards(kUp, std::ranges::max(axes, {}, [](const Vec3d& v) { return std::abs(v.z()); }));
}

// Normal of the plane through the two ends and the front, points[1]. Swapping the ends only
// negates the cross product, which towards undoes.
Vec3d archNormal(const std::array<Point3d, 3>& points) {
  return towards(kUp, cross(points[1] - points[2], points[1] - points[0]).normalized());
}

}  // namespace

// Answers whether the planes were aligned; false also stands for an unchanged mode or for no
// views.
bool SliceViews::setSliceViewMode(int mode, bool force) {
  int& stored = m_doc.session().options().m_nSliceViewMode;
  // An open panorama needs the arch, so it overrides the mode asked for.
  if (getPanoramaView()) mode = kAlongSpline;
  if (mode == stored && !force) return false;

  // Stored before the check for views, so the choice holds even while there are none.
  stored = mode;
  m_doc.ui().request(Refresh::TopToolbar);
  if (!hasViews()) return false;
  const bool aligned = applySliceViewMode();
  planesMoved();
  return aligned;
}

bool SliceViews::applySliceViewMode() {
  const int mode = m_doc.session().options().m_nSliceViewMode;
  // The sagittal view may stay on the curve only while slices follow an arch that still exists.
  if (mode != kAlongSpline || !arch().occlusionSpline()) detachCrossSection();

  if (mode == kAlongVolumeAxes) recentreSlicePlanesOnVolume();
  if (mode == kAlongObject) return alignSlicesToActiveObject(ViewType::Unassigned, true);
  if (mode != kAlongSpline) return true;

  if (const auto handles = arch().splineHandles()) {
    CTarveluneView& axial = *getAxialView();
    // Tilts the axial plane into the arch's about its own centre, keeping the side it is seen
    // from.
    placePlane(axial, axial.getImageViewer()->GetPlaneCenter(),
               towards(normalOf(axial), archNormal(*handles)));
  }
  return alignSlicesAlongSpline(true);
}

// Left to itself the viewer would go to its middle slice.
void SliceViews::detachCrossSection() {
  oxaImageViewer& viewer = *getSagittalView()->getImageViewer();
  if (!viewer.getPanoramaSpline()) return;
  const Point3d place = viewer.GetPlaneCenter();
  viewer.attachPanoramaCurve(nullptr);
  movePlane(*getSagittalView(), place);
}

void SliceViews::recentreSlicePlanesOnVolume() {
  if (!hasViews()) return;
  const oxaDocument& model = m_doc.session().model();
  const oxaVolumeData* volume = getVolumeData(model);
  // Without image data the bounds of the whole case stand in, and if those are empty the planes
  // meet at the origin.
  const Box3d box = volume && volume->getImageData()
                        ? toBox(volume->GetBBox())
                        : getCaseBoundingBox(model, Scope::AllVersions);
  placeUpright(box.isEmpty() ? Point3d() : box.centre());
}

void SliceViews::standSlicesUpright() {
  const auto crossing = m_group->getSliceCrossing();
  if (!hasViews() || !crossing) return;
  // Only the directions are reset; the planes go on crossing where they did.
  placeUpright(crossing->point);
  planesMoved();
}

void SliceViews::placeUpright(const Point3d& point) {
  placePlane(*getAxialView(), point, kUp);
  placePlane(*getCoronalView(), point, {0, -1, 0});
  placePlane(*getSagittalView(), point, {1, 0, 0});
}

void SliceViews::setPanoramaMode(bool on) {
  // Switching on needs an arch, switching off does not, so the panorama can be left after the arch
  // is gone.
  if (!hasViews() || (on && !arch().occlusionSpline())) return;
  CTarveluneView& coronal = *getCoronalView();
  // Must come before the realignment below: movePlane passes over a panorama, so the coronal view
  // has to be a plane again by then.
  coronal.setPanoramaMode(on);
  if (on) {
    // Forced, because the mode may be kAlongSpline already and the call would then return without
    // aligning.
    setSliceViewMode(kAlongSpline, true);
  } else {
    alignSlicesAlongSpline(true);
    coronal.setGridEnabled(m_doc.session().options().m_bShowGrid);
    showMeshesAfterPanorama();
  }
  coronal.resetCamera(false);
  onPanorama(on);

  if (const auto crossing = m_group->getSliceCrossing()) coronal.centerOnPoint(crossing->point);
  // Comes after the centring on the crossing, so an active implant has the last word on where the
  // panorama looks.
  centrePanoramaOnActiveImplant();
  syncMeasureLineToViews();
  planesMoved();
}

bool SliceViews::showSlice(CTarveluneView& view, int slice) {
  const oxaImageViewer& viewer = *view.getImageViewer();
  slice = std::clamp(slice, viewer.GetSliceMin(), viewer.GetSliceMax());
  // A request beyond the end is no move: with slices 0 to 99 and 99 shown, asking for 120 clamps
  // to 99 and answers false.
  return slice != viewer.getCurrentSlice() && view.setSliceNumber(slice);
}

bool SliceViews::moveSlicesThroughPoint(const Point3d& point, ViewType type, bool centre) {
  // From kAlongObject on the point is not used; the planes follow the active object's pose
  // instead.
  if (m_doc.session().options().m_nSliceViewMode >= kAlongObject) {
    return alignSlicesToActiveObject(type, centre);
  }
  if (!hasViews() || type > ViewType::Sagittal) return false;
  const bool moved = getViewByType(type)->moveSliceToPoint(point, centre, false);
  if (moved) planesMoved();
  return moved;
}

void SliceViews::moveSlicesToWidget(const Point3d& centreOfObject, ViewType dragged, bool isScan,
                                    ViewType type, bool centre) {
  const auto move = [&](ViewType picked) {
    moveSlicesThroughPoint(centreOfObject, picked, centre);
  };
  const bool panorama = getPanoramaView();
  if (dragged == ViewType::Volume) {
    // With the panorama open, a drag in the volume view moves the coronal slice unless a scan is
    // dragged, and leaves the sagittal one alone.
    if (!panorama || !isScan) move(ViewType::Coronal);
    if (!panorama) move(ViewType::Sagittal);
    return;
  }
  // The view that is dragged in keeps its slice, so the plane does not shift under the mouse.
  if (type != dragged) {
    move(type);
    if (panorama && !isScan && type != ViewType::Panorama && type != ViewType::Coronal) {
      move(ViewType::Coronal);
    }
  }
  if (type != ViewType::Unassigned && getVolumeView())
    getVolumeView()->setFocalPoint(centreOfObject);
}

void SliceViews::centerViewsOnPoint(const Point3d& point, bool centre) {
  if (!hasViews()) return;
  // Both moves leave the cameras alone; they are centred together below, once the planes are in
  // place.
  moveSlicesThroughPoint(point, ViewType::Coronal, false);
  moveSlicesThroughPoint(point, ViewType::Sagittal, false);
  if (centre) centreCamerasOn(point, ViewType::Unassigned, !keepsAxialPlane());
  planesMoved();
}

bool SliceViews::keepsAxialPlane() const {
  const oxaGuiCommand step = m_doc.stepBar().getActiveCommand();
  // Teeth are being chosen only within an active step other than Occlusion; the axial view must
  // then go on showing the arch.
  const bool choosingTeeth = arch().isNotationEnabled() && step != oxaGuiCommand::NoGuiCommand &&
                             step != oxaGuiCommand::Occlusion;
  return getAxialView()->isFrozen() || choosingTeeth;
}

void SliceViews::centreCamerasOn(const Point3d& point, ViewType except, bool axialToo) {
  for (CTarveluneView* view : m_group->sliceViews()) {
    const ViewType type = view->getViewType();
    if (type != except && (axialToo || type != ViewType::Axial)) view->centerOnPoint(point);
  }
}

// Builds three perpendicular normals from the object's axis and a tangent: the axis for the axial
// plane, across for the coronal and along for the sagittal. An upright box without a main axis has
// the tangent (1, 0, 0) and the axis (0, 0, 1), which give across (0, -1, 0) and along (-1, 0, 0).
// Answers false and moves nothing without a pose, without views or in another mode.
bool SliceViews::alignSlicesToActiveObject(ViewType type, bool centre) {
  const auto pose = selection().activeObjectPose();
  if (!pose || !hasViews() || m_doc.session().options().m_nSliceViewMode != kAlongObject) {
    return false;
  }
  CTarveluneView &axial = *getAxialView(), &coronal = *getCoronalView();
  CTarveluneView& sagittal = *getSagittalView();
  const Point3d& point = pose->box.origin;

  std::optional<ArchPlace> place;
  vtkParametricSpline* spline = arch().occlusionSpline();
  if (pose->hasMainAxis && spline) place.emplace(*spline, point);
  const Vec3d axis = pose->hasMainAxis ? pose->box.z : steepestAxis(pose->box);
  const Vec3d tangent = place               ? place->tangent
                        : pose->hasMainAxis ? Vec3d(0, 1, 0)
                                            : Vec3d(1, 0, 0);

  Vec3d across = cross(tangent, axis);
  // An object that lies along the tangent leaves the choice free.
  if (across.squaredLength() < 1e-12) across = orthogonalVector(axis);
  Vec3d along = cross(across, axis);
  if (place) {
    // With an arch, the jaw and the half of the arch fix the sides, so they do not depend on how
    // the views stood before.
    if (m_doc.session().isUpperJaw()) across = -across;
    if (!CrossSectionPath::isOnSecondHalf(place->position)) along = -along;
    place->placeCrossSection(sagittal, point, along);
  } else {
    // Without an arch each plane keeps the side it is seen from, so the picture does not flip.
    across = towards(normalOf(coronal), across);
    placePlane(sagittal, point, towards(normalOf(sagittal), along));
  }
  placePlane(coronal, point, across);

  // A frozen axial view never follows. While positions are chosen it is moved to the object but
  // not tilted, as keepsAxialPlane still holds back placePlane.
  const bool axialFollows =
      !keepsAxialPlane() || (!axial.isFrozen() && arch().isChoosingPositions());
  if (!keepsAxialPlane()) placePlane(axial, point, towards(normalOf(axial), axis));
  if (axialFollows) movePlane(axial, point);
  if (centre) centreCamerasOn(point, type, axialFollows);
  planesMoved();
  return true;
}

bool SliceViews::alignSlicesAlongSpline(bool centre) {
  if (m_doc.session().options().m_nSliceViewMode != kAlongSpline) return false;
  // An active implant comes first; otherwise the planes go to the middle handle, the front of the
  // arch.
  if (const auto implant = selection().activeImplantCentre()) {
    return alignSlicesAlongSplineAt(*implant, centre);
  }
  const auto handles = arch().splineHandles();
  if (!handles || !alignSlicesAlongSplineAt((*handles)[1], centre)) return false;
  // No implant is looked at: the axial view keeps the whole arch, not its front alone.
  if (centre && hasViews() && !getAxialView()->isFrozen()) centreAxialOnArch();
  return true;
}

bool SliceViews::alignSlicesAlongSplineAt(Point3d point, bool centre) {
  vtkParametricSpline* spline = arch().occlusionSpline();
  if (!spline || !hasViews()) return true;
  getSagittalView()->getImageViewer()->attachPanoramaCurve(
      spline, m_doc.session().options().m_bAutoToggleViews);

  // The tooth buttons lie in the spline's plane and need the whole arch in view.
  const auto teeth = arch().isNotationEnabled() ? arch().splineHandles() : std::nullopt;
  // The front of the arch replaces the point given, even an implant's centre.
  if (teeth) point = (*teeth)[1];
  const bool axialFollows = !getAxialView()->isFrozen();
  if (axialFollows) movePlane(*getAxialView(), point);
  getCoronalView()->moveSliceToPoint(point, false, false);
  getSagittalView()->moveSliceToPoint(point, false, false);
  if (teeth) {
    // Puts the coronal plane halfway between the front and the middle of the ends: a front at (0,
    // 40) and ends at (-30, 0) and (30, 0) give (0, 20).
    const Point3d back = interpolatePoint(0.5, (*teeth)[0], (*teeth)[2]);
    movePlane(*getCoronalView(), interpolatePoint(0.5, point, back));
  }
  // With the tooth buttons shown, the axial camera is left out here and centred on the whole arch
  // below.
  if (centre) centreCamerasOn(point, ViewType::Unassigned, axialFollows && !teeth);
  if (centre && teeth) centreAxialOnArch();
  planesMoved();
  return true;
}

bool SliceViews::alignSliceViewsToBiteSpline(const Point3d& point) {
  constexpr double kFieldRadius = 10;
  vtkParametricSpline* spline = arch().occlusionSpline();
  if (!spline || !hasViews()) return false;

  const VtkSplineCurve curve(*spline);
  const Vec3d normal = archNormal({curve.pointAt(0), curve.pointAt(0.5), curve.pointAt(1)});
  const ArchPlace place(*spline, point);
  // The second cross product, below, gives the part of the tangent that lies in the arch's plane,
  // so the three planes stay perpendicular even where the curve leaves that plane.
  const Vec3d across = cross(normal, place.tangent);
  // So that paging goes on from here.
  placeSagittalOnBiteSpline(point);
  placePlane(*getCoronalView(), point, across);
  placePlane(*getAxialView(), point, normal);
  place.placeCrossSection(*getSagittalView(), point, cross(across, normal));
  // placePlane passes over a panorama, so it is paged to the slice through the point instead.
  if (CTarveluneView* panorama = getPanoramaView()) {
    showSlice(*panorama, panorama->getImageViewer()->getSliceIndexFromPoint(point));
  }

  for (CTarveluneView* view : m_group->sliceViews()) {
    view->zoomToPoint(view->projectToViewPlane(point), kFieldRadius, false);
  }
  getVolumeView()->setFocalPoint(point);
  planesMoved();
  m_doc.ui().request(Refresh::Render3D);
  return true;
}

// Moves the sagittal view to the place on the curve closest to the point; false without an arch or
// views.
bool SliceViews::placeSagittalOnBiteSpline(const Point3d& point) {
  vtkParametricSpline* spline = arch().occlusionSpline();
  return spline && hasViews() &&
         getSagittalView()->getImageViewer()->setPanoramaSlicePosition(
             ArchPlace(*spline, point).position, false);
}

void SliceViews::centrePanoramaOnActiveImplant() {
  const auto implant = selection().activeImplantCentre();
  // Does nothing unless an implant is active and the panorama is open, so setPanoramaMode can call
  // it when switching off too.
  if (!implant || !getPanoramaView()) return;
  placeSagittalOnBiteSpline(*implant);
  getPanoramaView()->centerOnPoint(*implant);
  planesMoved();
}
