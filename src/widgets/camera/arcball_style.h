#pragma once

#include <vtkInteractorStyleTrackballCamera.h>
#include <vtkRenderWindowInteractor.h>

#include <functional>

#include "widgets/camera/ball_controller.h"

class vtkCamera;

/// The mouse in every 3-D view: VTK's trackball, but the camera's direction is always set afresh
/// from one rotation, which owners may also write. At first that is the view from the front.
class oxaInteractorStyleArcballCamera : public vtkInteractorStyleTrackballCamera {
 public:
  static oxaInteractorStyleArcballCamera* New();
  vtkTypeMacro(oxaInteractorStyleArcballCamera, vtkInteractorStyleTrackballCamera);

  /// Unless this says yes, the wheel zooms out when it is turned forward.
  std::function<bool()> isZoomInverted = [] { return false; };
  /// The user has turned, panned or zoomed.
  std::function<void(bool stillDragging)> cameraMoved = [](bool) {};
  /// The wheel, each step of a turn or a zoom and the end of a turn, a pan or a zoom ask for their
  /// render here, so that a burst of them costs one and the steps that a slow render kept waiting
  /// are drawn as one. By default the view renders at once.
  std::function<void()> renderRequested = [this] {
    if (Interactor) Interactor->Render();
  };

  const BallController::unitquaternion& getRotation() const { return m_controller.rotation(); }
  /// Neither moves the camera.
  void setRotation(const BallController::unitquaternion& q) { m_controller.setRotation(q); }
  void resetRotation() { setRotation({}); }
  /// Moves the camera about its focal point to where the rotation says, without rendering.
  void applyRotation();
  /// Takes the rotation from a camera that was placed by other means, and has the view drawn.
  /// False for null.
  bool setFromCamera(vtkCamera* camera);
  /// The same without the render, for a camera placed before its view is shown.
  bool followCamera(vtkCamera* camera);

  void OnLeftButtonDown() override;
  void OnLeftButtonUp() override;
  void OnMouseMove() override;
  void OnMouseWheelForward() override { turnWheel(true); }
  void OnMouseWheelBackward() override { turnWheel(false); }
  void OnMouseWheelLeft() override;
  void OnMouseWheelRight() override;
  /// VTK's keys fly, reset, pick, show wireframe or stereo and quit, each a render or many in a
  /// view that may take seconds to cast; the 3-D view has no keys of its own.
  void OnChar() override {}
  /// Applies the rotation and asks for a render.
  void Rotate() override;
  void EndRotate() override;
  /// As VTK's, but the render is asked for.
  void Pan() override;
  /// As VTK's, but the render is asked for. The roll lasts until the next Rotate.
  void Spin() override;
  /// As VTK's, which renders at once at the end of every interaction; the render is asked for.
  void StopState() override;
  using Superclass::Dolly;
  void Dolly(double factor) override;

 protected:
  oxaInteractorStyleArcballCamera();

 private:
  bool findRenderer();
  int eventYFromTop() const;
  void turnWheel(bool forward);
  /// The camera moves nearer by the factor, without rendering.
  void dollyCamera(double factor);
  void resortTranslucentSurfaces();

  BallController::CBallController m_controller;
};
