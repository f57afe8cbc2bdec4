// Picking, the cursor and the mouse handling of `oxaImagePlaneWidget`.

#include <vtkActor.h>
#include <vtkCallbackCommand.h>
#include <vtkCamera.h>
#include <vtkImageData.h>
#include <vtkImageInterpolator.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>

#include <sstream>

#include "kernel/base/log.h"
#include "slicing/image_reslice.h"
#include "widgets/image/image_plane_widget.h"
#include "widgets/image/kept_plane_actor.h"

namespace {

// The depth runs from 0 at the near plane to 1 at the far plane. The fourth component has already
// been divided out, so the first three are the point.
Point3d displayToWorld(vtkRenderer* renderer, double x, double y, double depth) {
  double world[4];
  vtkInteractorObserver::ComputeDisplayToWorld(renderer, x, y, depth, world);
  return Point3d(world);
}

}  // namespace

// Follows the line of sight through the display point to the slice plane. A miss leaves `m_picked`
// at the former hit, and the hit itself may lie beyond the rectangle's edges, so startAction() and
// UpdateCursor() ask covers() as well. The grey value is cleared first, so the text reads "Off
// Image" unless a cursor update finds a new one.
std::optional<Point3d> oxaImagePlaneWidget::pickPositionOnPlane(int x, int y,
                                                                vtkRenderer* renderer) {
  m_imageValue = kNoValue;
  if (!renderer) return std::nullopt;
  vtkCamera* camera = renderer->GetActiveCamera();
  const Point3d start = displayToWorld(renderer, x, y, 0.5);
  // In a parallel view the lines of sight share one direction; in perspective they fan out from
  // the camera. Depth 0.5 merely names some point on the line.
  const Vec3d ray = camera->GetParallelProjection() ? Vec3d(camera->GetDirectionOfProjection())
                                                    : start - Point3d(camera->GetPosition());
  const std::optional<Point3d> point = getRectangle().intersection(start, ray);
  if (point) m_picked = *point;
  return point;
}

Point3d oxaImagePlaneWidget::getPickedWorldPosition() const {
  // A panorama's rectangle lies in unrolled coordinates, length along the curve, slice offset and
  // height, so the hit is mapped back into the volume. Without such a point the hit stands as it
  // is.
  return m_reslice->getPanoramaPoint(m_picked).value_or(m_picked);
}

void oxaImagePlaneWidget::UpdateCursor(int x, int y, vtkRenderer* renderer) {
  if (!m_image) return;
  const SliceRectangle plane = getRectangle();
  std::optional<Point3d> cursor;
  if (pickPositionOnPlane(x, y, renderer) && plane.covers(m_picked)) {
    Point3d point = getPickedWorldPosition();
    // Both variants set `m_cursorPosition` and `m_imageValue`; the discrete one also moves `point`
    // to the centre of its voxel.
    if (UseContinuousCursor ? UpdateContinuousCursor(point) : UpdateDiscreteCursor(point)) {
      // The overlay draws on the rectangle, so a panorama needs the point back in unrolled
      // coordinates.
      cursor = m_reslice->getCoordinates(point).value_or(point);
    }
  }
  m_overlay.showCursor(plane, cursor);
}

bool oxaImagePlaneWidget::UpdateContinuousCursor(const Point3d& point) {
  m_cursorPosition = point;
  vtkNew<vtkImageInterpolator> interpolator;
  // Lets points up to half a voxel outside the outermost voxel centres still give a value.
  interpolator->SetTolerance(0.5);
  // Beyond that the interpolator answers with this marker, which is how the return value tells a
  // miss.
  interpolator->SetOutValue(kNoValue);
  interpolator->Initialize(m_image);
  m_imageValue = interpolator->Interpolate(point.x(), point.y(), point.z(), 0);
  return m_imageValue != kNoValue;
}

bool oxaImagePlaneWidget::UpdateDiscreteCursor(Point3d& point) {
  if (m_image->FindPoint(point.data()) < 0) return false;
  int index[3];
  for (int axis = 0; axis < 3; ++axis) {
    const double origin = m_image->GetOrigin()[axis];
    const double spacing = m_image->GetSpacing()[axis];
    const int* range = m_image->GetExtent() + 2 * axis;
    // With origin 0 and spacing 0.5, a coordinate of 3.3 gives 6.6, index 7, and the cursor goes
    // to 3.5. The clamp keeps a rounded index inside the extent for the scalar lookup.
    index[axis] =
        std::clamp<int>(std::lround((point[axis] - origin) / spacing), range[0], range[1]);
    point[axis] = origin + index[axis] * spacing;
  }
  // Here the position shown is the voxel's index, whereas the continuous cursor shows coordinates.
  m_cursorPosition = Point3d(index);
  m_imageValue = m_image->GetScalarComponentAsDouble(index[0], index[1], index[2], 0);
  return true;
}

void oxaImagePlaneWidget::SetEnabled(int enabling) {
  if (!Interactor) {
    vtkErrorMacro("The interactor must be set prior to enabling/disabling widget");
    return;
  }
  if ((enabling != 0) == (Enabled != 0)) return;

  if (enabling) {
    // Without a renderer set beforehand, the widget takes the one under the last mouse position.
    // If there is none it stays disabled.
    const int* position = Interactor->GetLastEventPosition();
    if (!CurrentRenderer)
      SetCurrentRenderer(Interactor->FindPokedRenderer(position[0], position[1]));
    if (!CurrentRenderer) return;
    // Has to be set before SetTextureVisibility(), which adds the actor only to an enabled widget.
    Enabled = 1;
    if (Interaction) AddObservers();
    m_overlay.addTo(*CurrentRenderer);
    SetTextureVisibility(TextureVisibility);
    InvokeEvent(vtkCommand::EnableEvent);
  } else {
    Enabled = 0;
    // A drag under way is dropped without an end event.
    m_state = State::Resting;
    Interactor->RemoveObserver(EventCallbackCommand);
    m_overlay.removeFrom(*CurrentRenderer);
    // Removed directly, since SetTextureVisibility() returns early now and would also overwrite
    // the visibility wanted at the next enabling.
    CurrentRenderer->RemoveViewProp(m_actor);
    InvokeEvent(vtkCommand::DisableEvent);
    // Last, because the lines above still need the renderer, and the next enabling may choose
    // another.
    SetCurrentRenderer(nullptr);
  }
  m_actor->SetPickable(Enabled);
  Interactor->Render();
}

void oxaImagePlaneWidget::SetInteraction(bool on) {
  if (!Interactor || !Enabled) {
    vtkGenericWarningMacro("set interactor and Enabled before changing interaction...");
    return;
  }
  Interaction = on;
  // Removed even when switching on, or a second call would register the command twice and handle
  // each event twice.
  Interactor->RemoveObserver(EventCallbackCommand);
  if (on) AddObservers();
}

void oxaImagePlaneWidget::AddObservers() {
  for (const auto event : {vtkCommand::MouseMoveEvent, vtkCommand::LeftButtonPressEvent,
                           vtkCommand::LeftButtonReleaseEvent, vtkCommand::MiddleButtonPressEvent,
                           vtkCommand::MiddleButtonReleaseEvent, vtkCommand::CharEvent}) {
    // One command serves all these events, so a single RemoveObserver() call takes them all off
    // again.
    Interactor->AddObserver(event, EventCallbackCommand, Priority);
  }
}

void oxaImagePlaneWidget::dispatchEvent(vtkObject*, unsigned long event, void* widget, void*) {
  auto& self = *static_cast<oxaImagePlaneWidget*>(widget);
  switch (event) {
    case vtkCommand::LeftButtonPressEvent:
      return self.startAction(self.LeftButtonAction, self.LeftButtonAutoModifier);
    case vtkCommand::MiddleButtonPressEvent:
      return self.startAction(self.MiddleButtonAction, self.MiddleButtonAutoModifier);
    case vtkCommand::LeftButtonReleaseEvent:
    case vtkCommand::MiddleButtonReleaseEvent:
      // The release of either button ends the action, whichever button began it.
      return self.stopAction();
    case vtkCommand::MouseMoveEvent:
      return self.OnMouseMove();
    case vtkCommand::CharEvent:
      return self.OnChar();
  }
}

void oxaImagePlaneWidget::startAction(int action, int autoModifier) {
  // A second button pressed during an action is ignored.
  if (m_state != State::Resting) return;
  Interactor->GetEventPosition(m_pressPosition.data());
  const auto [x, y] = m_pressPosition;
  // A press beside the slice leaves the state at rest and sets no abort flag, so the event goes on
  // to the interactor style. The pick must precede covers(), which tests the point it has just
  // stored.
  if (!CurrentRenderer->IsInViewport(x, y) || !pickPositionOnPlane(x, y, CurrentRenderer) ||
      !getRectangle().covers(m_picked)) {
    return;
  }

  m_overlay.setSelected(true);
  if (action == kCursorAction) {
    m_state = State::Cursoring;
    UpdateCursor(x, y, CurrentRenderer);
  } else if (action == kWindowLevelAction) {
    m_state = State::WindowLevelling;
    // The drag is measured from the press against this window, so rounding does not build up from
    // move to move.
    m_greyAtPress = m_grey;
  } else {
    AdjustState(autoModifier);
    m_overlay.place(getRectangle(), MarginSizeX, MarginSizeY);
    m_overlay.showMargins(true);
  }
  StartInteraction();
  announce(vtkCommand::StartInteractionEvent, vtkCommand::StartWindowLevelEvent, m_state);
}

// Shift, pressed or supplied by the button's modifier, wins over Control. Without either, the grip
// decides: the centre pushes, a corner spins, an edge tilts. The grip is kept for
// draggedRectangle().
void oxaImagePlaneWidget::AdjustState(int autoModifier) {
  m_grip = getRectangle().gripAt(m_picked, MarginSizeX, MarginSizeY);
  if (Interactor->GetShiftKey() || autoModifier == kShiftModifier) {
    m_state = State::Scaling;
  } else if (Interactor->GetControlKey() || autoModifier == kControlModifier) {
    m_state = State::Moving;
  } else if (m_grip.isCentre()) {
    m_state = State::Pushing;
  } else {
    m_state = m_grip.isCorner() ? State::Spinning : State::Rotating;
  }
}

void oxaImagePlaneWidget::stopAction() {
  if (m_state == State::Resting) return;
  // The state goes to rest before announce(), so the text is cleared, while `ended` still selects
  // the matching end event.
  const State ended = std::exchange(m_state, State::Resting);
  m_overlay.setSelected(false);
  m_overlay.showMargins(false);
  m_overlay.showCursor(getRectangle(), std::nullopt);
  EndInteraction();
  announce(vtkCommand::EndInteractionEvent, vtkCommand::EndWindowLevelEvent, ended);
}

void oxaImagePlaneWidget::OnMouseMove() {
  if (m_state == State::Resting) return;
  const int* position = Interactor->GetEventPosition();
  if (m_state == State::Cursoring) {
    if (m_imageValue != kNoValue) logfile::diagnostics() << "cursor value=" << m_imageValue << '\n';
    UpdateCursor(position[0], position[1], CurrentRenderer);
  } else if (m_state == State::WindowLevelling) {
    const int* size = CurrentRenderer->GetSize();
    // Passed as fractions of the view: 100 pixels to the right in a view 500 wide are 0.2.
    applyGreyWindow(m_greyAtPress.dragged(1.0 * (position[0] - m_pressPosition[0]) / size[0],
                                          1.0 * (position[1] - m_pressPosition[1]) / size[1]));
  } else {
    // A turned plane no longer belongs to an axis, and GetSliceIndex() then refuses to count
    // slices.
    if (m_state == State::Spinning || m_state == State::Rotating) PlaneOrientation = kOblique;
    setRectangle(draggedRectangle());
  }
  announce(vtkCommand::InteractionEvent, vtkCommand::WindowLevelEvent, m_state);
}

// Gives the rectangle after the mouse step from the last event to this one. Both positions are
// taken at the depth of the point held since the press, so the step has its true length there.
// Steps add up, since each starts from the rectangle the former one left.
SliceRectangle oxaImagePlaneWidget::draggedRectangle() {
  double held[3];
  ComputeWorldToDisplay(m_picked.x(), m_picked.y(), m_picked.z(), held);
  const int* last = Interactor->GetLastEventPosition();
  const int* now = Interactor->GetEventPosition();
  const Point3d from = displayToWorld(CurrentRenderer, last[0], last[1], held[2]);
  const Point3d to = displayToWorld(CurrentRenderer, now[0], now[1], held[2]);

  const SliceRectangle plane = getRectangle();
  switch (m_state) {
    case State::Spinning:
      return plane.spun(from, to);
    case State::Rotating:
      return plane.tilted(m_grip, from, to,
                          Vec3d(CurrentRenderer->GetActiveCamera()->GetViewPlaneNormal()));
    case State::Moving:
      return plane.stretched(m_grip, to - from);
    case State::Scaling: {
      // The tips of the two sides are joined by the rectangle's diagonal. A step of 5 on a
      // diagonal of 100 scales by 1.05 when the mouse goes up and by 0.95 otherwise.
      const double change = distanceBetween(from, to) / distanceBetween(plane.side1, plane.side2);
      return plane.scaled(now[1] > last[1] ? 1 + change : 1 - change);
    }
    default:
      // Pushing keeps just the part of the step along the normal, so the plane does not slide
      // sideways.
      return plane.moved(dot(to - from, plane.normal()) * plane.normal());
  }
}

// Takes the state as an argument because `m_state` may already be at rest when an action ends. The
// abort flag keeps the mouse event from observers of lower priority, such as the camera's.
void oxaImagePlaneWidget::announce(unsigned long event, unsigned long windowLevelEvent,
                                   State state) {
  ManageTextDisplay();
  EventCallbackCommand->SetAbortFlag(1);
  double values[2] = {m_grey.window, m_grey.level};
  if (state == State::WindowLevelling) {
    InvokeEvent(windowLevelEvent, values);
  } else {
    InvokeEvent(event);
  }
  Interactor->Render();
}

void oxaImagePlaneWidget::ManageTextDisplay() {
  std::ostringstream text;
  if (m_state == State::WindowLevelling) {
    text << "Window, Level: ( " << m_grey.window << ", " << m_grey.level << " )";
  } else if (m_state == State::Cursoring && m_imageValue == kNoValue) {
    text << "Off Image";
  } else if (m_state == State::Cursoring) {
    text << "( " << m_cursorPosition.x() << ", " << m_cursorPosition.y() << ", "
         << m_cursorPosition.z() << " ): " << m_imageValue;
  }
  // At rest the text is empty, which clears what the last action showed.
  m_overlay.showText(DisplayText ? text.str() : "");
}

// Other keys reach the interactor style by themselves.
void oxaImagePlaneWidget::OnChar() {
  const char key = Interactor->GetKeyCode();
  const bool modified = Interactor->GetShiftKey() || Interactor->GetControlKey();
  if (!Enabled || !Interaction || (key != 'r' && key != 'R') || !modified) return;
  applyGreyWindow(m_originalGrey);
  // The state passed selects the second event, so the first is a mere placeholder; `m_state`
  // itself stays unchanged.
  announce(vtkCommand::NoEvent, vtkCommand::ResetWindowLevelEvent, State::WindowLevelling);
}
