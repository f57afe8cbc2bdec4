/*
 * Simulates mouse and key input on the outlines, rotation ring and scale slider of objects placed
 * in the four views, then checks placements, rendered colours and what the fake hosts recorded. A
 * fixture test puts boxes in with addObject, which leaves the newest one active, and turns world
 * points into widget pixels with pixelOf to aim at them. Placements are read back through originOf
 * or getObjectUserDataXform. The last two tests need no views: one covers how a mesh is displayed,
 * the other the timer that reports a resting mouse.
 */
#include <vtkActor.h>
#include <vtkCellData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>

#include "kernel/base/numeric.h"
#include "tests/support/event_waits.h"
#include "tests/views/object_scene.h"
#include "widgets/mouse_move_observer.h"
#include "widgets/objects/scale_slider.h"
#include "widgets/objects/slice_space.h"

namespace test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// QRgb is ordered alpha, red, green, blue, so this is the opaque form of the colour that addObject
// gives to an object.
constexpr QRgb kGreen = 0xff00ff00;
constexpr auto kPress = vtkCommand::LeftButtonPressEvent;
constexpr auto kRelease = vtkCommand::LeftButtonReleaseEvent;

class ObjectWidgets : public ObjectScene {
 protected:
  // Centred on the origin, so cube(5) cuts the axial slice in a square whose right edge passes
  // through (5, 0, 0), the point that many tests press on.
  static CFlatMesh cube(float half) { return boxMesh({-half, -half, -half}, {half, half, half}); }

  void pressDelete(CTarveluneView& view, const Point3d& at) {
    // A key event carries no mouse position, so the mouse has to be brought over the point first.
    send(view, QEvent::MouseMove, pixelOf(view, at));
    QTest::keyClick(view.getRenderWidget(), Qt::Key_Delete);
  }
};

TEST_F(ObjectWidgets, ContourFollowsPlacementColourAndSwitch) {
  oxaPolyData& scan = addObject(cube(5));
  EXPECT_TRUE(showsAt(axial, {5, 0, 0}, kGreen));

  setObjectUserDataXform(&scan, ON_Xform::Translation({12, 0, 0}));
  scan.setColor255(255, 0, 255);
  // The right face was at 5 and has moved by 12. No renderAll comes before this check, so the
  // axial view must pick up the new placement and colour without it.
  EXPECT_TRUE(showsAt(axial, {17, 0, 0}, 0xffff00ff));
  renderAll();
  // The cube now spans x from 7 to 17, and the sagittal slice at x = 0 no longer cuts it.
  EXPECT_FALSE(boxOf(scan, sagittal).hasContour());
  EXPECT_NEAR(buildPipeline(scan).viewActor()->GetCenter()[0], 12, 1e-6);

  boxOf(scan, axial).SetEnabled(false);
  EXPECT_FALSE(showsAt(axial, {17, 0, 0}, 0xffff00ff));
  EXPECT_TRUE(showsAt(coronal, {17, 0, 0}, 0xffff00ff));

  // The smart pointer keeps the actor alive, so the renderer can still be asked about it once the
  // widgets are gone.
  const vtkSmartPointer<vtkActor> actor = buildPipeline(scan).viewActor();
  removeWidgets(scan);
  EXPECT_FALSE(showsAt(coronal, {17, 0, 0}, 0xffff00ff));
  EXPECT_FALSE(volume.getRenderer()->HasViewProp(actor));
}

TEST_F(ObjectWidgets, DragMovesByTheScreenDistanceAndATenthWithAlt) {
  // With a turned object, a move wrongly made along its own axes would differ from one along the
  // screen's.
  const ON_Xform turned = ON_Xform::Rotation(std::numbers::pi / 2, {1, 0, 0});
  oxaPolyData& scan = addObject(cube(5), ObjectRole::Model, turned);
  for (const double gain : {1.0, 0.1}) {
    setObjectUserDataXform(&scan, turned);
    objectHost.events.clear();
    const QPoint from = pixelOf(axial, {5, 0, 0});
    drag(axial, from, from + QPoint(30, -20), gain == 1 ? Qt::NoModifier : Qt::AltModifier);

    vtkCamera* camera = axial.getRenderer()->GetActiveCamera();
    const Vec3d up(camera->GetViewUp());
    // Direction of projection times view up points right on the screen, whichever way the slice is
    // seen.
    const Vec3d right = cross(Vec3d(camera->GetDirectionOfProjection()), up);
    const QPoint way = devicePixelsBetween(axial, from, from + QPoint(30, -20));
    EXPECT_THAT(
        originOf(scan),
        IsNear(gain * millimetresPerDevicePixel(axial) * (way.x() * right + way.y() * up), 1e-9));
    EXPECT_THAT(objectHost.events, ElementsAre(kPress, kRelease));
  }
  // One edit for each of the two drags, however many mouse moves came between press and release.
  EXPECT_EQ(objectHost.edits, 2);
}

TEST_F(ObjectWidgets, DragCarriesContoursAlongWithoutCuttingAndTakesTheGluedOneToo) {
  oxaPolyData& waxup = addObject(cube(9), ObjectRole::Waxup);
  oxaPolyData& scan = addObject(cube(5));
  objectHost.glued = {&waxup};
  // The modification time changes when a contour is cut anew, so an equal time later shows that
  // the same contour was only shifted.
  const vtkMTimeType cutAt = boxOf(scan, axial).sliceContour()->GetMTime();

  send(axial, QEvent::MouseButtonPress, pixelOf(axial, {5, 0, 0}));
  send(axial, QEvent::MouseMove, pixelOf(axial, {20, 0, 0}));
  // The mouse went 15 to the right, taking the glued cube's edge from 9 to 24 and the active one's
  // from 5 to 20. Looking at y = 2 keeps clear of the mouse position.
  EXPECT_TRUE(showsAt(axial, {20, 2, 0}, 0xffffff00));
  EXPECT_TRUE(showsAt(axial, {24, 2, 0}, kGreen));
  EXPECT_EQ(boxOf(scan, axial).sliceContour()->GetMTime(), cutAt);
  // The button is still down: until it is released, only the picture has moved and the stored
  // placement is unchanged.
  EXPECT_THAT(originOf(scan), IsNear({0, 0, 0}));
}

TEST_F(ObjectWidgets, MainAxisModeKeepsTheFirstChoice) {
  oxaPolyData& scan = addObject(cube(5));
  objectHost.options.moveAlongMainAxis = true;
  const QPoint from = pixelOf(coronal, {5, 0, 0});
  QPoint at = from;
  send(coronal, QEvent::MouseButtonPress, at);
  // The first two steps add up to (6, -12), mostly upwards, which settles the axis. The last
  // brings the sum to (36, -13), mostly sideways, yet only the vertical part may count.
  for (const QPoint step : {QPoint(3, -6), QPoint(3, -6), QPoint(30, -1)}) {
    send(coronal, QEvent::MouseMove, at += step);
  }
  send(coronal, QEvent::MouseButtonRelease, at);
  const int up = devicePixelsBetween(coronal, from, at).y();
  EXPECT_THAT(originOf(scan), IsNear({0, 0, up * millimetresPerDevicePixel(coronal)}, 1e-9));
}

TEST_F(ObjectWidgets, RingTurnsRigidlyAboutTheCentreTheWayTheMouseGoes) {
  oxaPolyData& scan = addObject(boxMesh({6, -1, -9}, {8, 1, 9}), ObjectRole::UserMesh);
  axial.setParallelScale(20, true);
  const Point3d centre(7, 0, 0);
  // The ring starts at three tenths of the box's diagonal.
  const Point3d onRing = centre + Vec3d(0.315 * std::sqrt(332.0), 0, 0);

  const QPoint from = pixelOf(axial, onRing);
  // Chooses the widget direction that leads towards +y in the world, so that the expected turn
  // about z is positive whichever way the axial view faces.
  const QPoint step(0, pixelOf(axial, onRing + Vec3d(0, 1, 0)).y() > from.y() ? 1 : -1);
  send(axial, QEvent::MouseButtonPress, from);
  for (int i = 1; i <= 60; ++i) send(axial, QEvent::MouseMove, from + i * step);
  send(axial, QEvent::MouseButtonRelease, from + 60 * step);

  const QSize size = axial.getRenderWidget()->size();
  // Mouse travel as long as the widget's diagonal makes a full turn. In a widget of 800 by 600 the
  // diagonal is 1000, and 60 pixels give 21.6 degrees.
  const double angle = degToRad(360 * 60 / std::hypot(size.width(), size.height()));
  const ON_Xform expected = ON_Xform::Rotation(angle, {0, 0, 1}, {7, 0, 0});
  // Undoing the expected turn must leave the identity. This compares the whole matrix, so a
  // shifted centre or a change of size would show too.
  EXPECT_TRUE((expected.Inverse() * getObjectUserDataXform(&scan)).IsIdentity(1e-9));
  EXPECT_TRUE(boxOf(scan, axial).wasTurned());
}

TEST_F(ObjectWidgets, LockedObjectNeitherMovesNorGoes) {
  oxaPolyData& scan = addObject(cube(5));
  setIntAttribute(&scan, 1, "LockPosition");
  renderAll();
  send(axial, QEvent::MouseMove, pixelOf(axial, {5, 0, 0}));
  EXPECT_TRUE(showsText(axial, "Model (locked)"));
  pressDelete(axial, {5, 0, 0});
  // The press on it is told why nothing moves, and does not pan the slice under it instead.
  vtkCamera& camera = *axial.getRenderer()->GetActiveCamera();
  const Vec3d focus(camera.GetFocalPoint());
  drag(axial, pixelOf(axial, {5, 0, 0}), pixelOf(axial, {15, 0, 0}));
  EXPECT_THAT(objectHost.events, IsEmpty());
  EXPECT_THAT(host.commands, IsEmpty());
  EXPECT_THAT(objectHost.explained, ElementsAre(&scan));
  EXPECT_THAT(Vec3d(camera.GetFocalPoint()), IsNear(focus));
  // Beside it the press is the view's.
  drag(axial, pixelOf(axial, {25, 0, 0}), pixelOf(axial, {35, 0, 0}));
  EXPECT_EQ(objectHost.explained.size(), 1u);

  setIntAttribute(&scan, 0, "LockPosition");
  // Three key presses meet two answers: the one at x = 25 is beside the object and asks nothing,
  // the next is answered No, and the last Yes. Hence exactly one delete command.
  prompts.answers = {QMessageBox::No, QMessageBox::Yes};
  for (const Point3d& at : {Point3d(25, 0, 0), Point3d(5, 0, 0), Point3d(5, 0, 0)}) {
    pressDelete(axial, at);
  }
  EXPECT_EQ(prompts.shown.back().text, "Delete object Model?");
  EXPECT_THAT(host.commands, ElementsAre(std::pair(oxaGuiCommand::eDeleteObject, 0)));
}

TEST_F(ObjectWidgets, ClickActivatesAnotherObjectWithoutMovingIt) {
  oxaPolyData& first = addObject(cube(15));
  oxaPolyData& second = addObject(cube(4));
  // Inside the active one's outline the drag is its own.
  drag(axial, pixelOf(axial, {0, 0, 0}), pixelOf(axial, {3, 0, 0}));
  // The tolerance allows for mouse positions being rounded to whole pixels.
  EXPECT_NEAR(originOf(second).x(), 3, 0.3);

  // x = 15 lies on the first cube's outline and outside the second, which now ends at 7. The press
  // only changes the active object, and the rest of the drag must not move it.
  drag(axial, pixelOf(axial, {15, 0, 0}), pixelOf(axial, {20, 0, 0}));
  EXPECT_EQ(objectHost.active, &first);
  EXPECT_THAT(originOf(first), IsNear({0, 0, 0}));
}

TEST_F(ObjectWidgets, AClickOnTwoOutlinesActivatesTheNearer) {
  // Both outlines lie within the mouse's reach of either click.
  const double reach = 0.01 * SliceSpace(axial).diagonal();
  oxaPolyData& left = addObject(cube(5));
  oxaPolyData& right =
      addObject(cube(5), ObjectRole::Model, ON_Xform::Translation({0.8 * reach, 0, 0}));
  for (const auto& [x, nearer] : {std::pair(5.0, &left), std::pair(5 + 0.8 * reach, &right)}) {
    // An active object has precedence for a press, so none is left active and distance alone
    // decides.
    objectHost.active = nullptr;
    click(axial, pixelOf(axial, {x, 0, 0}));
    EXPECT_EQ(objectHost.active, nearer) << x;
  }
  EXPECT_THAT(originOf(left), IsNear({0, 0, 0}));
  EXPECT_THAT(originOf(right), IsNear({0.8 * reach, 0, 0}));
}

TEST_F(ObjectWidgets, ObserverMayDestroyTheObjectAtAnyEvent) {
  for (const unsigned long fatal : {kPress, vtkCommand::MouseMoveEvent, kRelease}) {
    addObject(cube(5));
    // Clears the objects from inside the notification, so the widget's own handler has to return,
    // and the rest of the drag has to run, with the object already gone.
    objectHost.afterEvent = [&](unsigned long event) {
      if (event == fatal) objects.clear();
    };
    drag(axial, pixelOf(axial, {5, 0, 0}), pixelOf(axial, {9, 0, 0}));
    EXPECT_THAT(objects, IsEmpty());
    EXPECT_THAT(axial.attachments().all<ObjectAttachment>(), IsEmpty());
  }
}

TEST_F(ObjectWidgets, PickGivesThePlacedSurfaceThatFacesTheCamera) {
  // The right factor acts first. The quarter turn about y takes (x, y, z) to (z, y, -x), so the
  // thin side of 4 lies along z, and the shift by 7 puts it between 5 and 9. The face towards the
  // camera is at z = 9.
  const ON_Xform placement =
      ON_Xform::Translation({0, 0, 7}) * ON_Xform::Rotation(std::numbers::pi / 2, {0, 1, 0});
  oxaPolyData& scan = addObject(boxMesh({-2, -9, -9}, {2, 9, 9}), ObjectRole::Model, placement);
  vtkCamera* camera = volume.getRenderer()->GetActiveCamera();
  camera->SetFocalPoint(0, 0, 0);
  camera->SetPosition(0, 0, 100);
  camera->SetViewUp(0, 1, 0);
  camera->SetParallelScale(15);
  volume.renderView(true);

  const Point3d at = worldToDisplay(*volume.getRenderer(), {4, -3, 9});
  const auto hit = boxOf(scan, volume).pickSurface(qRound(at.x()), qRound(at.y()));
  ASSERT_TRUE(hit);
  EXPECT_THAT(hit->point, IsNear({4, -3, 9}, 0.3));
  // Rounding to a pixel shifts the hit sideways only: the face is flat and seen straight on, so
  // its depth stays exact.
  EXPECT_NEAR(hit->point.z(), 9, 1e-5);
  EXPECT_THAT(hit->normal, IsNear({0, 0, 1}, 1e-6));
  boxOf(scan, volume).SetEnabled(false);
  EXPECT_FALSE(boxOf(scan, volume).pickSurface(qRound(at.x()), qRound(at.y())));
}

TEST_F(ObjectWidgets, SliderScalesInStepsAndBackToTheOwnSize) {
  oxaPolyData& tooth = addObject(boxMesh({2, 2, 2}, {12, 12, 12}), ObjectRole::Other);
  setUseScale(tooth, true);
  volume.renderView();
  const QSize size = volume.getRenderWidget()->size();
  // Maps a part of the track, 0 to 1, to a widget pixel. The track starts at a tenth of the width
  // and is 0.55 of it long, so 0.7 lies at 0.485 of the width.
  const auto knobAt = [&](double part) {
    return QPoint(qRound((0.1 + 0.55 * part) * size.width()), qRound(0.9 * size.height()));
  };

  click(volume, knobAt(0.7));
  const int steps = getScaleParameter(tooth, ScaleParameter::Global);
  const Box3d grown = buildPipeline(tooth).computeBoundingBox(true);
  EXPECT_GT(steps, 10);
  // Each step multiplies the size by 1.03, so 11 steps would take the edge of 10 to about 13.84,
  // while the centre stays at 7.
  EXPECT_NEAR(grown.extent().x(), 10 * std::pow(1.03, steps), 1e-9);
  EXPECT_THAT(grown.centre(), IsNear({7, 7, 7}, 1e-9));

  click(volume, knobAt(0.1));
  EXPECT_LT(getScaleParameter(tooth, ScaleParameter::Global), 0);
  // This position stands for no scaling. The placement must return to the identity, without a
  // remainder from the two earlier changes.
  click(volume, knobAt(0.345));
  EXPECT_TRUE(getObjectUserDataXform(&tooth).IsIdentity(1e-9));
}

TEST(MeshDisplay, LeavesTheSharedMeshAloneAndKeepsItsOpacity) {
  oxaPolyData object;
  const CFlatMesh plate = boxMesh({0, 0, 5.8F}, {1, 1, 6.2F});
  object.setPolyData(meshToPolyData(&plate));
  setIntAttribute(&object, 40, "Opacity");
  MeshDisplay& display = buildPipeline(object);

  ASSERT_TRUE(display.colorByHeightBands());
  EXPECT_EQ(display.mapper()->GetInput()->GetCellData()->GetScalars()->GetTuple1(0), 4);
  // The band colours belong to the mapper's input alone; the object's own mesh must get no
  // scalars.
  EXPECT_EQ(object.getMesh()->GetCellData()->GetScalars(), nullptr);
  // The result tells whether anything changed, so a repeated call gives false.
  EXPECT_TRUE(display.setViewHighlight(true));
  EXPECT_FALSE(display.setViewHighlight(true));
  EXPECT_TRUE(display.setViewHighlight(false));
  // The attribute is in percent, and the highlight must give the opacity back when it goes.
  EXPECT_DOUBLE_EQ(display.viewActor()->GetProperty()->GetOpacity(), 0.4);
}

TEST(MouseMoveObserver, WorksWhileTheButtonIsDownAndMayDestroyItself) {
  int rests = 0;
  std::unique_ptr<oxaMouseMoveObserver> observer;
  const auto onRest = [&] {
    // The second call destroys the observer while its own callback is still running.
    if (++rests == 2) observer.reset();
  };
  observer = std::make_unique<oxaMouseMoveObserver>(onRest, std::chrono::milliseconds(5));
  observer->buttonPressed();
  observer->buttonReleased();
  observer->mouseMoved();
  test::awaitTimersDue(std::chrono::milliseconds(5));
  // The button was released before the move, so the rest is not reported.
  EXPECT_EQ(rests, 0);
  // No mouse move follows this press, yet two calls are needed to reset the observer: it keeps
  // reporting while the button is down.
  observer->buttonPressed();
  EXPECT_TRUE(test::waitUntil([&] { return !observer; }));
}

}  // namespace
}  // namespace test
