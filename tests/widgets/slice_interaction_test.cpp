/*
 * Plays mouse, wheel and key events into a window showing one coronal slice and checks what they
 * do to the camera, the window and level, and the plane. While the plane widget is not enabled,
 * the viewer's own handling answers; after enablePlane the widget takes the left and middle drags
 * tested here. At a parallel scale of 40 a pixel is 0.2 mm and pixel (200, 200) is the centre,
 * which gives most expected numbers. Steps within a test build on the state left by those before.
 */
#include "tests/widgets/slice_window.h"

namespace {

using test::IsNear;

constexpr auto kLeft = vtkCommand::LeftButtonPressEvent;
constexpr auto kMiddle = vtkCommand::MiddleButtonPressEvent;
constexpr auto kRight = vtkCommand::RightButtonPressEvent;

/// The coronal plane y = 0, 61 by 41 mm, with +x to the right. The grey value is 1000 + 10 x.
class SliceInteraction : public test::SliceWindow {
 protected:
  SliceInteraction() {
    load([](const Point3d& p) { return 1000 + 10 * p.x(); });
    viewer->setPlaneNormal({0, -1, 0});
    viewer->placePlane({0, 0, 0});
    viewer->Render();
  }

  void enablePlane() {
    plane->SetInteractor(interactor);
    plane->On();
  }
};

TEST_F(SliceInteraction, TheRightButtonWindowsPicksOrZooms) {
  drag(kRight, {200, 200}, {250, 190});
  EXPECT_NEAR(viewer->GetColorWindow(), 900, 1e-9);
  EXPECT_NEAR(viewer->GetColorLevel(), 1100, 1e-9);
  drag(kRight, {200, 200}, {20, 200});
  // The drag of 180 pixels to the left stops at the lower limit of 1.
  EXPECT_EQ(viewer->GetColorWindow(), 1);
  send(vtkCommand::CharEvent, {200, 200}, false, false, 'r');
  EXPECT_EQ(viewer->GetColorWindow(), 600);

  // The pick belongs to the press, not the release: pixel (250, 215) is x = 10, z = 3, with grey
  // value 1000 + 10 * 10 = 1100. The drag up to 300 neither moves it nor zooms.
  drag(kRight, {250, 215}, {250, 300}, true, true);
  EXPECT_EQ(plane->GetCurrentImageValue(), 1100);
  EXPECT_THAT(plane->GetCurrentCursorPosition(), IsNear({80, 40, 23}));
  EXPECT_EQ(camera->GetParallelScale(), 40);
  // Pixel (2, 2) is at x = -39.6, off the slice.
  drag(kRight, {2, 2}, {2, 2}, false, true);
  EXPECT_EQ(plane->GetCurrentImageValue(), oxaImagePlaneWidget::kNoValue);

  drag(kRight, {200, 200}, {200, 250}, true);
  EXPECT_LT(camera->GetParallelScale(), 40);
  EXPECT_EQ(viewer->GetColorWindow(), 600);
}

TEST_F(SliceInteraction, PanningAndFlyingKeepTheCameraSquareToTheSlice) {
  drag(kMiddle, {200, 200}, {300, 300});
  drag(kLeft, {200, 200}, {250, 200});
  // The middle drag leaves the camera alone; the left one, 50 pixels, moves it by 10 mm.
  EXPECT_THAT(Point3d(camera->GetFocalPoint()), IsNear({-10, 0, 0}, 1e-6));
  send(vtkCommand::CharEvent, {300, 250}, false, false, 'f');
  // Flying goes to the point under the cursor: -10 + 100 * 0.2 = 10 and 50 * 0.2 = 10, to within a
  // pixel.
  EXPECT_THAT(Point3d(camera->GetFocalPoint()), IsNear({10, 0, 10}, 0.2));
  EXPECT_THAT(Vec3d(camera->GetViewPlaneNormal()), IsNear({0, -1, 0}, 1e-9));
}

TEST_F(SliceInteraction, TheWheelScrollsOrZoomsWithinLimits) {
  const struct {
    bool inverted, forward;
    double before, after;
  } steps[] = {{false, false, 11, 10},  {false, false, 0.49, 0.49}, {false, true, 60, 66},
               {false, true, 501, 501}, {true, true, 11, 10},       {true, false, 60, 60}};
  for (const auto& step : steps) {
    host.zoomInverted = step.inverted;
    camera->SetParallelScale(step.before);
    send(step.forward ? vtkCommand::MouseWheelForwardEvent : vtkCommand::MouseWheelBackwardEvent,
         {});
    EXPECT_NEAR(camera->GetParallelScale(), step.after, 1e-9);
  }
  // Three of the six steps change the scale, by a factor of 1.1; the others are not reported as
  // zooms.
  EXPECT_EQ(host.zooms, 3);
  EXPECT_EQ(host.zoomRenders, 3) << "each step asks for its render";

  host.wheelScrolls = true;
  send(vtkCommand::MouseWheelBackwardEvent, {});
  send(vtkCommand::MouseWheelForwardEvent, {}, true);
  interactor->SetAltKey(true);
  send(vtkCommand::MouseWheelLeftEvent, {});
  EXPECT_EQ(host.scrolled, -20 + 2);
  EXPECT_EQ(host.zooms, 4);
}

TEST_F(SliceInteraction, AnEnabledPlaneProbesAndWindowsWithTheLeftButton) {
  enablePlane();
  plane->SetUseContinuousCursor(true);
  drag(kLeft, {200, 200}, {251, 200});
  // Here the value follows the drag to its end, x = 10.2.
  EXPECT_NEAR(plane->GetCurrentImageValue(), 1102, 1e-3);
  EXPECT_THAT(Point3d(camera->GetFocalPoint()), IsNear({0, 0, 0})) << "the style must not pan";

  plane->SetLeftButtonAction(oxaImagePlaneWidget::kWindowLevelAction);
  drag(kLeft, {200, 200}, {250, 210});
  EXPECT_NEAR(plane->GetWindow(), 900, 1e-9);
  EXPECT_NEAR(plane->GetLevel(), 1100, 1e-9);
  send(vtkCommand::CharEvent, {200, 200}, false, true, 'R');
  EXPECT_EQ(plane->GetWindow(), 600);
}

TEST_F(SliceInteraction, AnEnabledPlaneMovesByWhereItIsHeld) {
  enablePlane();
  const SliceRectangle start = plane->getRectangle();
  const auto after = [&](Pixel from, Pixel to, bool control = false, bool shift = false) {
    // Each case starts from the same rectangle, so the drags do not add up.
    plane->setRectangle(start);
    drag(kMiddle, from, to, control, shift);
    return plane->getRectangle();
  };
  const auto area = [](const SliceRectangle& r) { return cross(r.side1, r.side2).length(); };

  EXPECT_THAT(after({2, 2}, {50, 50}, true).center(), IsNear({0, 0, 0}, 1e-6));
  EXPECT_THAT(after({200, 200}, {250, 200}, true).center(), IsNear({10, 0, 0}, 1e-6));
  // Held at its left margin, the plane grows by 25 pixels, or 5 mm, on that side: 61 + 5 = 66, and
  // the centre shifts by half of it. The upward part of the drag has no effect.
  EXPECT_NEAR(area(after({50, 200}, {25, 230}, true)), 66 * 41, 1e-3);
  EXPECT_THAT(plane->GetCenter(), IsNear({-2.5, 0, 0}, 1e-6));
  // 10 mm upwards scales both sides by 1 + 10 / diagonal, hence the square for the area.
  EXPECT_NEAR(area(after({200, 200}, {200, 250}, false, true)),
              61 * 41 * std::pow(1 + 10 / std::hypot(61, 41), 2), 1e-3);

  const SliceRectangle spun = after({350, 300}, {344, 309});
  EXPECT_THAT(spun.normal(), IsNear({0, -1, 0}, 1e-9));
  // From the corner, 36.06 mm off the centre, the drag covers 2.16 mm square to the arm, a turn of
  // 0.06 radians within the plane.
  EXPECT_NEAR(dot(cross(start.side1.normalized(), spun.side1.normalized()), start.normal()), 0.06,
              0.001);
  // From the side margin the plane tilts instead: 2 mm of drag over the 28 mm left to the centre.
  EXPECT_NEAR(std::abs(after({350, 200}, {340, 200}).normal().x()), std::sin(2 / 28.0), 1e-6);
}

}  // namespace
