#pragma once

#include <vtkInteractorStyleTrackballCamera.h>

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

  const BallController::unitquaternion& getRotation() const { return m_controller.rotation(); }
  /// Neither moves the camera.
  void setRotation(const BallController::unitquaternion& q) { m_controller.setRotation(q); }
  void resetRotation() { setRotation({}); }
  /// Moves the camera about its focal point to where the rotation says, without rendering.
  void applyRotation();
  /// Takes the rotation from a camera that was placed by other means, and renders. False for null.
  bool setFromCamera(vtkCamera* camera);

  void OnLeftButtonDown() override;
  void OnLeftButtonUp() override;
  void OnMouseMove() override;
  void OnMouseWheelForward() override { turnWheel(true); }
  void OnMouseWheelBackward() override { turnWheel(false); }
  void OnMouseWheelLeft() override;
  void OnMouseWheelRight() override;
  /// Applies the rotation and renders.
  void Rotate() override;
  void EndRotate() override;
  using Superclass::Dolly;
  void Dolly(double factor) override;

 protected:
  oxaInteractorStyleArcballCamera();

 private:
  bool findRenderer();
  int eventYFromTop() const;
  void turnWheel(bool forward);
  void resortTranslucentSurfaces();

  BallController::CBallController m_controller;
};
