/*
 * Turns a press, the mouse moves after it and the release into a changed pose, without writing the
 * object's placement itself. The press decides by part and state whether to drag; each move
 * multiplies a small step onto the dragged poses of this widget and its followers; the release
 * announces the result and drops the pose. A drag of a companion's grip runs through the same
 * handlers but is passed on to the companion. Observers and the host are called in between and may
 * detach the widget, so isAlive is asked again before the view is used.
 */
#include <vtkCommand.h>
#include <vtkRenderWindowInteractor.h>

#include <QCoreApplication>
#include <limits>
#include <numbers>

#include "kernel/base/numeric.h"
#include "widgets/objects/box_widget.h"
#include "widgets/objects/mesh_display.h"
#include "widgets/objects/object_roles.h"
#include "widgets/objects/placements.h"
#include "widgets/objects/slice_space.h"
#include "widgets/slice_lines/slice_line.h"
#include "widgets/widget_view.h"

namespace {

/// The process type whose views have no slice lines.
constexpr int kProcessWithoutSliceLines = 7;

}  // namespace

// True with m_dragState still at Start means that the companion is dragging a grip; the move and
// release handlers tell the two kinds apart that way.
bool oxaBoxWidget::isDragging() const {
  return m_dragState != State::Start || (m_companion && m_companion->isInteracting());
}

bool oxaBoxWidget::movesBy(Part part) const {
  const bool fromAbove = getViewType() == ViewType::Axial && m_state.options.processType <= 1;
  // Seen from above, with a process type of 0 or 1, the body can be taken even without a contour.
  // Elsewhere it needs one, and must not be set to turn about the window centre.
  if (part == Part::Body) return fromAbove || (hasAnyContour() && !isWindowCenterRotation());
  return part == Part::Contour || (part == Part::Abutment && fromAbove);
}

bool oxaBoxWidget::OnLeftButtonDown() {
  // A dialog may have swallowed the release.
  OnLeftButtonUp();
  if (!isAlive() || isMouseTaken()) return false;
  // The decisions below use m_state, which could otherwise date from the last render.
  refresh();
  if (isOnSliceLine(*view())) return false;

  const bool chosen = m_host.getExplicitlyActiveObject() == m_object;
  const Part part = partAtMouse(chosen && m_state.movable && !isGrabbedByContourOnly(m_state.role));
  // Candidates are ranked by distance, and this value lies below any real one.
  constexpr double kHeld = -std::numeric_limits<double>::infinity();
  if (part == Part::Grip) {
    view()->addHitCandidate(*this, kHeld);
    hover(part);
    return m_companion->OnLeftButtonDown();
  }
  // A press on an object that is not the chosen one never drags it. It only enters the widget as a
  // candidate, with the distance from mouse to contour, and lets the press go on.
  if (!chosen) {
    if (part == Part::Contour && m_host.isObjectSelectable(*m_object, view())) {
      const auto onContour = pickSlice();
      view()->addHitCandidate(
          *this, onContour ? distanceBetween(*onContour, SliceSpace(*view()).mouse()) : 0);
    }
    return false;
  }
  if (!m_state.movable) return m_state.locked && explainLock(part);
  // A press on an abutment that cannot move the object is still kept from the view; one on other
  // such parts is passed on.
  if (part != Part::Ring && !movesBy(part)) return part == Part::Abutment;

  // Or another object under the same click would be activated in the middle of the drag.
  view()->addHitCandidate(*this, kHeld);
  hover(part);
  startDrag(part == Part::Ring ? State::Rotating : State::Moving);
  InvokeEvent(vtkCommand::LeftButtonPressEvent);
  if (isAlive()) view()->requestRender();
  return true;
}

bool oxaBoxWidget::explainLock(Part part) {
  // Inside the outline too: that is where a user takes an object to move it.
  if (part == Part::None) part = partAtMouse(!isGrabbedByContourOnly(m_state.role));
  if (part == Part::None) return false;
  // The press is the lock's: were it passed on, the view would pan under the object.
  m_host.explainLock(*m_object);
  return true;
}

void oxaBoxWidget::startDrag(State state) {
  m_object->touch();
  // Clears the angle, the step counts and the followers of the drag before.
  m_drag = {};
  m_interactor->GetEventPosition(m_drag.lastPosition.data());
  m_drag.startPose = GetTransform();
  m_drag.startCenter = getCenter();
  m_draggedPose = m_drag.startPose;
  m_dragState = state;
  for (const oxaPolyData* object : m_host.objectsMovingWith(*m_object)) {
    MeshDisplay* display = MeshDisplay::of(object);
    oxaBoxWidget* follower = display ? display->widgets().findBoxWidget(*view()) : nullptr;
    if (!follower || follower == this || !follower->isShown()) continue;
    // Each follower starts from its own placement; moveBox passes over one that has no dragged
    // pose. Followers are held weakly, as they may be removed during the drag.
    follower->m_draggedPose = follower->GetTransform();
    m_drag.followers.emplace_back(follower);
  }
  if (state == State::Moving)
    showHint(QCoreApplication::translate("VTK-ObjectWidget", "Move ") + objectName(false));
}

void oxaBoxWidget::stopDrag() {
  // Makes a second call harmless, and one during a companion's drag too, since that leaves the
  // state at Start.
  if (std::exchange(m_dragState, State::Start) == State::Start) return;
  for (oxaBoxWidget* follower : std::exchange(m_drag.followers, {})) {
    if (follower) follower->m_draggedPose.reset();
  }
  if (!view()) return;
  m_hint.hide(*view());
  // Undoes the switching off in OnMouseMove, unless the view is in a mode or the process has no
  // slice lines.
  if (!view()->getMode() && m_state.options.processType != kProcessWithoutSliceLines) {
    view()->setSliceLinesEnabled(true);
  }
}

bool oxaBoxWidget::OnMouseMove() {
  if (!isDragging()) {
    if (hover(hoveredPart())) view()->requestRender();
    return false;
  }
  if (m_dragState == State::Start) {
    m_companion->OnMouseMove();
    if (isAlive()) view()->requestRender();
    return true;
  }

  view()->setSliceLinesEnabled(false);
  const SliceSpace space(*view());
  // With Alt held, a mouse path of 10 mm moves the object by 1 mm. Steps run from the last
  // position and not from the press, so changing the key during a drag causes no jump.
  const double gain = m_interactor->GetAltKey() ? 0.1 : 1;
  if (m_dragState == State::Moving) {
    Translate(space, gain * (space.mouse() - space.pointAt(m_drag.lastPosition.data())));
  } else {
    Rotate(space, gain);
  }
  m_interactor->GetEventPosition(m_drag.lastPosition.data());
  InvokeEvent(vtkCommand::MouseMoveEvent);
  if (isAlive()) view()->requestRender();
  return true;
}

void oxaBoxWidget::Translate(const SliceSpace& space, const Vec3d& onSlice) {
  Vec3d step = space.toVolume(getTopCenter(), onSlice);
  if (m_state.options.moveAlongMainAxis && getViewType() != ViewType::Axial) {
    step = keptToMainAxis(step);
  }
  moveBox(translationBy(step));
  // The straight distance from the start, not the path: 3 mm one way and then 4 mm at right angles
  // shows 5 mm.
  showHint(QCoreApplication::translate("VTK-ObjectWidget", "Distance: "),
           distanceBetween(getCenter(), m_drag.startCenter));
}

// The first steps decide between along and across; after them the drag keeps its choice.
Vec3d oxaBoxWidget::keptToMainAxis(const Vec3d& step) {
  // Too short to have a direction, so it neither moves the object nor counts towards the choice.
  if (step.length() < kLengthFloor) return {};
  const Vec3d axis = getZAxis();
  const Vec3d heading = (m_drag.motion + step).normalized();
  const bool along = m_drag.axisSteps > 1 || m_drag.perpendicularSteps > 1
                         ? 3 * m_drag.perpendicularSteps < m_drag.axisSteps
                         : std::abs(dot(heading, axis)) > 1 / std::numbers::sqrt2;
  // Until one count reaches 2, a heading within 45 degrees of the axis counts as along. Two steps
  // along give 3 * 0 < 2, and the drag stays along. One of each leaves the third step to the
  // angle, but then 3 * 1 < 2 fails and the drag stays across.
  ++(along ? m_drag.axisSteps : m_drag.perpendicularSteps);
  const Vec3d axial = projectOntoAxis(step, axis);
  m_drag.motion = along ? axial : step - axial;
  return m_drag.motion;
}

void oxaBoxWidget::Rotate(const SliceSpace& space, double gain) {
  Point3d pivot = isWindowCenterRotation() ? space.windowCenter() : getRotationCenter();
  const Vec3d normal = space.normalAt(pivot);
  Vec3d axis = normal;
  if (isRotatingAboutAbutmentAxis()) {
    const LineSegment abutment = m_companion->getAbutmentAxis();
    pivot = abutment.p0;
    axis = abutment.p1 - abutment.p0;
  } else if (m_companion && getViewType() == ViewType::Axial) {
    // An implant seen from above turns about its own axis instead of the slice's normal, which
    // keeps its tilt.
    axis = getZAxis();
  }

  double degrees = gain * space.draggedAngle(m_drag.lastPosition.data(), space.toSlice(pivot));
  // The angle is measured as seen in the slice. About an axis that points against the normal, a
  // drag of 5 degrees has to become -5 for the object to follow the mouse.
  if (dot(axis, normal) < 0) degrees = -degrees;
  m_drag.degrees += degrees;
  moveBox(
      ON_Xform::Rotation(degToRad(degrees), ON_3dVector(axis.data()), ON_3dPoint(pivot.data())));
  showHint(QCoreApplication::translate("VTK-ObjectWidget", "Angle: "), m_drag.degrees);
}

void oxaBoxWidget::moveBox(const ON_Xform& step) {
  // The step multiplies from the left, so it acts in volume coordinates on the pose reached so
  // far. Followers get the same step and keep their place relative to this object.
  m_draggedPose = step * GetTransform();
  for (oxaBoxWidget* follower : m_drag.followers) {
    if (follower && follower->m_draggedPose) {
      follower->m_draggedPose = step * *follower->m_draggedPose;
    }
  }
}

bool oxaBoxWidget::OnLeftButtonUp() {
  if (!isDragging()) return false;
  if (m_dragState == State::Start) {
    m_companion->OnLeftButtonUp();
    return true;
  }
  stopDrag();
  // Compared while the dragged pose still stands; after the reset, GetTransform would give the
  // object's placement instead. A click without movement is thus not reported as an edit.
  const bool moved = GetTransform() != m_drag.startPose;
  InvokeEvent(vtkCommand::LeftButtonReleaseEvent);
  // Only after the event, whose observers read the dragged pose through GetTransform.
  m_draggedPose.reset();
  if (isAlive() && moved) m_host.objectEdited(*m_object);
  if (!isAlive()) return true;
  refresh();
  hover(hoveredPart());
  view()->requestRender();
  return true;
}
