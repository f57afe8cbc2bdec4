/*
 * Drives the image viewer in a rendered window and checks slices by their geometry and by the grey
 * of single pixels. Volumes are filled from functions of position: a linear ramp, whose value is
 * known at each point, or a bead that is bright on slices passing through it. Plane, slice number,
 * panorama curve and camera are then changed through the viewer, and the picture is compared with
 * what the function gives at that place. The fixture supplies the viewer, plane, camera and host
 * that the cases share.
 */
#include <vtkParametricSpline.h>
#include <vtkPoints.h>

#include "slicing/image_reslice.h"
#include "tests/widgets/slice_window.h"
#include "widgets/viewport.h"

namespace {

using ImageViewer = test::SliceWindow;
using std::numbers::pi;
using test::IsNear;

// Linear interpolation reproduces such a field without error, so a wrong value points to a wrong
// position. The three factors differ, which exposes swapped axes.
double ramp(const Point3d& p) { return 100 + 2 * p.x() - 3 * p.y() + 5 * p.z(); }

auto beadAt(const Point3d& centre) {
  // The centre is captured by value, as callers also pass temporaries.
  return [centre](const Point3d& p) { return distanceBetween(p, centre) < 1.6 ? 1000 : 0; };
}

// A half circle of radius 20 at height 3, from (-20, 0) through the front at (0, -20) to (20, 0).
vtkSmartPointer<vtkParametricSpline> archSpline() {
  vtkNew<vtkPoints> points;
  for (int i = 0; i <= 24; ++i) {
    points->InsertNextPoint(-20 * std::cos(pi * i / 24), -20 * std::sin(pi * i / 24), 3);
  }
  auto spline = vtkSmartPointer<vtkParametricSpline>::New();
  spline->SetPoints(points);
  return spline;
}

TEST_F(ImageViewer, ALinearFieldIsExactOnAxisAndObliquePlanes) {
  load(ramp);
  // Ends 2 short of the volume's sides at 30 in x, to keep clear of pixels whose interpolation
  // reaches past the edge.
  const Box3d inside({-28, -28, -18}, {28, 28, 18});
  for (const Vec3d normal : {Vec3d(0, 0, 1), Vec3d(0, 0, -1), Vec3d(1, 0, 0), Vec3d(0, -1, 0),
                             Vec3d(1, 2, 3), Vec3d(-5, 1, 0.2)}) {
    viewer->setPlaneNormal(normal);
    viewer->placePlane({1.3, -2.1, 4.4});
    EXPECT_THAT(viewer->GetPlaneNormal(), IsNear(normal.normalized()));
    const SliceRectangle rectangle = plane->getRectangle();
    EXPECT_NEAR(dot(rectangle.origin - Point3d(1.3, -2.1, 4.4), normal), 0, 1e-9);

    for (const int interpolation : {1, 2}) {
      plane->SetResliceInterpolate(interpolation);
      viewer->GetReslice()->Update();
      vtkImageData* picture = viewer->GetReslice()->GetOutput();
      const int* size = picture->GetDimensions();
      int checked = 0;
      for (int y = 0; y < size[1]; y += 3) {
        for (int x = 0; x < size[0]; x += 3) {
          // Pixels are sampled at their centres, hence the half: in a picture 100 wide, pixel 0
          // lies at 0.005 of the width.
          const Point3d point = rectangle.at((x + 0.5) / size[0], (y + 0.5) / size[1]);
          if (!inside.contains(point)) continue;
          ASSERT_NEAR(picture->GetScalarComponentAsDouble(x, y, 0, 0), ramp(point), 1e-3) << normal;
          ++checked;
        }
      }
      // Without a minimum, a plane that missed the volume would pass with nothing compared.
      EXPECT_GT(checked, 200);
    }
  }
}

TEST_F(ImageViewer, TheSliceThroughABeadShowsItAlsoWhenAScanSticksOut) {
  const Point3d bead(17, -12, 15);
  // The scene reaches -75 in x, past the volume's side at -30, so slice numbers cannot be counted
  // from the volume's edge alone.
  host.scene = {{-75, -10, -10}, {10, 90, 66}};
  load(beadAt(bead));
  for (const int orientation : {2, 1, 0}) {
    viewer->SetSliceOrientation(orientation);
    lookAt({0, 0, 0});
    EXPECT_EQ(greyAt(pixelOf(bead)), 0);
    const int slice = viewer->getSliceIndexFromPoint(bead);
    viewer->SetSlice(slice);
    EXPECT_NEAR(viewer->GetPlaneCenter()[orientation], bead[orientation], 0.04);
    EXPECT_EQ(viewer->GetSlice(), slice);
    EXPECT_EQ(greyAt(pixelOf(bead)), 255);

    viewer->SetSlice(viewer->getPanoramaSliceIndex(-4));
    EXPECT_NEAR(viewer->GetPlaneCenter()[orientation], bead[orientation] - 4, 0.11);
    // Four millimetres back is beyond the bead's radius of 1.6, so the same pixel turns black.
    EXPECT_EQ(greyAt(pixelOf(bead)), 0);
  }
}

// The patient's left is +x, the face is at -y and the head's top at +z.
TEST_F(ImageViewer, SidesOfThePatientLandWhereTheViewSideSays) {
  load(beadAt({10, -12, 8}));
  // The window is 400 pixels wide with five to a millimetre, so the bead lies at 200 plus or minus
  // 5 times its coordinates. In the first view, x = 10 gives 150 and y = -12 gives 260, with the
  // face upwards; the other side mirrors x to 250.
  const struct {
    Vec3d normal;
    int side;
    Pixel bead;
  } views[] = {{{0, 0, 1}, 1, {150, 260}},  {{0, 0, 1}, -1, {250, 260}},
               {{0, -1, 0}, 1, {250, 240}}, {{0, -1, 0}, -1, {150, 240}},
               {{1, 0, 0}, 1, {140, 240}},  {{1, 0, 0}, -1, {260, 240}}};
  for (const auto& view : views) {
    viewer->setPlaneNormal(view.normal);
    viewer->placePlane({10, -12, 8});
    viewer->setViewSide(view.side, true);
    EXPECT_EQ(greyAt(view.bead), 255) << view.normal << " side " << view.side;
    EXPECT_THAT(*plane->pickPositionOnPlane(view.bead[0], view.bead[1], renderer),
                IsNear({10, -12, 8}, 1e-6));
  }
}

TEST_F(ImageViewer, ANewOrientationPutsThePlaneWhereItsNumberSays) {
  load(ramp);
  viewer->SetSliceOrientation(oxaImageViewer::kSagittal);
  // 1800 steps cover the 60 mm from -30 to 30, so half of them lead to 0.
  EXPECT_EQ(viewer->GetSliceMax(), 120 * 15);
  viewer->SetSlice(viewer->GetSliceMax() / 2);
  EXPECT_THAT(viewer->GetPlaneCenter(), IsNear({0, 0, 0}, 1e-9));
  viewer->SetSlice(5000);
  // A number past the end is held at the last slice, the volume's side.
  EXPECT_NEAR(viewer->GetPlaneCenter().x(), 30, 1e-9);
  EXPECT_EQ(viewer->GetSlice(), 1800);
}

TEST_F(ImageViewer, WithoutAVolumeSlicesRunThroughTheScene) {
  viewer->SetSliceOrientation(oxaImageViewer::kCoronal);
  viewer->SetSlice(7);
  // With neither volume nor scene there is just slice 0.
  EXPECT_EQ(viewer->GetSlice(), 0);
  host.scene = {{0, 0, 0}, {20, 30, 60}};
  // The range is worked out again here, after the scene has been given its extent.
  viewer->UpdateSliceRange();
  viewer->SetSlice(viewer->getSliceIndexFromPoint({0, 12, 0}));
  EXPECT_NEAR(viewer->GetPlaneCenter().y(), 12, 0.02);
}

TEST_F(ImageViewer, CrossSectionsPassThroughTheCurveAndMayFlipOnItsFarHalf) {
  load(ramp);
  viewer->attachPanoramaCurve(archSpline());
  // The middle of 2250 slices, which is the foremost point of the arch.
  EXPECT_EQ(viewer->getCurrentSlice(), 1125);
  EXPECT_THAT(*viewer->getPanoramaPoint(), IsNear({0, -20, 3}, 0.01));

  // The point at 45 degrees on the half circle's second part, about (14.14, -14.14). Its height 9
  // plays no part: the curve's point is at height 3.
  const double side = 20 * std::sqrt(0.5);
  const int slice = viewer->getSliceIndexFromPoint({side, -side, 9});
  for (const bool flip : {false, true}) {
    viewer->SetSlice(slice, flip);
    EXPECT_EQ(viewer->isPlaneNormalFlipped(), flip);
    EXPECT_THAT(viewer->GetPlaneNormal(),
                IsNear((flip ? -1 : 1) * Vec3d(side, side, 0) / 20, 0.05));
    EXPECT_THAT(*viewer->getPanoramaPoint(), IsNear({side, -side, 3}, 0.05));
    EXPECT_EQ(viewer->getPanoramaSliceIndex(0), slice);
    // The slices cover 80 mm more than the half circle's 20 * pi, about 15.75 to a millimetre, so
    // 5 mm is some 79 slices. Along a flipped normal the same step leads back along the curve.
    EXPECT_NEAR(viewer->getPanoramaSliceIndex(5) - slice, (flip ? -5 : 5) * 2250 / (80 + 20 * pi),
                1);
  }

  ASSERT_TRUE(viewer->setPanoramaSlicePosition(1.25, true));
  // Flipping was allowed, but this position is on the curve's first half, where the normal keeps
  // its direction.
  EXPECT_FALSE(viewer->isPlaneNormalFlipped());
  EXPECT_NEAR(dot(viewer->GetPlaneCenter() - Point3d(-side, -side, 3), viewer->GetPlaneNormal()), 0,
              1e-4);
}

TEST_F(ImageViewer, ThePanoramaShowsABeadWhereItsCoordinatesSayAndPicksIt) {
  const Point3d bead(15, -20, -7);
  load(beadAt(bead));
  viewer->setPlaneNormal({0, -1, 0});
  viewer->placePlane({0, 6, 0});
  const auto spline = archSpline();
  const VtkSplineCurve curve(*spline);
  viewer->showPanorama(&curve);
  lookAt(viewer->GetPlaneCenter());

  const Pixel pixel = pixelOf(*viewer->GetReslice()->getCoordinates(bead));
  EXPECT_GT(pixel[0], kSize / 2) << "seen from the front, the patient's left is on the right";
  // The bead is 25 from the arch's centre, 5 outside the curve, so the panorama along the curve
  // itself misses it.
  EXPECT_EQ(greyAt(pixel), 0);
  viewer->SetSlice(viewer->getSliceIndexFromPoint(bead));
  EXPECT_EQ(greyAt(pixel), 255);
  plane->UpdateCursor(pixel[0], pixel[1], renderer);
  EXPECT_THAT(plane->getPickedWorldPosition(), IsNear(bead, 0.2));
  EXPECT_EQ(plane->GetCurrentImageValue(), 1000);

  viewer->showPanorama(nullptr);
  // Leaving the panorama brings back the flat plane placed before it.
  EXPECT_THAT(viewer->GetPlaneCenter(), IsNear({0, 6, 0}, 1e-9));
}

TEST_F(ImageViewer, WindowAndLevelSetTheGreyAndAVolumeTakenAwayLeavesNoPicture) {
  // Set before the volume is loaded, and checked right after. Without interpolation the three
  // values meet in sharp steps.
  host.interpolationOff = true;
  load([](const Point3d& p) { return p.x() < 0 ? -1000 : p.y() < 0 ? 1000 : 3000; });
  EXPECT_EQ(plane->GetResliceInterpolate(), 0);
  // The window spans the values from -1000 to 3000, and the level is their middle.
  EXPECT_EQ(viewer->GetColorWindow(), 4000);
  EXPECT_EQ(viewer->GetColorLevel(), 1000);
  viewer->SetSliceOrientation(oxaImageViewer::kAxial);
  EXPECT_NEAR(greyAt(pixelOf({9, -9, 0})), 128, 2);
  viewer->SetColorWindow(-4000);
  // A negative window reverses the greys, so the lowest value becomes white.
  EXPECT_EQ(greyAt(pixelOf({-9, 0, 0})), 255);
  viewer->SetColorWindow(400);
  viewer->SetColorLevel(500);
  // The window now runs from 300 to 700: -1000 falls below it and 1000 above.
  EXPECT_EQ(greyAt(pixelOf({-9, 0, 0})), 0);
  EXPECT_EQ(greyAt(pixelOf({9, -9, 0})), 255);

  viewer->SetInputData(nullptr);
  viewer->GetRenderWindow()->Render();
  EXPECT_EQ(greyAt(pixelOf({9, -9, 0})), 0);
}

}  // namespace

namespace {

TEST_F(ImageViewer, TheViewportSpansWhatTheCameraShowsOnTheSlice) {
  load(ramp);
  viewer->setPlaneNormal({1, 2, 3});
  viewer->placePlane({1.3, -2.1, 4.4});
  viewer->Render();
  const auto corners = getViewportWorldCorners(*viewer);
  ASSERT_TRUE(corners);
  const Vec3d normal = viewer->GetPlaneNormal();
  for (const Point3d& corner :
       {corners->lowerLeft, corners->lowerRight, corners->upperLeft, corners->upperRight}) {
    EXPECT_NEAR(dot(corner - viewer->GetPlaneCenter(), normal), 0, 1e-6) << "on the slice";
  }
  // 400 pixels at five a millimetre.
  EXPECT_NEAR(distanceBetween(corners->lowerLeft, corners->lowerRight), 80, 1e-6);
  EXPECT_NEAR(getViewportWorldDiagonal(*viewer).value(), 80 * std::sqrt(2), 1e-6);
  // The projection onto the viewing direction equals the full distance only if both centres lie on
  // one line of sight.
  EXPECT_NEAR(std::abs(dot(corners->farCentre - corners->nearCentre,
                           Vec3d(camera->GetDirectionOfProjection()))),
              distanceBetween(corners->farCentre, corners->nearCentre), 1e-6)
      << "along the line of sight";
}

}  // namespace
