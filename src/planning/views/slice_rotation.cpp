// How `SliceViews` turns the planes about their crossing.

#include "kernel/base/numeric.h"
#include "planning/case/case_session.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "views/view.h"
#include "widgets/image/image_viewer.h"

namespace {

constexpr double kRightAngle = 90;

/// The panorama is no plane, and stays.
void turnPlane(CTarveluneView& view, const Point3d& point, const Vec3d& normal) {
  if (view.isPanorama()) return;
  oxaImageViewer& viewer = *view.getImageViewer();
  // The viewer's flip state is handed back with the new plane, so that turning does not switch the
  // side being looked at.
  view.setSlicePlane(point, normal, viewer.isPlaneNormalFlipped());
  viewer.GetSlice();
}

/// A normal that changed its side would show the slice mirrored.
Vec3d onSideOf(const Vec3d& former, const Vec3d& direction) {
  return (dot(former, direction) < 0 ? -direction : direction).normalized();
}

}  // namespace

bool SliceViews::rotateSlicePlanes(int axis, double degrees) {
  // Axes count from 0 here, but from 1 in `rotateViews`.
  if (axis < 0 || axis > 2) return false;
  Vec3d direction;
  direction[axis] = 1;
  return rotateSlicePlanesAboutAxis(direction, degToRad(degrees));
}

bool SliceViews::rotateSlicePlanesAboutAxis(const Vec3d& axis, double radians) {
  const auto crossing = m_group->getSliceCrossing();
  if (radians == 0 || !crossing) return false;

  const auto bitePlane = arch().bitePlane();
  const RotationMatrix turn(axis, radians);
  // With a bite plane its normal leads, and the axial plane is laid parallel to it.
  const Vec3d tilted = turn * (bitePlane ? bitePlane->normal : crossing->axialNormal);
  const Vec3d axial = onSideOf(turn * crossing->axialNormal, tilted);
  // The coronal and sagittal normals are rebuilt from the new axial one by cross products, so the
  // three stay at right angles. With sagittal (1,0,0) and axial turned to (0,0.6,0.8), coronal
  // becomes (0,0.8,-0.6) and sagittal stays (1,0,0).
  const Vec3d coronal = onSideOf(crossing->coronalNormal, cross(axial, crossing->sagittalNormal));
  const Vec3d sagittal = onSideOf(crossing->sagittalNormal, cross(coronal, axial));
  turnPlane(*getAxialView(), crossing->point, axial);
  turnPlane(*getCoronalView(), crossing->point, coronal);
  turnPlane(*getSagittalView(), crossing->point, sagittal);

  if (bitePlane) {
    arch().setBitePlaneNormal(tilted);
    arch().alignBitePlaneToSliceCrossing();
  }
  planesMoved();
  return true;
}

void SliceViews::rotateViews(int axis, int step) {
  const auto crossing = m_group->getSliceCrossing();
  if (axis < 1 || axis > 3 || !crossing) return;
  double& total = m_rotationAngles[axis - 1];
  const double degrees = step / 10.0;
  // A step that would bring the axis's sum to 90 degrees either way is dropped whole: at 85, a
  // step of 49 tenths gives 89.9 and is taken, 50 is not.
  if (std::abs(total + degrees) >= kRightAngle) return;

  total += degrees;
  const Vec3d normals[] = {crossing->sagittalNormal, crossing->coronalNormal,
                           crossing->axialNormal};
  const RotationMatrix turn(normals[axis - 1], degToRad(degrees));
  // The newest turn goes on the left, so it acts after the earlier ones;
  // `restoreCrossSectionRotation` applies the product to the current normals.
  m_rotation = turn * m_rotation;
  applySlicePlaneRotation(turn);
}

void SliceViews::applySlicePlaneRotation(const Matrix3& rotation) {
  const auto crossing = m_group->getSliceCrossing();
  if (!crossing) return;
  turnPlane(*getAxialView(), crossing->point, rotation * crossing->axialNormal);
  turnPlane(*getCoronalView(), crossing->point, rotation * crossing->coronalNormal);
  turnPlane(*getSagittalView(), crossing->point, rotation * crossing->sagittalNormal);
  planesMoved();
}

bool SliceViews::turnSlicesOntoPlane(const Point3d& point, const Vec3d& normal, ViewType type) {
  if (!hasViews()) return false;
  RotationMatrix turn;
  const bool ofSlice = type >= ViewType::Axial && type <= ViewType::Sagittal;
  const CTarveluneView* own = ofSlice ? getViewByType(type) : nullptr;
  if (own && !own->isPanorama() && normal.squaredLength() > 0) {
    const Vec3d from = own->getImageViewer()->GetPlaneNormal();
    // The nearer side of the normal is the target, so the turn is at most 90 degrees; from (0,0,1)
    // onto (0,0,-1) needs none.
    turn = RotationMatrix(Vector(from), Vector(onSideOf(from, normal)));
  }
  // A frozen view keeps its slice.
  for (CTarveluneView* view : m_group->sliceViews()) {
    if (!view->isFrozen())
      turnPlane(*view, point, turn * Vec3d(view->getImageViewer()->GetPlaneNormal()));
  }
  // The cross-section along the arch is numbered by its place on it.
  if (m_doc.session().options().m_nSliceViewMode == kAlongSpline) placeSagittalOnBiteSpline(point);
  centreCamerasOn(point, ViewType::Unassigned, !keepsAxialPlane());
  planesMoved();
  return true;
}

void SliceViews::restoreCrossSectionRotation() {
  const auto crossing = m_group->getSliceCrossing();
  if (m_rotationAngles == Vec3d() || !crossing) return;
  CTarveluneView& sagittal = *getSagittalView();
  const auto offset = sagittal.getCursorOffset();
  if (!offset) return;

  const Vec3d turned = m_rotation * crossing->sagittalNormal;
  turnPlane(sagittal, crossing->point + *offset, turned);
  const Vec3d coronal =
      onSideOf(m_rotation * crossing->coronalNormal, cross(crossing->axialNormal, turned));
  // Keeps the offset point as far from the coronal plane as before: with an offset of (3,4,0) and
  // a coronal normal of (0,1,0), the plane lies 4 behind that point along its new normal.
  turnPlane(*getCoronalView(),
            crossing->point + *offset - dot(*offset, crossing->coronalNormal) * coronal, coronal);
  planesMoved();
}

void SliceViews::setRotationMode(bool on) {
  // Sums and matrix are cleared together, whether the mode goes on or off; the planes stay where
  // they are and later turns count from there.
  m_rotationAngles = {};
  m_rotation = {};
  m_doc.session().options().m_bRotationMode = on;
  planesMoved();
}
