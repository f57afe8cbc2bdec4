/*
 * Turns mouse and key events into camera moves, or into VTK events and calls on the host. A right
 * press sets State, and the moves and the release that follow are read by it until StopState
 * clears it. Dragged and wheeled zoom both end in Dolly(double), which leaves the drawing to its
 * caller: the drag renders at once, while the wheel asks the host, where there is one, after its
 * step.
 */
#include "widgets/image/interactor_style_image.h"

#include <vtkAbstractPropPicker.h>
#include <vtkCallbackCommand.h>
#include <vtkCamera.h>
#include <vtkObjectFactory.h>
#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>

#include <QScopedValueRollback>

#include "widgets/image/slice_view_host.h"

vtkStandardNewMacro(oxaInteractorStyleImage);

bool oxaInteractorStyleImage::findRenderer() {
  FindPokedRenderer(Interactor->GetEventPosition()[0], Interactor->GetEventPosition()[1]);
  return CurrentRenderer != nullptr;
}

void oxaInteractorStyleImage::OnRightButtonDown() {
  // State holds one action at a time, so a right press in the middle of a pan is ignored.
  if (!findRenderer() || State != VTKIS_NONE) return;
  GrabFocus(EventCallbackCommand);
  if (Interactor->GetShiftKey()) {
    StartState(kPickState);
    InvokeEvent(vtkCommand::StartPickEvent, this);
  } else if (Interactor->GetControlKey()) {
    StartDolly();
  } else {
    Interactor->GetEventPosition(m_dragStart.data());
    StartState(kWindowLevelState);
    InvokeEvent(vtkCommand::StartWindowLevelEvent, this);
  }
}

void oxaInteractorStyleImage::OnRightButtonUp() {
  if (State == kWindowLevelState) {
    InvokeEvent(vtkCommand::EndWindowLevelEvent, this);
  } else if (State == kPickState) {
    InvokeEvent(vtkCommand::EndPickEvent, this);
  } else if (State != VTKIS_DOLLY) {
    // The matching press was ignored, so a pan still under way keeps its state and its focus.
    return;
  }
  // The end event has gone out while State still named the drag. The release of focus undoes the
  // grab of the press; without it other observers would stay cut off from the mouse.
  StopState();
  ReleaseFocus();
}

void oxaInteractorStyleImage::OnMouseMove() {
  if (State != kWindowLevelState && State != kPickState) return Superclass::OnMouseMove();
  findRenderer();
  if (State == kWindowLevelState) Interactor->GetEventPosition(m_dragPosition.data());
  InvokeEvent(State == kPickState ? vtkCommand::PickEvent : vtkCommand::WindowLevelEvent, this);
  InvokeEvent(vtkCommand::InteractionEvent);
}

void oxaInteractorStyleImage::Pan() {
  const int* position = Interactor->GetEventPosition();
  // VTK's Pan renders even when the mouse has not moved, which this spares.
  if (!std::equal(position, position + 2, Interactor->GetLastEventPosition())) Superclass::Pan();
}

void oxaInteractorStyleImage::Dolly() {
  Superclass::Dolly();
  // VTK turns the drag into a factor and passes it to the override below, so the picture has to be
  // drawn here.
  Interactor->Render();
}

// Does not render: a wheel step would be drawn twice.
void oxaInteractorStyleImage::Dolly(double factor) {
  if (!CurrentRenderer) return;
  vtkCamera* camera = CurrentRenderer->GetActiveCamera();
  if (camera->GetParallelProjection()) {
    // Moving a parallel camera nearer enlarges nothing, so its scale changes instead: a factor of
    // 1.1 takes a scale of 110 to 100, which zooms in.
    camera->SetParallelScale(camera->GetParallelScale() / factor);
  } else {
    camera->Dolly(factor);
    if (AutoAdjustCameraClippingRange) CurrentRenderer->ResetCameraClippingRange();
  }
  if (Interactor->GetLightFollowCamera()) CurrentRenderer->UpdateLightsGeometryToFollowCamera();
  if (m_view) m_view->cameraZoomed();
}

// While Alt is held, Qt reports the ordinary wheel as a horizontal one.
void oxaInteractorStyleImage::OnMouseWheelLeft() {
  if (Interactor->GetAltKey()) turnWheel(true);
}

void oxaInteractorStyleImage::OnMouseWheelRight() {
  if (Interactor->GetAltKey()) turnWheel(false);
}

void oxaInteractorStyleImage::turnWheel(bool forward) {
  // Ctrl zooms even where the host would have the wheel scroll.
  if (m_view && m_view->wheelScrollsSlices() && !Interactor->GetControlKey()) {
    const int step = Interactor->GetAltKey() ? 2 : 20;
    m_view->scrollSlices(forward ? step : -step);
  } else if (findRenderer()) {
    zoomByWheel(forward);
  }
}

void oxaInteractorStyleImage::zoomByWheel(bool forward) {
  const bool inverted = m_view && m_view->isZoomInverted();
  // Unless the host inverts it, a forward turn zooms out.
  const bool zoomsIn = forward == inverted;
  const double scale = CurrentRenderer->GetActiveCamera()->GetParallelScale();
  // The limit is tested before the step, so the last step may pass it: inverted, a scale of 49
  // still grows to 53.9, and the next turn is refused.
  if (zoomsIn ? scale < 0.5 : scale > (inverted ? 50 : 500)) return;

  // VTK raises 1.1 to 0.2 times this times MotionFactor, which is 10 by default: a plain step
  // zooms by 1.1, one with Alt by about 1.02.
  MouseWheelMotionFactor = Interactor->GetAltKey() ? 0.1 : 0.5;
  {
    // Raised just while VTK's handler runs, because that handler ends in StopState. Without a host
    // it stays down and VTK renders by itself.
    const QScopedValueRollback asking(m_wheelAsksForRender, m_view != nullptr);
    if (zoomsIn) {
      Superclass::OnMouseWheelForward();
    } else {
      Superclass::OnMouseWheelBackward();
    }
  }
  if (m_view) m_view->zoomRenderRequested();
}

// VTK ends every state with a render at once; a burst of wheel steps shares one instead.
void oxaInteractorStyleImage::StopState() {
  if (!m_wheelAsksForRender || UseTimers || AnimState != VTKIS_ANIM_OFF)
    return Superclass::StopState();
  State = VTKIS_NONE;
  Interactor->GetRenderWindow()->SetDesiredUpdateRate(Interactor->GetStillUpdateRate());
  InvokeEvent(vtkCommand::EndInteractionEvent, nullptr);
}

void oxaInteractorStyleImage::OnChar() {
  const char key = Interactor->GetKeyCode();
  const bool modified = Interactor->GetShiftKey() || Interactor->GetControlKey();
  if (key == 'f' || key == 'F') {
    flyToMouse();
  } else if (key == 'r' || key == 'R') {
    // With Shift or Ctrl, VTK's reset of the camera; the plane resets the window as well.
    if (modified) return Superclass::OnChar();
    InvokeEvent(vtkCommand::ResetWindowLevelEvent, this);
  }
  // VTK's other keys (wireframe, stereo, pick, quit...) are none of a slice view's.
}

void oxaInteractorStyleImage::flyToMouse() {
  auto* picker = vtkAbstractPropPicker::SafeDownCast(Interactor->GetPicker());
  if (!picker || !findRenderer()) return;
  picker->Pick(Interactor->GetEventPosition()[0], Interactor->GetEventPosition()[1], 0,
               CurrentRenderer);
  if (!picker->GetPath()) return;

  // VTK's FlyToImage moves along x and y alone, which would tilt every view but the axial one.
  constexpr int kFrames = 15;
  vtkCamera* camera = CurrentRenderer->GetActiveCamera();
  const Vec3d normal(camera->GetViewPlaneNormal());
  const Vec3d way = Point3d(picker->GetPickPosition()) - Point3d(camera->GetFocalPoint());
  // Dropping the part along the normal slides the camera within its view plane: for a normal of
  // (0, 0, 1), a way of (30, 15, 7) gives steps of (2, 1, 0). Position and focal point take the
  // same step, so direction and distance stay as they were.
  const Vec3d step = (way - dot(way, normal) * normal) / kFrames;
  // Each frame of the flight is drawn at once: the queue would show only the last.
  for (int frame = 0; frame < kFrames; ++frame) {
    camera->SetPosition((Point3d(camera->GetPosition()) + step).data());
    camera->SetFocalPoint((Point3d(camera->GetFocalPoint()) + step).data());
    Interactor->GetRenderWindow()->Render();
  }
}
