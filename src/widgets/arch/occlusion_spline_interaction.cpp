/*
 * Turns left-button presses, moves and releases into edits of the spline's handles. A press picks
 * a part and records it in State, CurrentHandle and CurrentHandleIndex; each later move reads
 * these to choose between MovePoint, Translate and Spin, then rebuilds the curve and the disc. The
 * release resets State and CurrentHandle and gives the host the text from before and after the
 * drag. While no drag runs, moves go to hover instead. Highlighting swaps shared property objects,
 * so the property an actor holds also records whether it is lit.
 */
#include <vtkActor.h>
#include <vtkAssemblyPath.h>
#include <vtkCallbackCommand.h>
#include <vtkCamera.h>
#include <vtkCellPicker.h>
#include <vtkProperty.h>
#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkSphereSource.h>
#include <vtkTransform.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <cmath>

#include "widgets/arch/occlusion_spline_widget.h"
#include "widgets/widget_mouse.h"
#include "widgets/widget_view.h"

// The mouse on an occlusion spline. Outer handles move as mirror images about the arch's axis, the
// middle handle slides along that axis, and Alt makes every step ten times finer.

namespace {

QString hintText(const char* text) {
  return QCoreApplication::translate("VTK-SplineWidgetOcclusion", text);
}

// A zero vector comes back unchanged instead of being divided by zero, so coinciding handles yield
// a zero direction rather than NaN coordinates.
Vec3d unitOrZero(const Vec3d& v) {
  const double length = v.length();
  return length > 0 ? v / length : v;
}

// x and y are display pixels and z is a display depth. The VTK call has already divided by the
// homogeneous coordinate, so the first three values can be used directly.
Point3d displayToWorld(vtkRenderer* renderer, double x, double y, double z) {
  double world[4];
  vtkInteractorObserver::ComputeDisplayToWorld(renderer, x, y, z, world);
  return Point3d(world[0], world[1], world[2]);
}

/// Sets the property where the part has another; true when it did.
bool give(vtkProp* prop, vtkProperty* property) {
  // The cast gives null for a null prop as well as for one that is not an actor, so callers may
  // pass an empty CurrentHandle. Comparing pointers lets them render only after a real change.
  auto* actor = vtkActor::SafeDownCast(prop);
  if (!actor || actor->GetProperty() == property) return false;
  actor->SetProperty(property);
  return true;
}

}  // namespace

// Static because VTK calls it through EventCallbackCommand; clientData must therefore be the
// widget itself.
void oxaSplineWidgetOcclusion::onInteractorEvent(vtkObject*, unsigned long event, void* clientData,
                                                 void*) {
  callLeftButtonHandler(*static_cast<oxaSplineWidgetOcclusion*>(clientData), event,
                        &oxaSplineWidgetOcclusion::OnLeftButtonDown,
                        &oxaSplineWidgetOcclusion::OnLeftButtonUp,
                        &oxaSplineWidgetOcclusion::OnMouseMove);
}

// The keyboard is read at every step, so Alt can be pressed or let go in the middle of a drag.
// Steps are relative to the last mouse position, so the part does not jump when the scale changes.
bool oxaSplineWidgetOcclusion::isFineMode() const {
  return fineMode || QGuiApplication::keyboardModifiers().testFlag(Qt::AltModifier);
}

// True while the view reports another use of the mouse. Without a view nothing competes, and the
// result is false.
bool oxaSplineWidgetOcclusion::takesNoEvent() const {
  return view() && (view()->isWidgetActive() || view()->isMeasureLineIdle() ||
                    view()->measureLineHandleHit());
}

// Returns the first prop on the picked path, or null when nothing is hit or the mouse is outside
// the viewport. The picker keeps the hit position, which OnLeftButtonDown reads afterwards.
vtkProp* oxaSplineWidgetOcclusion::pick(vtkCellPicker* picker) {
  if (!picker || !CurrentRenderer || !Interactor) return nullptr;
  const int* position = Interactor->GetEventPosition();
  if (!CurrentRenderer->IsInViewport(position[0], position[1])) return nullptr;
  picker->Pick(position[0], position[1], 0.0, CurrentRenderer);
  vtkAssemblyPath* path = picker->GetPath();
  return path ? path->GetFirstNode()->GetViewProp() : nullptr;
}

bool oxaSplineWidgetOcclusion::claimsMouse() {
  // The flags come first so that the ray picks in isUnderMouse run only when the answer still
  // depends on them.
  return Enabled && EditMode && !isVolumeView() && isUnderMouse();
}

bool oxaSplineWidgetOcclusion::isUnderMouse() {
  return pick(m_diskPicker) || pick(m_handlePicker) || pick(m_linePicker) || pick(m_tensionPicker);
}

void oxaSplineWidgetOcclusion::OnLeftButtonDown() {
  moveObserver.buttonPressed();
  if (isVolumeView()) return;
  if (takesNoEvent()) {
    clearHighlight(false);
    return;
  }
  // Taken before anything moves: this is the before-state that the release passes to the host.
  SavedText = toString();
  if (!EditMode) return;
  const int* position = Interactor->GetEventPosition();
  if (!CurrentRenderer || !CurrentRenderer->IsInViewport(position[0], position[1])) {
    State = Outside;
    return;
  }

  // The order of the picks decides who wins where parts overlap: outer and middle handles, then
  // the line, the tension handle and last the disc. State starts as Moving and is changed only for
  // the disc or a miss.
  State = Moving;
  vtkCellPicker* hit = nullptr;
  if (vtkProp* prop = pick(m_handlePicker)) {
    CurrentHandleIndex = handleIndexOf(prop);
    give(prop, m_selectedHandleProperty);
    CurrentHandle = prop;
    hit = m_handlePicker;
  } else if (pick(m_linePicker)) {
    // A null CurrentHandle with State at Moving is what makes OnMouseMove translate the whole
    // spline.
    CurrentHandle = nullptr;
    give(m_lineActors[0], m_selectedLineProperty);
    hit = m_linePicker;
  } else if (vtkProp* tension = pick(m_tensionPicker)) {
    give(tension, m_selectedTensionHandleProperty);
    CurrentHandle = tension;
    // With a non-null CurrentHandle, index -1 tells MovePoint that the tension handle is being
    // dragged.
    CurrentHandleIndex = -1;
    hit = m_tensionPicker;
  } else if (vtkProp* disk = pick(m_diskPicker)) {
    State = Spinning;
    give(disk, m_selectedDiskProperty);
    CurrentHandle = disk;
    CurrentHandleIndex = -1;
    hit = m_diskPicker;
  } else {
    CurrentHandleIndex = -1;
    CurrentHandle = nullptr;
    State = Outside;
    return;
  }
  // OnMouseMove needs this point for its depth: a mouse position alone does not fix a point in
  // space.
  hit->GetPickPosition(LastPickPosition);

  // Aborting the event keeps observers of lower priority, such as the interactor style, from also
  // acting on the press.
  EventCallbackCommand->SetAbortFlag(1);
  StartInteraction();
  InvokeEvent(vtkCommand::StartInteractionEvent, nullptr);
  Interactor->Render();
}

void oxaSplineWidgetOcclusion::OnMouseMove() {
  moveObserver.mouseMoved();
  const bool interacting = State != Start && State != Outside && !isVolumeView();
  if (takesNoEvent()) {
    clearHighlight(false);
    return;
  }
  if (!interacting) {
    hover();
    return;
  }
  if (!EditMode || !CurrentRenderer || !CurrentRenderer->GetActiveCamera()) return;

  const int* position = Interactor->GetEventPosition();
  const int* last = Interactor->GetLastEventPosition();
  double focal[4];
  // Both mouse positions are unprojected at the depth of the picked point, so p2 - p1 is a world
  // step parallel to the screen at the part that was grabbed.
  ComputeWorldToDisplay(CurrentRenderer, LastPickPosition[0], LastPickPosition[1],
                        LastPickPosition[2], focal);
  const double z = focal[2];
  const Point3d p1 = displayToWorld(CurrentRenderer, last[0], last[1], z);
  const Point3d p2 = displayToWorld(CurrentRenderer, position[0], position[1], z);

  if (State == Moving) {
    CurrentHandle ? MovePoint(p1, p2) : Translate(p1, p2);
  } else if (State == Spinning) {
    Spin(position[0], position[1], p1, p2,
         Vec3d(CurrentRenderer->GetActiveCamera()->GetViewPlaneNormal()),
         Point3d(m_handles[1]->actor->GetCenter()));
  }
  // A drag can carry handles off the projection plane. They are put back before the curve is
  // rebuilt, so the spline takes the projected centres.
  if (ProjectToPlane) ProjectPointsToPlane();
  buildRepresentation();
  placeDisk();
  sizeDisk();

  EventCallbackCommand->SetAbortFlag(1);
  InvokeEvent(vtkCommand::InteractionEvent, nullptr);
  Interactor->Render();
}

// Applies one mouse step to the dragged handle. The geometry below assumes two outer handles and a
// middle one, so any other count leaves everything in place.
void oxaSplineWidgetOcclusion::MovePoint(const Point3d& p1, const Point3d& p2) {
  const int i = CurrentHandleIndex;
  if (i < -1 || i >= NumberOfHandles) {
    vtkGenericWarningMacro(<< "Spline handle index out of range.");
    return;
  }
  const Vec3d d = (isFineMode() ? 0.1 : 1.0) * (p2 - p1);
  if (NumberOfHandles != 3) return;
  const Point3d h0 = handle(0);
  const Point3d h1 = handle(1);
  const Point3d h2 = handle(2);

  if (i == -1) {
    // The tension handle slides parallel to the chord between the outer handles; motion across the
    // chord is dropped. A step that would reach or pass either limit of its distance from the
    // middle handle is ignored whole, not clamped.
    const Vec3d a = unitOrZero(h2 - h0);
    const Point3d n = centreOf(m_tensionHandle) + dot(a, d) * a;
    const double distance = distanceBetween(h1, n);
    if (TensionHandleOffset < distance && distance < TensionHandleOffset + TensionHandleTravel) {
      moveSphere(m_tensionHandle, n);
      tensionFromHandle();
      placeDisk();
      sizeDisk();
    }
    return;
  }
  // Unit direction of the symmetry axis, from the middle handle to the midpoint of the outer two.
  const Vec3d m = unitOrZero(0.5 * (h0 + h2) - h1);
  if (i == 1) {
    const Vec3d delta = dot(m, d) * m;
    moveSphere(*m_handles[1], h1 + delta);
    placeDisk();
    sizeDisk();
    // The tension handle takes the same step, because its distance from the middle handle encodes
    // the tension.
    moveSphere(m_tensionHandle, centreOf(m_tensionHandle) + delta);
    return;
  }
  // The other outer handle is this one turned half round the symmetry axis through the middle.
  const Point3d q = (i == 0 ? h0 : h2) + d;
  // With the middle at (0, 0, 0) and the axis along -y, dragging handle 0 from (25, -50, 0) by (1,
  // 2, 0) gives (26, -48, 0), and handle 2 lands on (-26, -48, 0). A z offset would change sign
  // too, as this is a half turn and not a reflection.
  vtkNew<vtkTransform> turn;
  turn->Translate(h1.data());
  turn->RotateWXYZ(180.0, m.data());
  turn->Translate((-h1).data());
  Point3d mirrored;
  turn->TransformPoint(q.data(), mirrored.data());
  moveSphere(*m_handles[i], q);
  moveSphere(*m_handles[2 - i], mirrored);
  placeDisk();
  sizeDisk();
}

// Handles and tension handle take the same step, so shape and tension stay as they were.
void oxaSplineWidgetOcclusion::Translate(const Point3d& p1, const Point3d& p2) {
  const Vec3d d = (isFineMode() ? 0.1 : 1.0) * (p2 - p1);
  for (const auto& sphere : m_handles) moveSphere(*sphere, centreOf(*sphere) + d);
  moveSphere(m_tensionHandle, centreOf(m_tensionHandle) + d);
  placeDisk();
  sizeDisk();
}

// Turns all handles about the view normal through the given centre. The amount comes from the
// pixels moved, the direction from p1 and p2.
void oxaSplineWidgetOcclusion::Spin(int x, int y, const Point3d& p1, const Point3d& p2,
                                    const Vec3d& normal, const Point3d& centre) {
  if (normal.length() == 0) return;
  const Vec3d n = normal / normal.length();
  const int* last = Interactor ? Interactor->GetLastEventPosition() : nullptr;
  const double dx = last ? x - last[0] : x;
  const double dy = last ? y - last[1] : y;
  const int* size = CurrentRenderer ? CurrentRenderer->GetSize() : nullptr;
  const double w = size ? size[0] : 1;
  const double h = size ? size[1] : 1;

  const Vec3d a = centre - p1;
  const Vec3d b = p2 - p1;
  // Positive when the mouse runs counterclockwise round the centre as seen against n, so the arch
  // follows the mouse.
  const double sign = dot(cross(b, a), n) < 0 ? -1.0 : 1.0;
  // Moving the length of the window diagonal makes a full turn. In an 800 by 600 window the
  // diagonal is 1000 pixels, so a step of 10 pixels turns 3.6 degrees, or 0.36 in fine mode.
  double angle = sign * 360.0 * std::sqrt((dx * dx + dy * dy) / (w * w + h * h));
  if (isFineMode()) angle /= 10;

  m_spinTransform->Identity();
  m_spinTransform->Translate(centre.data());
  m_spinTransform->RotateWXYZ(angle, n.data());
  m_spinTransform->Translate((-centre).data());
  const auto turn = [this](Sphere& sphere) {
    Point3d turned;
    m_spinTransform->TransformPoint(sphere.source->GetCenter(), turned.data());
    moveSphere(sphere, turned);
  };
  for (const auto& sphere : m_handles) turn(*sphere);
  // Turning the tension handle along keeps its distance from the middle handle, and with it the
  // tension.
  turn(m_tensionHandle);
  placeDisk();
  sizeDisk();
}

// Tests handles, tension handle, line and disc in turn; a stage is skipped once an earlier one has
// lit its part. Over the disc, the first three stages put their parts back to normal and the last
// lights disc and line. A set CurrentHandle means a drag owns the highlights.
void oxaSplineWidgetOcclusion::hover() {
  if (!EditMode || CurrentHandle) return;
  const auto highlighted = [](vtkActor* actor, vtkProperty* selected) {
    return actor->GetProperty() == selected;
  };
  const auto handleHighlighted = [&] {
    for (const auto& sphere : m_handles) {
      if (highlighted(sphere->actor, m_selectedHandleProperty)) return true;
    }
    return false;
  };
  bool changed = false;

  // A lit tension handle keeps its claim until the next stage finds that the mouse has left it.
  if (!highlighted(m_tensionHandle.actor, m_selectedTensionHandleProperty)) {
    if (vtkProp* found = pick(m_handlePicker)) {
      give(m_lineActors[0], m_lineProperty);
      give(found, m_selectedHandleProperty);
      changed |= showHint(hintText("Move point to modify spline shape"));
      changed = true;
    } else {
      for (const auto& sphere : m_handles) changed |= give(sphere->actor, m_handleProperty);
    }
  }
  if (!handleHighlighted()) {
    if (pick(m_tensionPicker)) {
      changed |= give(m_tensionHandle.actor, m_selectedTensionHandleProperty);
      changed |= give(m_lineActors[0], m_selectedLineProperty);
      changed |= showHint(hintText("Move point to modify spline tension"));
    } else {
      changed |= give(m_tensionHandle.actor, m_tensionHandleProperty);
      changed |= give(m_lineActors[0], m_lineProperty);
      changed |= showHint({});
    }
  }
  const bool tensionOrHandle =
      highlighted(m_tensionHandle.actor, m_selectedTensionHandleProperty) || handleHighlighted();
  if (!tensionOrHandle) {
    if (pick(m_linePicker)) {
      changed |= give(m_lineActors[0], m_selectedLineProperty);
      changed |= showHint(hintText("Move occlusion spline"));
    } else {
      changed |= give(m_lineActors[0], m_lineProperty);
    }
  }
  // A lit tension handle also lights the line, so this test covers it and the disc stays dark.
  const bool lineOrHandle =
      highlighted(m_lineActors[0], m_selectedLineProperty) || handleHighlighted();
  if (!lineOrHandle) {
    if (pick(m_diskPicker)) {
      changed |= give(m_disk.actor(), m_selectedDiskProperty);
      changed |= give(m_lineActors[0], m_selectedLineProperty);
      changed |= showHint(hintText("Rotate occlusion spline"));
    } else {
      changed |= give(m_disk.actor(), m_diskProperty);
      changed |= give(m_lineActors[0], m_lineProperty);
      changed |= showHint({});
    }
  }
  if (changed) Interactor->Render();
}

// Returns whether a redraw may be needed. LastHint holds the text on show: hiding passes it back
// to the view, and an empty LastHint makes a repeated hide do nothing.
bool oxaSplineWidgetOcclusion::showHint(const QString& text) {
  if (!view()) return false;
  const int* position = Interactor ? Interactor->GetEventPosition() : nullptr;
  const int x = position ? position[0] : 0;
  const int y = position ? position[1] : 0;
  if (text.isEmpty()) {
    if (LastHint.isEmpty()) return false;
    view()->showTooltip(6, false, LastHint, x, y);
    LastHint.clear();
    return true;
  }
  LastHint = text;
  return view()->showTooltip(6, true, text, x, y);
}

// The other views show the arch too; the end of a move has them all drawn.
void oxaSplineWidgetOcclusion::OnLeftButtonUp() {
  moveObserver.buttonReleased();
  if (isVolumeView() || takesNoEvent() || State == Outside || State == Start) return;

  State = Start;
  // handleIndexOf gives -1 for null, the tension handle and the disc, so only a spline handle is
  // reset here. Clearing CurrentHandle next lets hover work again and settle the others.
  if (handleIndexOf(CurrentHandle) >= 0) give(CurrentHandle, m_handleProperty);
  CurrentHandle = nullptr;
  give(m_lineActors[0], m_lineProperty);
  SizeHandles();

  EventCallbackCommand->SetAbortFlag(1);
  EndInteraction();
  InvokeEvent(vtkCommand::EndInteractionEvent, nullptr);
  Interactor->Render();

  finishMove(true);
  // The partner gets the final state even when the last throttled text was dropped; the undo
  // command, pushed by the host, applies the after-state once more.
  if (m_host) {
    m_host->splineChanged(*this, false);
    m_host->moveReleased(*this, SavedText, toString());
  }
}

// Runs on button release and also from the callback given to moveObserver in the constructor.
void oxaSplineWidgetOcclusion::finishMove(bool render) {
  if (m_host) m_host->finishMove(*this, render);
}

// Puts every part back to its normal property and tells whether any had been lit. The drag state
// is left alone.
bool oxaSplineWidgetOcclusion::clearHighlight(bool render) {
  bool changed = give(m_lineActors[0], m_lineProperty);
  changed |= give(m_tensionHandle.actor, m_tensionHandleProperty);
  changed |= give(m_disk.actor(), m_diskProperty);
  for (const auto& sphere : m_handles) changed |= give(sphere->actor, m_handleProperty);
  if (changed && render && view()) view()->requestRender();
  return changed;
}
