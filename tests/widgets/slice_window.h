/*
 * Gives slice view tests a viewer that renders off screen, a host that records what the viewer
 * tells it, and helpers that send events and read pixels back. A test loads a field, aims the
 * camera or places the plane, and then sends mouse and key events or reads a grey value. The
 * helpers share one window, interactor and camera, so what one of them changes shows in what the
 * next one reads.
 */
#pragma once

#include <gmock/gmock.h>
#include <vtkCamera.h>
#include <vtkCommand.h>
#include <vtkGenericRenderWindowInteractor.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkUnsignedCharArray.h>

#include "tests/support/captured_diagnostics.h"
#include "tests/support/near.h"
#include "tests/support/slice_scenes.h"
#include "widgets/image/image_plane_widget.h"
#include "widgets/image/image_viewer.h"
#include "widgets/image/slice_view_host.h"

namespace test {

// Answers the viewer from fields that a test may set at any time. Scroll steps are summed with
// their sign, so steps of 2 and -2 leave 0, while zooms are counted call by call.
struct FakeSliceViewHost : ISliceViewHost {
  Box3d sceneBounds() const override { return scene; }
  bool isInterpolationOff() const override { return interpolationOff; }
  bool wheelScrollsSlices() const override { return wheelScrolls; }
  bool isZoomInverted() const override { return zoomInverted; }
  void scrollSlices(int step) override { scrolled += step; }
  void cameraZoomed() override { ++zooms; }
  void zoomRenderRequested() override { ++zoomRenders; }

  Box3d scene;
  bool interpolationOff = false;
  bool wheelScrolls = false;
  bool zoomInverted = false;
  int scrolled = 0;
  int zooms = 0;
  int zoomRenders = 0;
};

/// A slice viewer in an off-screen window, at five pixels a millimetre.
class SliceWindow : public testing::Test {
 protected:
  using Pixel = std::array<int, 2>;
  static constexpr int kSize = 400;

  SliceWindow() {
    viewer->setHost(&host);
    viewer->OffScreenRenderingOn();
    viewer->GetRenderWindow()->SetSize(kSize, kSize);
    viewer->GetRenderWindow()->SetMultiSamples(0);
    viewer->SetupInteractor(interactor);
    interactor->Initialize();
    renderer->AddViewProp(plane->GetTexturePlaneActor());
    // The parallel scale is half the height of the view in millimetres: 400 / 10 = 40 shows 80 mm
    // over 400 pixels.
    camera->SetParallelScale(kSize / 10);
  }

  /// Shows a field over x and y from -30 to 30 and z from -20 to 20.
  void load(auto field) {
    // Each axis has one sample more than it has steps: 120 * 0.5 and 80 * 0.75 both span 60, and
    // 40 * 1 spans 40.
    viewer->SetInputData(volumeOf({-30, -30, -20}, {0.5, 0.75, 1}, {121, 81, 41}, field));
  }

  void lookAt(const Point3d& point) {
    // Position and focal point move by the same shift, so the viewing direction and distance stay
    // as they were.
    const Vec3d shift = point - Point3d(camera->GetFocalPoint());
    camera->SetPosition((Point3d(camera->GetPosition()) + shift).data());
    camera->SetFocalPoint(point.data());
    viewer->resetClippingRange();
  }

  Pixel pixelOf(const Point3d& point) {
    double display[3];
    vtkInteractorObserver::ComputeWorldToDisplay(renderer, point[0], point[1], point[2], display);
    return {static_cast<int>(std::lround(display[0])), static_cast<int>(std::lround(display[1]))};
  }

  int greyAt(Pixel pixel) {
    // Renders first, so that the pixel read below shows the latest change; a test that counts
    // renders must allow for this one.
    viewer->Render();
    vtkNew<vtkUnsignedCharArray> color;
    viewer->GetRenderWindow()->GetPixelData(pixel[0], pixel[1], pixel[0], pixel[1], 0, color);
    return color->GetValue(0);
  }

  void send(unsigned long event, Pixel at, bool control = false, bool shift = false, char key = 0) {
    // The position and keys must be set before the event is invoked, because observers read them
    // from the interactor.
    interactor->SetEventInformation(at[0], at[1], control, shift, key);
    interactor->InvokeEvent(event);
  }

  /// VTK numbers the release of a button right after its press.
  void drag(unsigned long press, Pixel from, Pixel to, bool control = false, bool shift = false) {
    send(press, from, control, shift);
    send(vtkCommand::MouseMoveEvent, to, control, shift);
    send(press + 1, to, control, shift);
  }

  CapturedDiagnostics diagnostics;
  // Declared before the viewer, which is given its address, so that it is destroyed after the
  // viewer.
  FakeSliceViewHost host;
  vtkSmartPointer<vtkRenderWindowInteractor> interactor =
      vtkSmartPointer<vtkGenericRenderWindowInteractor>::New();
  vtkNew<oxaImageViewer> viewer;
  // Members are initialised in the order of their declaration: this pointer and the renderer come
  // from the viewer, and the camera from the renderer, so the order must stay.
  oxaImagePlaneWidget* plane = viewer->GetImagePlaneWidget();
  vtkRenderer* renderer = viewer->GetRenderer();
  vtkCamera* camera = renderer->GetActiveCamera();
};

}  // namespace test
