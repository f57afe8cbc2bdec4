/*
 * Turns the mouse in a 3-D view into camera changes. A left press starts a drag on the ball
 * controller, each move of a turn updates its rotation, and the superclass then calls Rotate,
 * which places the camera from that rotation rather than adding to its present pose. Panning,
 * rolling and zooming change the camera directly and leave the stored rotation as it is. The steps
 * share CurrentRenderer, which findRenderer sets from the mouse position, so the helpers that use
 * it unchecked must run after it. Drawing goes through renderRequested, except in setFromCamera,
 * which renders at once.
 */
#include "widgets/camera/arcball_style.h"

#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkDepthSortPolyData.h>
#include <vtkMapper.h>
#include <vtkMath.h>
#include <vtkObjectFactory.h>
#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>

#include <cmath>

vtkStandardNewMacro(oxaInteractorStyleArcballCamera);

// A quarter turn about x, since the constructor scales w and x to 0.707 each. Column 2 of its
// matrix is then (0, -1, 0) and column 1 is (0, 0, 1): the camera stands on the negative y side
// with z up.
oxaInteractorStyleArcballCamera::oxaInteractorStyleArcballCamera() { setRotation({1, 1, 0, 0}); }

bool oxaInteractorStyleArcballCamera::findRenderer() {
  FindPokedRenderer(Interactor->GetEventPosition()[0], Interactor->GetEventPosition()[1]);
  return CurrentRenderer != nullptr;
}

// VTK counts display rows from the bottom, the ball controller from the top. In a renderer 800
// pixels high an event at y 100 becomes 700. CurrentRenderer must be set.
int oxaInteractorStyleArcballCamera::eventYFromTop() const {
  return CurrentRenderer->GetSize()[1] - Interactor->GetEventPosition()[1];
}

void oxaInteractorStyleArcballCamera::OnLeftButtonDown() {
  if (!findRenderer()) return;
  const int* size = CurrentRenderer->GetSize();
  m_controller.mouseDown(Interactor->GetEventPosition()[0], eventYFromTop(), size[0], size[1]);
  Superclass::OnLeftButtonDown();
}

void oxaInteractorStyleArcballCamera::OnMouseMove() {
  if (State == VTKIS_NONE) return;
  // The ball has to move before the superclass handles the event, because that calls Rotate, which
  // reads the new rotation. A pan, a roll or a zoom leaves the ball alone.
  if (State == VTKIS_ROTATE && findRenderer()) {
    m_controller.mouseMove(Interactor->GetEventPosition()[0], eventYFromTop());
  }
  Superclass::OnMouseMove();
  cameraMoved(true);
}

void oxaInteractorStyleArcballCamera::OnLeftButtonUp() {
  // Read before the superclass ends the interaction and puts State back to VTKIS_NONE.
  const bool moved = State != VTKIS_NONE && State != VTKIS_SPIN;
  m_controller.mouseUp();
  Superclass::OnLeftButtonUp();
  if (moved) cameraMoved(false);
}

void oxaInteractorStyleArcballCamera::applyRotation() {
  if (!CurrentRenderer) return;
  const Matrix3 axes = getRotation().getRotMatrix();
  vtkCamera* camera = CurrentRenderer->GetActiveCamera();
  const Point3d focus(camera->GetFocalPoint());
  // Column 2 points from the focal point to the camera and column 1 is up. The distance is kept,
  // so only the direction changes.
  camera->SetPosition((focus + camera->GetDistance() * axes.column(2)).data());
  camera->SetViewUp(axes.column(1).data());
  if (AutoAdjustCameraClippingRange) CurrentRenderer->ResetCameraClippingRange();
  if (Interactor && Interactor->GetLightFollowCamera()) {
    CurrentRenderer->UpdateLightsGeometryToFollowCamera();
  }
}

void oxaInteractorStyleArcballCamera::Rotate() {
  applyRotation();
  if (CurrentRenderer && Interactor) renderRequested();
}

bool oxaInteractorStyleArcballCamera::setFromCamera(vtkCamera* camera) {
  if (!followCamera(camera)) return false;
  if (CurrentRenderer && Interactor) Interactor->Render();
  return true;
}

// Reads the given camera but moves the active camera of CurrentRenderer. Before a renderer is
// known, only the rotation is stored.
bool oxaInteractorStyleArcballCamera::followCamera(vtkCamera* camera) {
  if (!camera) return false;
  const Vec3d back(camera->GetViewPlaneNormal());
  const Vec3d right = cross(Vec3d(camera->GetViewUp()), back).normalized();
  // The second cross product makes an up vector at right angles to the other two, even if the
  // camera's own view up leans. The three axes go in as rows and are transposed into the columns
  // that applyRotation reads.
  setRotation(
      BallController::unitquaternion(Matrix3(right, cross(back, right), back).transposed()));
  applyRotation();
  return true;
}

// The focal point stays under the same pixel: both event positions are taken back to the world at
// its depth, and the camera moves by their difference.
void oxaInteractorStyleArcballCamera::Pan() {
  if (!CurrentRenderer || !Interactor) return;
  vtkCamera* camera = CurrentRenderer->GetActiveCamera();
  const Point3d focus(camera->GetFocalPoint());
  double onScreen[3];
  ComputeWorldToDisplay(CurrentRenderer, focus.x(), focus.y(), focus.z(), onScreen);
  const auto worldAt = [&](const int* pixel) {
    double world[4];
    ComputeDisplayToWorld(CurrentRenderer, pixel[0], pixel[1], onScreen[2], world);
    return Point3d(world[0], world[1], world[2]);
  };
  // Last minus current, so the camera moves against the drag and the scene follows the mouse. The
  // same shift for focal point and position keeps direction and distance, so the stored rotation
  // still fits.
  const Vec3d shift =
      worldAt(Interactor->GetLastEventPosition()) - worldAt(Interactor->GetEventPosition());
  camera->SetFocalPoint((focus + shift).data());
  camera->SetPosition((Point3d(camera->GetPosition()) + shift).data());
  if (Interactor->GetLightFollowCamera()) CurrentRenderer->UpdateLightsGeometryToFollowCamera();
  renderRequested();
}

void oxaInteractorStyleArcballCamera::Spin() {
  if (!CurrentRenderer || !Interactor) return;
  const double* centre = CurrentRenderer->GetCenter();
  const auto degreesOf = [centre](const int* pixel) {
    return vtkMath::DegreesFromRadians(std::atan2(pixel[1] - centre[1], pixel[0] - centre[0]));
  };
  vtkCamera* camera = CurrentRenderer->GetActiveCamera();
  // Rolls by the change of the mouse's angle about the renderer's centre. A step across the left
  // side, from 179 to -179 degrees, gives -358, which is the same roll as 2.
  camera->Roll(degreesOf(Interactor->GetEventPosition()) -
               degreesOf(Interactor->GetLastEventPosition()));
  camera->OrthogonalizeViewUp();
  renderRequested();
}

void oxaInteractorStyleArcballCamera::EndRotate() {
  Superclass::EndRotate();
  if (CurrentRenderer) resortTranslucentSurfaces();
}

// Sorting is slow, and an order stays good enough until the view has turned by 60 degrees.
void oxaInteractorStyleArcballCamera::resortTranslucentSurfaces() {
  Vec3d back(CurrentRenderer->GetActiveCamera()->GetViewPlaneNormal());
  bool sorted = false;
  vtkActorCollection* actors = CurrentRenderer->GetActors();
  for (actors->InitTraversal(); vtkActor* actor = actors->GetNextActor();) {
    vtkMapper* mapper = actor->GetMapper();
    // A mapper without an input connection has no algorithm to ask for.
    if (!mapper || mapper->GetNumberOfInputConnections(0) == 0) continue;
    auto* sorter = vtkDepthSortPolyData::SafeDownCast(mapper->GetInputAlgorithm());
    // The dot product of the two directions is the cosine of the angle between them, and 0.5 is 60
    // degrees. After a turn of 45 degrees it is 0.71 and the order stays; after 70 it is 0.34 and
    // the surface is sorted again.
    if (!sorter || dot(back, Vec3d(sorter->GetVector())) >= 0.5) continue;
    sorter->SetVector(back.data());
    sorted = true;
  }
  if (sorted) renderRequested();
}

void oxaInteractorStyleArcballCamera::Dolly(double factor) {
  if (!CurrentRenderer) return;
  dollyCamera(factor);
  renderRequested();
  cameraMoved(false);
}

void oxaInteractorStyleArcballCamera::dollyCamera(double factor) {
  vtkCamera* camera = CurrentRenderer->GetActiveCamera();
  if (camera->GetParallelProjection()) {
    const double scale = camera->GetParallelScale();
    // Moving a parallel camera would not change the size of the picture, so its scale is divided
    // instead: 100 becomes 90.9 for a factor of 1.1. The limits stop the zoom at both ends.
    camera->SetParallelScale(std::clamp(scale / factor, 2.0, 1300.0));
  } else {
    camera->Dolly(factor);
    if (AutoAdjustCameraClippingRange) CurrentRenderer->ResetCameraClippingRange();
  }
  if (Interactor->GetLightFollowCamera()) CurrentRenderer->UpdateLightsGeometryToFollowCamera();
}

void oxaInteractorStyleArcballCamera::StopState() {
  // Timers and animation keep VTK's own ending, render and all.
  if (UseTimers || AnimState != VTKIS_ANIM_OFF) return Superclass::StopState();
  State = VTKIS_NONE;
  if (!Interactor) return;
  // Set before the render is asked for, so that the picture after the interaction is drawn at the
  // still rate and not at the interactive one.
  Interactor->GetRenderWindow()->SetDesiredUpdateRate(Interactor->GetStillUpdateRate());
  renderRequested();
}

// While Alt is held, Qt reports the ordinary wheel as a horizontal one.
void oxaInteractorStyleArcballCamera::OnMouseWheelLeft() {
  if (Interactor->GetAltKey()) turnWheel(true);
}

void oxaInteractorStyleArcballCamera::OnMouseWheelRight() {
  if (Interactor->GetAltKey()) turnWheel(false);
}

void oxaInteractorStyleArcballCamera::turnWheel(bool forward) {
  if (!findRenderer()) return;
  // Negative steps give a factor below 1, which zooms out. With VTK's default motion factors, 10
  // and 1, a notch is two steps: 1.1 squared changes the size by 21 percent, with Alt 1.025
  // squared by about 5.
  const double steps = (forward == isZoomInverted() ? 0.2 : -0.2) * MotionFactor;
  dollyCamera(std::pow(Interactor->GetAltKey() ? 1.025 : 1.1, steps * MouseWheelMotionFactor));
  cameraMoved(false);
  renderRequested();
}
