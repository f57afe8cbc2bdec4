#pragma once

#include <vtkInteractorStyleTrackballCamera.h>

#include <array>

class ISliceViewHost;

/// The mouse and the keys in a slice view.
///
/// A left drag pans. A right drag asks for window and level; with Shift it picks and with Ctrl it
/// zooms. The wheel scrolls slices or zooms, more finely with Alt. F flies to the point under the
/// mouse and R asks to reset the window; with Shift or Ctrl, R resets the camera. Other keys do
/// nothing. Window, level and picks are only announced, by VTK's events of those names.
class oxaInteractorStyleImage : public vtkInteractorStyleTrackballCamera {
 public:
  static oxaInteractorStyleImage* New();
  vtkTypeMacro(oxaInteractorStyleImage, vtkInteractorStyleTrackballCamera);

  /// Without a view the wheel zooms.
  void SetView(ISliceViewHost* view) { m_view = view; }
  ISliceViewHost* GetView() const { return m_view; }
  const std::array<int, 2>& GetWindowLevelStartPosition() const { return m_dragStart; }
  const std::array<int, 2>& GetWindowLevelCurrentPosition() const { return m_dragPosition; }

  void OnChar() override;
  void OnMouseMove() override;
  void OnLeftButtonDown() override { Superclass::OnMiddleButtonDown(); }
  void OnLeftButtonUp() override { Superclass::OnMiddleButtonUp(); }
  void OnMiddleButtonDown() override {}
  void OnMiddleButtonUp() override {}
  void OnRightButtonDown() override;
  void OnRightButtonUp() override;
  void OnMouseWheelForward() override { turnWheel(true); }
  void OnMouseWheelBackward() override { turnWheel(false); }
  void OnMouseWheelLeft() override;
  void OnMouseWheelRight() override;
  void Pan() override;
  void Dolly() override;
  void StopState() override;

 protected:
  oxaInteractorStyleImage() = default;

  void Dolly(double factor) override;

 private:
  static constexpr int kWindowLevelState = 1024;
  static constexpr int kPickState = 1025;

  bool findRenderer();
  void turnWheel(bool forward);
  void zoomByWheel(bool forward);
  void flyToMouse();

  ISliceViewHost* m_view = nullptr;
  bool m_wheelAsksForRender = false;
  std::array<int, 2> m_dragStart{};
  std::array<int, 2> m_dragPosition{};
};
