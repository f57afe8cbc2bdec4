/*
 * Tests a plane widget and its representation in a small off-screen window, partly through getters
 * and partly by reading back a rendered pixel. The fixture places the representation in a box and
 * looks down z at it, so a polygon square to z covers the middle of the picture. Locks on the
 * normal take effect when the widget is placed, which is why tests that need a certain normal set
 * the lock first and call PlaceWidget after it.
 */
#include <gmock/gmock.h>
#include <vtkCamera.h>
#include <vtkGenericRenderWindowInteractor.h>
#include <vtkProperty.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkUnsignedCharArray.h>

#include <sstream>

#include "tests/support/near.h"
#include "widgets/slice_plane_widget.h"

namespace {

using test::IsNear;

/// A plane widget in an off-screen window that looks at the box from above.
class SlicePlaneWidget : public testing::Test {
 protected:
  SlicePlaneWidget() {
    window->SetOffScreenRendering(1);
    window->SetSize(200, 200);
    window->AddRenderer(renderer);
    interactor->SetRenderWindow(window);
    widget->SetInteractor(interactor);
    widget->SetCurrentRenderer(renderer);
    polygon = widget->GetPlaneRepresentation();
    polygon->GetPlaneProperty()->SetColor(0, 1, 0);
    polygon->GetPlaneProperty()->SetOpacity(1);
    polygon->PlaceWidget(box);
    renderer->GetActiveCamera()->SetPosition(0, 0, 100);
    // Resetting to the box keeps the viewing direction but fits the distance, so the middle pixel
    // looks at the box's centre.
    renderer->ResetCamera(box);
  }

  /// The green part of the middle pixel.
  int greenInTheMiddle() {
    window->Render();
    vtkNew<vtkUnsignedCharArray> pixels;
    // Reads the back buffer as RGB, so value 1 is green.
    window->GetPixelData(100, 100, 100, 100, 0, pixels);
    return pixels->GetValue(1);
  }

  double box[6] = {-10, 10, -10, 10, -5, 5};
  vtkNew<vtkRenderWindow> window;
  vtkNew<vtkRenderer> renderer;
  vtkNew<vtkGenericRenderWindowInteractor> interactor;
  vtkNew<oxaImplicitPlaneWidget2> widget;
  oxaImplicitPlaneRepresentation* polygon = nullptr;
};

TEST_F(SlicePlaneWidget, PlacingTurnsTheNormalAlongTheLockedAxisOrX) {
  using Representation = oxaImplicitPlaneRepresentation;
  const struct {
    void (*lock)(Representation&);
    Vec3d normal;
  } cases[] = {{[](Representation& plane) { plane.SetNormalToZAxis(1); }, {0, 0, 1}},
               {[](Representation& plane) { plane.SetNormalToYAxis(1); }, {0, 1, 0}},
               {[](Representation& plane) { plane.SetNormalToXAxis(1); }, {1, 0, 0}}};
  for (const auto& row : cases) {
    // No lock is released between the rows, so each call has to clear the one before.
    row.lock(*polygon);
    polygon->SetNormal({3, 4, 0});
    // (3, 4, 0) has length 5 and is stored as a unit vector.
    EXPECT_THAT(polygon->GetNormal(), IsNear({0.6, 0.8, 0})) << "a lock waits for the placing";
    polygon->PlaceWidget(box);
    EXPECT_THAT(polygon->GetNormal(), IsNear(row.normal)) << row.normal;
  }
  EXPECT_EQ(polygon->GetNormalToZAxis() + polygon->GetNormalToYAxis(), 0) << "one lock at a time";
  // With no lock at all, placing turns the normal to x, whatever was set before.
  polygon->SetNormalToXAxis(0);
  polygon->SetNormal({0, 0, 1});
  polygon->PlaceWidget(box);
  EXPECT_THAT(polygon->GetNormal(), IsNear({1, 0, 0}));
  polygon->SetNormal({0, 0, 0});
  EXPECT_THAT(polygon->GetNormal(), IsNear({0, 0, 0})) << "no length, no division";
}

TEST_F(SlicePlaneWidget, TheOriginLeavesTheBoxOnlyWhileOutsideBoundsIsOn) {
  widget->SetEnabled(1, false);
  polygon->SetOrigin({30, 0, -20});
  EXPECT_THAT(polygon->GetOrigin(), IsNear({30, 0, -20}));
  polygon->OutsideBoundsOff();
  polygon->SetOrigin({30, 0, -20});
  // Each coordinate is brought to the nearest face of the box by itself: 30 becomes 10, -20
  // becomes -5, and 0 stays.
  EXPECT_THAT(polygon->GetOrigin(), IsNear({10, 0, -5}));
}

TEST_F(SlicePlaneWidget, OnlyThePolygonIsDrawnAndOnlyWhileDrawPlaneIsOn) {
  // With the normal along x the camera would see the polygon edge-on and the pixel would tell
  // nothing.
  polygon->SetNormalToZAxis(1);
  polygon->PlaceWidget(box);
  widget->SetEnabled(1, false);
  EXPECT_GT(greenInTheMiddle(), 200);
  polygon->DrawPlaneOff();
  // No green at all means that nothing else of the widget shows there either.
  EXPECT_EQ(greenInTheMiddle(), 0);

  // The arrows along the normal reach 0.3 of the box's diagonal of 30 mm, beyond its height.
  polygon->DrawPlaneOn();
  EXPECT_GT(greenInTheMiddle(), 200);
  // The polygon is flat in z and the box spans only -5 to 5, so the bounds must count the arrows
  // even though these are not drawn.
  const double* bounds = polygon->GetBounds();
  EXPECT_LT(bounds[4], -9);
  EXPECT_GT(bounds[5], 9);
}

TEST_F(SlicePlaneWidget, PrintsItsSwitchesAndState) {
  polygon->SetNormalToYAxis(1);
  polygon->DrawPlaneOff();
  polygon->SetRepresentationState(oxaImplicitPlaneRepresentation::MovingPlane);
  std::ostringstream printed;
  polygon->PrintSelf(printed, vtkIndent());
  // The line break in the expected text pins the whole value, not just its beginning.
  EXPECT_THAT(printed.str(), testing::HasSubstr("Normal To Y Axis: On\n"));
  EXPECT_THAT(printed.str(), testing::HasSubstr("Draw Plane: Off\n"));
  EXPECT_THAT(printed.str(), testing::HasSubstr("Representation State: MovingPlane\n"));
  // A state beyond the last one is lowered to Scaling instead of being stored.
  polygon->SetRepresentationState(12);
  EXPECT_EQ(polygon->GetRepresentationState(), oxaImplicitPlaneRepresentation::Scaling);
}

}  // namespace
