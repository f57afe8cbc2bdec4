/*
 * Drives the 3-D view's camera by presets, drags, the wheel, saved text and resets, and picks
 * points on what it shows. The tests set the case's state in the fixture's host and act on the
 * view. They then read the VTK camera itself or project world points to pixels.
 */
#include <vtkPiecewiseFunction.h>
#include <vtkPolyDataMapper.h>
#include <vtkSmartVolumeMapper.h>
#include <vtkSphereSource.h>
#include <vtkVolume.h>
#include <vtkVolumeProperty.h>

#include "tests/support/comma_locale.h"
#include "tests/views/four_views.h"
#include "views/camera_state.h"
#include "widgets/camera/arcball_style.h"

namespace {

using Camera = test::FourViews;
using test::IsNear;

// The normal points from the focal point back to the camera: {0, -1, 0} is a camera on the -y
// side.
Vec3d towardsCamera(CTarveluneView& view) {
  return Vec3d(view.getRenderer()->GetActiveCamera()->GetViewPlaneNormal());
}

TEST_F(Camera, PresetsLookFromTheSideTheyName) {
  const Vec3d sides[] = {{0, -1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
  for (int preset = 1; preset <= 5; ++preset) {
    ASSERT_TRUE(volume.setCameraPreset(preset));
    EXPECT_THAT(towardsCamera(volume), IsNear(sides[preset - 1], 1e-9));
  }
  // Preset 6 depends on the jaw; just the sign of z is checked, so a slanted view passes.
  for (const bool lowerJaw : {true, false}) {
    host.viewed.lowerJaw = lowerJaw;
    volume.setCameraPreset(6);
    EXPECT_EQ(towardsCamera(volume).z() > 0, lowerJaw);
  }
  EXPECT_FALSE(axial.setCameraPreset(1));
}

TEST_F(Camera, TheSceneFollowsADragFromWhereverTheCameraWasPut) {
  host.viewed.lowerJaw = false;
  volume.setCameraAboveBitePlane();
  EXPECT_THAT(towardsCamera(volume), IsNear({0, 0, -1}, 1e-9));
  EXPECT_THAT(volume.getCameraFrame().up, IsNear({0, -1, 0}, 1e-9));

  volume.setParallelScale(20, true);
  // On the camera's side of the origin, a point goes along with the mouse as the scene turns; one
  // behind would go the other way.
  const Point3d front(0, 0, -10);
  const QPoint before = pixelOf(volume, front);
  drag(volume, before, before + QPoint(30, -20));
  const QPoint moved = pixelOf(volume, front) - before;
  EXPECT_THAT(moved.x(), testing::AllOf(testing::Gt(10), testing::Lt(30)));
  EXPECT_THAT(moved.y(), testing::AllOf(testing::Lt(-10), testing::Gt(-30)));
}

TEST_F(Camera, TheWheelZoomsWithinLimits) {
  struct Case {
    double from;
    bool inverted;
    double to;
  };
  // One notch is a factor of 1.21, which divides when inverted. The last two meet the limits: 2.2
  // / 1.21 = 1.82 stops at 2, and 1200 * 1.21 = 1452 stops at 1300.
  for (const Case& c :
       {Case{100, false, 121}, {121, true, 100}, {2.2, true, 2}, {1200, false, 1300}}) {
    host.options.invertZoom = c.inverted;
    volume.setParallelScale(c.from, false);
    volume.getArcballStyle()->OnMouseWheelForward();
    EXPECT_NEAR(volume.getRenderer()->GetActiveCamera()->GetParallelScale(), c.to, 1e-9);
  }
}

TEST_F(Camera, ItsTextRestoresItUnderAnyLocale) {
  const CommaLocale comma;
  volume.setCameraPreset(6);
  volume.zoomToPoint({1.25, 2, 3}, 10, false);
  const Vec3d side = towardsCamera(volume);
  const std::string text = getCameraState(volume);
  EXPECT_THAT(text, testing::StartsWith("setCamera=3;1.25;"));
  EXPECT_EQ(text.back(), '\0');
  EXPECT_EQ(parseCameraFields(text).size(), 30u);

  volume.setCameraPreset(2);
  volume.zoomToPoint({}, 50, false);
  ASSERT_TRUE(applyCameraState(views, text));
  // With no mouse move this turn must change nothing; a style that kept its orientation from
  // before would swing the restored camera away.
  volume.getArcballStyle()->Rotate();
  EXPECT_THAT(towardsCamera(volume), IsNear(side, 1e-5));
  EXPECT_THAT(volume.getCameraFrame().origin, IsNear({1.25, 2, 3}));

  // Refused are a text cut after 40 characters and two in which 4 or 1e30 replaces the first 11,
  // setCamera=3.
  for (const std::string& bad :
       {text.substr(0, 40), "4" + text.substr(11), "1e30" + text.substr(11)}) {
    EXPECT_FALSE(applyCameraState(views, bad)) << bad;
  }
}

TEST_F(Camera, AResetShowsTheWhole3DScene) {
  vtkNew<vtkSphereSource> sphere;
  sphere->SetRadius(30);
  vtkNew<vtkPolyDataMapper> mapper;
  mapper->SetInputConnection(sphere->GetOutputPort());
  vtkNew<vtkActor> actor;
  actor->SetMapper(mapper);
  volume.getRenderer()->AddActor(actor);
  volume.setCameraPreset(1);
  volume.resetCamera(true);
  const QRect shown = volume.getRenderWidget()->rect();
  // Seen along y, these ends lie on the sphere's outline; the ends on the y axis would fall in the
  // middle and prove nothing.
  for (const Point3d& end : {Point3d(0, 0, 30), Point3d(0, 0, -30), Point3d(30, 0, 0)}) {
    EXPECT_TRUE(shown.contains(pixelOf(volume, end))) << end.x() << " " << end.z();
  }
}

TEST_F(Camera, APickOnTheBoneIgnoresWhatLiesInFront) {
  vtkNew<vtkActor> actors[2];
  for (const int i : {0, 1}) {
    vtkNew<vtkSphereSource> sphere;
    sphere->SetRadius(10 + 5 * i);
    // Finer than VTK's default of 8 steps, whose flat faces would lie up to 0.76 inside radius 10,
    // past the 0.2 allowed below.
    sphere->SetThetaResolution(60);
    sphere->SetPhiResolution(60);
    vtkNew<vtkPolyDataMapper> mapper;
    mapper->SetInputConnection(sphere->GetOutputPort());
    actors[i]->SetMapper(mapper);
    volume.getRenderer()->AddActor(actors[i]);
  }
  host.bone.surfaceActor = actors[0];
  volume.resetCamera(true);
  std::vector<Point3d> picked;
  QObject::connect(&volume, &vtkView_1::doVolumePicked, [&](const CPointOnMesh& point) {
    // The volume's stand-in carries each point.
    EXPECT_EQ(point.getProp(), static_cast<vtkProp3D*>(volume.getVolumePointActor()));
    picked.push_back(Point3d(point.getPoint().data()));
  });
  const Point3d middle = worldToDisplay(*volume.getRenderer(), {});
  volume.pickOnVolume(middle.x(), middle.y());
  volume.pickOnVolume(1, 1);

  vtkNew<vtkSmartVolumeMapper> mapper;
  mapper->SetInputData(
      test::volumeOf<short>({-12, -12, -12}, {0.5, 0.5, 0.5}, {49, 49, 49},
                            [](const Point3d& p) { return 1600 - 100 * p.length(); }));
  vtkNew<vtkPiecewiseFunction> opacity;
  // Opacity leaves 0 at the value 550, at radius 10.5, and reaches 0.5 at 800, at radius 8, so a
  // pick that stopped at the first trace of the volume would lie too far out.
  opacity->AddSegment(550, 0, 1050, 1);
  vtkNew<vtkVolume> rendering;
  rendering->SetMapper(mapper);
  rendering->GetProperty()->SetScalarOpacity(opacity);
  volume.getRenderer()->AddVolume(rendering);
  EXPECT_TRUE(volume.pickOnVolume(middle.x(), middle.y()));
  // The bone level of 800 lies at radius 8.
  EXPECT_THAT(picked, testing::ElementsAre(IsNear({0, -10, 0}, 0.2), IsNear({0, -8, 0}, 0.2)));
}

}  // namespace
