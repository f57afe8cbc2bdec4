/*
 * Moves the slices of the four views through a volume that holds a single bead, and checks the
 * crossing point and where the bead shows in the rendered pictures. Further tests attach an arch
 * that the coronal and sagittal slices follow, flip views and compare the side labels with where
 * known points appear. The last two fit a plane widget to the crossing and measure how translucent
 * props are blended.
 */
#include <vtkActor.h>
#include <vtkPlaneSource.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>

#include "tests/views/four_views.h"
#include "widgets/slice_plane_widget.h"

namespace {

using Slices = test::FourViews;
using test::IsNear;

TEST_F(Slices, ABeadAppearsInAllThreeAfterMovingToIt) {
  const Point3d bead(17, -11, 8);
  loadBead(bead);
  // Run with a default scene box and with one off to the side, which ends at x = 10 and so leaves
  // out the bead at 17: the scene's extent must not affect where the slices go.
  for (const Box3d& mesh : {Box3d(), Box3d({-90, -20, -5}, {10, 75, 60})}) {
    host.scene = mesh;
    // Goes away from the bead first; otherwise seeing it afterwards would prove nothing.
    volume.moveSliceToPoint({-30, 20, -15}, true, true);
    for (CTarveluneView* view : views.sliceViews()) ASSERT_FALSE(beadIn(*view));

    ASSERT_TRUE(volume.moveSliceToPoint(bead, true, true));
    EXPECT_THAT(views.getSliceCrossing()->point, IsNear(bead, 0.06));
    for (CTarveluneView* view : views.sliceViews()) {
      const auto seen = beadIn(*view);
      ASSERT_TRUE(seen);
      const int* size = view->getRenderWindow()->GetSize();
      // The middle of the pixel positions is (size - 1) / 2, for instance 399.5 for a width of
      // 800. Being within 4 of it shows that each view was also centred on the point.
      EXPECT_LT((*seen - QPointF(size[0] - 1, size[1] - 1) / 2).manhattanLength(), 4);
    }
  }
}

TEST_F(Slices, ABeadAppearsInTheSlicesAlongTheArchAndInThePanorama) {
  const Point3d bead(19, -19, 6);
  loadBead(bead);
  attachArch();
  for (const bool panorama : {false, true}) {
    coronal.setPanoramaMode(panorama);
    // The panorama and the plain slice are different pictures, so the camera is fitted again after
    // each switch.
    coronal.resetCamera(false);
    volume.moveSliceToPoint({-20, -10, -10}, true, true);
    for (CTarveluneView* view : views.sliceViews()) ASSERT_FALSE(beadIn(*view));

    // Only a point that is picked in the panorama changes its depth.
    if (panorama) coronal.moveSliceToPoint(bead, false, false);
    volume.moveSliceToPoint(bead, true, true);
    EXPECT_THAT(views.getSliceCrossing()->point, IsNear(bead, 0.15)) << panorama;
    for (CTarveluneView* view : views.sliceViews()) EXPECT_TRUE(beadIn(*view)) << panorama;
  }
  // The loop ends with the panorama switched on, so the coronal view is found under this type
  // until the mode is switched off.
  EXPECT_EQ(views.getViewByType(ViewType::Panorama), &coronal);
  coronal.setPanoramaMode(false);
  EXPECT_EQ(views.getViewByType(ViewType::Panorama), nullptr);
}

TEST_F(Slices, ThePickingViewAndAFrozenAxialViewStay) {
  loadBead({});
  const Point3d before = views.getSliceCrossing()->point;
  axial.setFrozen(true);
  sagittal.moveSliceToPoint({10, 11, 12}, false, false);
  // Only y follows. The sagittal view, in which the point was picked, keeps its x, and the frozen
  // axial view keeps its z.
  EXPECT_THAT(views.getSliceCrossing()->point, IsNear({before.x(), 11, before.z()}, 0.05));
}

TEST_F(Slices, TheCoronalPlaneKeepsItsDistanceFromTheArchWhileScrolling) {
  loadBead({});
  for (const bool toggles : {true, false}) {
    host.options.autoToggleViews = toggles;
    attachArch();
    coronal.setSlicePlane({0, -28, 0}, {0, 1, 0});
    // The slices go up, down and up again, so that an error building up while scrolling would
    // show.
    for (const int slice : {1100, 900, 1400}) {
      ASSERT_TRUE(sagittal.setSliceNumber(slice));
      const Point3d crossing = views.getSliceCrossing()->point;
      // A plane that stayed flat at y = -28 would fail away from the middle: at x = 20 the
      // crossing would be 34.4 from the z axis. It has to turn along with the arch.
      EXPECT_NEAR(std::hypot(crossing.x(), crossing.y()), 28, 0.05) << toggles << ' ' << slice;
    }
  }
}

TEST_F(Slices, ThePatientsLeftIsOnTheSideLabelledL) {
  const Point3d onPatientsLeft(25, 0, 0);
  loadBead(onPatientsLeft);
  host.options.showOrientation = true;
  const int middle = axial.getRenderWindow()->GetSize()[0] / 2;
  EXPECT_GT(beadIn(axial)->x(), middle) << "seen from the feet at first";

  for (const Vec3d& normal : {Vec3d(0, 0, 1), Vec3d(0, 0, -1), Vec3d(0.2, -0.3, 1)}) {
    for (const bool flipped : {false, true}) {
      // The plane passes through the bead, which therefore stays visible at every tilt.
      axial.setSlicePlane(onPatientsLeft, normal);
      views.setSliceViewFlipped(ViewType::Axial, flipped);
      const bool beadIsRight = beadIn(axial).value().x() > middle;
      // The label is compared with the side where the bead is really seen, so the check holds for
      // views from above, from below and mirrored.
      EXPECT_EQ(textsIn(axial).at("L") > middle, beadIsRight) << normal << ' ' << flipped;
      EXPECT_NE(textsIn(axial).at("R") > middle, beadIsRight);
    }
  }
}

TEST_F(Slices, TheCheekIsOnTheSideLabelledBuccal) {
  loadBead({});
  host.options.showOrientation = true;
  // The bits of the number are four independent switches: automatic toggling, the arch's
  // direction, the flip and the side of the jaw. For example, 13 = 8 + 4 + 1 means toggling on,
  // attachArch(false), flipped and x = 20.
  for (int variant = 0; variant < 16; ++variant) {
    host.options.autoToggleViews = variant & 1;
    attachArch(variant & 2);
    views.setSliceViewFlipped(ViewType::Sagittal, variant & 4);
    const Point3d onArch(variant & 8 ? 20 : -20, -15, 0);
    axial.moveSliceToPoint(onArch, true, false);
    const auto texts = textsIn(sagittal);
    // Scaling by 1.2 takes (20, -15, 0) to (24, -18, 0), outwards from the arch. Whether that
    // point appears further right tells on which side the cheek is, and the labels must agree.
    EXPECT_EQ(texts.at("Bucc.") > texts.at("Ling."),
              pixelOf(sagittal, 1.2 * onArch).x() > pixelOf(sagittal, onArch).x())
        << variant;
  }
}

TEST_F(Slices, ThePanoramaHasThePatientsLeftOnTheRightAndNoSideLabels) {
  const Point3d bead(20, -15, 0);
  loadBead(bead);
  host.options.showOrientation = true;
  for (const bool fromPatientsRight : {true, false}) {
    attachArch(fromPatientsRight);
    // The flip changes together with the direction of the arch, so that both rounds should show
    // the patient's left on the right.
    views.setSliceViewFlipped(ViewType::Coronal, !fromPatientsRight);
    coronal.setPanoramaMode(true);
    coronal.resetCamera(false);
    coronal.centerOnPoint({0, -25, 0});
    EXPECT_GT(beadIn(coronal).value().x(), coronal.getRenderWindow()->GetSize()[0] / 2 + 20);
    EXPECT_THAT(textsIn(coronal), testing::IsEmpty());
    // Leaves the panorama before the next arch is attached.
    coronal.setPanoramaMode(false);
  }
}

TEST_F(Slices, ThePlanePolygonLiesAroundTheCrossing) {
  loadBead({});
  volume.moveSliceToPoint({5, 6, 7}, false, false);
  vtkNew<oxaImplicitPlaneWidget2> widget;
  // A VTK widget needs its interactor before it can be enabled.
  widget->SetInteractor(volume.getInteractor());
  widget->SetEnabled(true, false);
  axial.setPlaneWidget(widget);
  ASSERT_TRUE(axial.fitPlaneWidgetToCursor());
  const double* bounds = widget->GetRepresentation()->GetBounds();
  // Only the x and y bounds are compared here: 5 ± 30 and 6 ± 15 around the crossing at (5, 6, 7).
  EXPECT_THAT(std::vector(bounds, bounds + 4),
              testing::Pointwise(testing::DoubleNear(0.05), {-25, 35, -9, 21}));
  // The box is 20 mm high; the arrows that are not drawn reach 0.3 of its diagonal of 70 mm.
  EXPECT_LT(bounds[4], 7 - 21);
  EXPECT_GT(bounds[5], 7 + 21);

  volume.resetCamera(false);
  volume.setCameraPreset(4);
  const QImage picture = volume.getRenderWidget()->capture();
  // The red channel tells the two apart, since white is high in it and blue is low.
  EXPECT_GT(qRed(picture.pixel(picture.rect().center())), 150) << "white over the blue";
}

// A slice view draws its translucent props over the picture in the order they were added, the
// later over the earlier, each blended once: c * a + under * (1 - a).
TEST_F(Slices, TranslucentPropsAreBlendedOverOneAnotherInTheOrderTheyCameIn) {
  loadBead({30, 30, 0});
  axial.renderView();
  vtkCamera& camera = *axial.getRenderer()->GetActiveCamera();
  const Point3d focus(camera.GetFocalPoint());
  const Vec3d towardsEye = (Point3d(camera.GetPosition()) - focus).normalized();
  const Vec3d up(camera.GetViewUp());
  // Up times the direction towards the eye points right on the screen, so the squares face the
  // camera however the slice is oriented.
  const Vec3d right = cross(up, towardsEye);
  std::vector<vtkNew<vtkActor>> squares(2);
  // A red square left of the middle, a blue one right of it, overlapping in the middle.
  for (int i = 0; i < 2; ++i) {
    // One unit in front of the slice. Seen from the middle, red spans -8 to 2 and blue -2 to 8, so
    // they overlap between -2 and 2.
    const Point3d corner = focus + 1.0 * towardsEye + (i == 0 ? -8.0 : -2.0) * right - 5.0 * up;
    vtkNew<vtkPlaneSource> plane;
    plane->SetOrigin(corner.data());
    plane->SetPoint1((corner + 10.0 * right).data());
    plane->SetPoint2((corner + 10.0 * up).data());
    vtkNew<vtkPolyDataMapper> mapper;
    mapper->SetInputConnection(plane->GetOutputPort());
    squares[i]->SetMapper(mapper);
    squares[i]->GetProperty()->SetColor(i == 0 ? 1 : 0, 0, i == 0 ? 0 : 1);
    squares[i]->GetProperty()->SetOpacity(0.5);
    // Shading would change the colours, and the sums below need them exact.
    squares[i]->GetProperty()->LightingOff();
    axial.getRenderer()->AddActor(squares[i]);
  }
  axial.renderView();
  const QImage picture = axial.getRenderWidget()->capture();
  const auto colourAt = [&](const Point3d& point) {
    return picture.pixel(picturePixelOf(axial, point));
  };
  // Beyond both squares, so this is the bare picture, taken as the background for the other three
  // points.
  const QRgb under = colourAt(focus + 15.0 * right);
  const QRgb red = colourAt(focus - 6.0 * right);
  const QRgb both = colourAt(focus);
  const QRgb blue = colourAt(focus + 6.0 * right);
  EXPECT_NEAR(qRed(red), 0.5 * 255 + 0.5 * qRed(under), 2);
  EXPECT_NEAR(qBlue(blue), 0.5 * 255 + 0.5 * qBlue(under), 2);
  // Red is halved again by the blue drawn over it. On black, the overlap has about 64 of red and
  // 128 of blue; the opposite order would swap them.
  EXPECT_NEAR(qRed(both), 0.25 * 255 + 0.25 * qRed(under), 2) << "the red under the blue";
  EXPECT_NEAR(qBlue(both), 0.5 * 255 + 0.25 * qBlue(under), 2);
  for (auto& square : squares) axial.getRenderer()->RemoveActor(square);
}

}  // namespace
