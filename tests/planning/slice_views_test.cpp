/*
 * Drives the slice views of a loaded case with simulated drags, clicks, wheel turns and GUI
 * commands, then checks where the three cutting planes cross, which way their normals point and
 * what the views draw. The fixture shows a phantom volume in its constructor, so each of its tests
 * starts on a document of its own with the slices crossing at kPhantomCentre. Tests turn patient
 * points into pixels with pixelOf, drag between those pixels and read the result back from
 * crossing(), the cameras or the text labels. The arch and the selected object reach the views as
 * plain pointers in views.subjects, set before the slice mode that uses them. Tests that must
 * destroy the document early, or start it without a volume, build a ViewedDocument themselves.
 */
#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkInteractorObserver.h>
#include <vtkRenderer.h>
#include <vtkTextActor.h>

#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

#include "anatomy/nerves/nerve.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/commands/command_router.h"
#include "planning/display/display_state.h"
#include "planning/export/surgical_plan.h"
#include "planning/objects/case_objects.h"
#include "planning/views/window_level.h"
#include "planning/workflow/workflow.h"
#include "slicing/image_reslice.h"
#include "tests/casefile/samples.h"
#include "tests/planning/viewed_document.h"
#include "tests/support/near.h"

namespace {

using namespace test;
using enum oxaGuiCommand;

// Radians in one degree, so 15 * kDegree is an angle that std::sin and std::cos accept.
constexpr double kDegree = std::numbers::pi / 180;

// Stands in for the user's selection: whatever pose a test writes here is reported as the active
// object's. The interface allows for no pose at all, but this one reports one on every call.
struct Selected : IViewedSelection {
  std::optional<Pose> activeObjectPose() const override { return pose; }
  Pose pose{{}, true};
};

class SliceViewsTest : public testing::Test, public ViewedDocument {
 protected:
  // The volume is shown before a test body runs, so tests may rely on a valid crossing from their
  // first line.
  SliceViewsTest() { showPhantom(); }

  // Brings the slices into the mode that follows the fixture's arch. The arch and the approved
  // occlusion step come first, since the views read both when the mode changes. The ASSERT leaves
  // only this helper when it fails; the calling test runs on.
  void followArch() {
    views.subjects.arch = &arch;
    doc.workflow().setStepState(Occlusion, kStepApproved);
    ASSERT_TRUE(views.setSliceViewMode(kAlongSpline));
  }

  // The triple product of three unit vectors has size 1 only when they are mutually perpendicular;
  // any lean between two of them makes it smaller. The absolute value accepts both orders of
  // handedness, because a view may be looked at from its other side.
  void expectRightAngles() const {
    const SliceCrossing c = crossing();
    EXPECT_NEAR(std::abs(dot(cross(c.sagittalNormal, c.coronalNormal), c.axialNormal)), 1, 1e-9);
  }

  /// The point of the slice at which the view draws that label.
  static Point3d placeOfLabel(CTarveluneView& view, const std::string& text) {
    // Rendering first lets the view bring its labels up to date; their text and position are read
    // straight afterwards.
    view.renderView();
    vtkPropCollection* props = view.getRenderer()->GetViewProps();
    // The collection holds its own place in the traversal, so nothing inside this loop may walk
    // the same collection.
    for (props->InitTraversal(); vtkProp* prop = props->GetNextProp();) {
      auto* label = vtkTextActor::SafeDownCast(prop);
      if (!label || !label->GetVisibility() || label->GetInput() != text) continue;
      // The label's display position is cut to whole pixels, and the slice's crossing point
      // supplies the depth that a display position lacks. Callers therefore compare directions or
      // sides, not exact places.
      const int position[] = {int(label->GetPosition()[0]), int(label->GetPosition()[1])};
      return displayToWorldAt(*view.getRenderer(), position, view.getSliceCrossing()->point);
    }
    // An ASSERT can't be used in a function that returns a value, so a missing label is recorded
    // as a failure and the caller goes on with a default point.
    ADD_FAILURE() << "No label " << text;
    return {};
  }

  // Lives as long as the test's document is in use, unlike the arches that some tests create
  // inside a loop.
  HalfCircleArch arch;
};

TEST_F(SliceViewsTest, NewVolumeIsCutThroughItsMiddleAndSeenAsRadiologistsDo) {
  EXPECT_THAT(crossing().point, IsNear(kPhantomCentre, 1e-6));
  EXPECT_EQ(session.activeMode(), kViewingMode);
  EXPECT_TRUE(volume.findVolumeProp());
  for (CTarveluneView* view : views.group().sliceViews()) {
    const QRect shown = view->getRenderWidget()->rect();
    // Sums the horizontal and vertical distance in pixels; in a view 400 pixels wide the crossing
    // may lie up to 40 pixels off the centre.
    EXPECT_LT((pixelOf(*view, kPhantomCentre) - shown.center()).manhattanLength(),
              0.1 * shown.width())
        << "the crossing is in the middle of each slice view";
  }

  // How far the picture moves, in pixels, for 10 units along a patient direction. Widget y grows
  // downwards, so a negative y means up on the screen.
  const auto shift = [](CTarveluneView& view, const Vec3d& way) {
    return pixelOf(view, kPhantomCentre + 10 * way) - pixelOf(view, kPhantomCentre);
  };
  EXPECT_GT(shift(axial, {1, 0, 0}).x(), 0) << "the patient's left is on the right";
  EXPECT_LT(shift(axial, {0, -1, 0}).y(), 0) << "the front is up";
  EXPECT_GT(shift(coronal, {1, 0, 0}).x(), 0);
  EXPECT_LT(shift(coronal, {0, 0, 1}).y(), 0);
  EXPECT_LT(shift(sagittal, {0, 0, 1}).y(), 0);
}

TEST_F(SliceViewsTest, ResettingTheCamerasToTheVolumeKeepsItFillingEachSliceView) {
  std::vector<double> scales;
  for (CTarveluneView* view : views.group().sliceViews()) {
    scales.push_back(view->getRenderer()->GetActiveCamera()->GetParallelScale());
  }
  // As a new case's set-up does once the shell has created it.
  session.setActiveMode(kEditingMode, true, true);
  // The counter moves on inside whichever check runs, once per view. A new branch without its own
  // i++ would compare the remaining views with the wrong scale.
  for (size_t i = 0; CTarveluneView * view : views.group().sliceViews()) {
    const double scale = view->getRenderer()->GetActiveCamera()->GetParallelScale();
    // The axial view steps back where the volume's middle part would cut the arch off.
    if (view == &axial) {
      // A larger parallel scale shows more of the patient, so stepping back may raise this value
      // but must not lower it.
      EXPECT_GE(scale, scales[i++] - 1e-6);
    } else {
      EXPECT_NEAR(scale, scales[i++], 1e-6) << "view " << static_cast<int>(view->getViewType());
    }
  }
  const auto handles = views.arch().splineHandles();
  ASSERT_TRUE(handles);
  const QRect shown = axial.getRenderWidget()->rect();
  const auto& [right, front, left] = *handles;
  // Unit direction from the middle between the arch's two ends towards its front handle, which is
  // forwards however the arch is turned.
  const Vec3d ahead = (front - interpolatePoint(0.5, right, left)).normalized();
  // The incisors stand up to about a centimetre in front of the arch's line.
  for (const Point3d& point : {right, left, front + 10 * ahead}) {
    EXPECT_TRUE(shown.contains(pixelOf(axial, point))) << "the arch lies in the axial view";
  }
}

TEST_F(SliceViewsTest, ThePhantomsLeftCheekMarkerIsOnTheSideLabelledLInEveryFlip) {
  const Point3d marker(phantom::truth().marker.data());
  doc.display().setShowOrientationLabels(true);
  // A window of 100 about level 2900 shows everything below 2850 as black and everything above
  // 2950 as white, so little but the dense marker stays bright.
  views.windowLevel().setWindowLevel(100, 2900);
  views.centerViewsOnPoint(marker, false);
  ASSERT_THAT(crossing().point, IsNear(marker, 0.5));
  // Finds the marker by averaging the x of the bright pixels in a captured picture and tells
  // whether that lies in the right half. It looks at the image itself and not at the camera, so
  // labels and picture are checked independently.
  const auto markerIsRight = [&] {
    axial.setParallelScale(60, false);
    // The slice lines would otherwise be in the picture and could count as bright pixels.
    axial.setSliceLinesEnabled(false);
    const QImage picture = axial.getRenderWidget()->capture();
    double sum = 0;
    int count = 0;
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        // Blue is tested as well because grey alone lets coloured drawing through: pure yellow has
        // a qGray of 215 but a blue of 0.
        if (qGray(picture.pixel(x, y)) < 200 || qBlue(picture.pixel(x, y)) < 200) continue;
        sum += x;
        ++count;
      }
    }
    EXPECT_GT(count, 20) << "the marker is in the axial slice";
    // With no bright pixel the check above has failed already, and dividing by at least 1 keeps
    // the average at 0 instead of undefined.
    return sum / std::max(count, 1) > picture.width() / 2;
  };
  const auto labelIsRight = [&](const std::string& text) {
    const Point3d label = placeOfLabel(axial, text);
    return pixelOf(axial, label).x() > axial.getRenderWidget()->width() / 2;
  };
  bool right = markerIsRight();
  EXPECT_TRUE(right) << "seen from the feet at first";
  // Each pass checks the letters against the current side, flips the view and requires the marker
  // to change sides. The letters after the third flip are checked below the loop.
  for (int flip = 0; flip < 3; ++flip) {
    EXPECT_EQ(labelIsRight("L"), right) << flip;
    EXPECT_NE(labelIsRight("R"), right) << flip;
    doc.runGuiCommand(ToggleAxialView);
    EXPECT_NE(markerIsRight(), right) << "the other side after a flip";
    right = !right;
  }
  EXPECT_EQ(labelIsRight("L"), right);
}

// Turned to be seen from its other side, the coronal slice is mirrored: its side letters change
// places with the sides they name, and a printed picture of it names them even where the views
// show no side labels.
class CaseChangesInPictures : public SliceViewsTest {
 protected:
  // Tells whether a visible label with that text is drawn. Unlike placeOfLabel it doesn't fail the
  // test when there is none, since some tests expect its absence.
  bool shows(CTarveluneView& view, const std::string& text) {
    view.renderView();
    vtkPropCollection* props = view.getRenderer()->GetViewProps();
    for (props->InitTraversal(); vtkProp* prop = props->GetNextProp();) {
      auto* label = vtkTextActor::SafeDownCast(prop);
      if (label && label->GetVisibility() && label->GetInput() == text) return true;
    }
    return false;
  }
};

TEST_F(CaseChangesInPictures, TheCoronalSideLettersFollowItsReversal) {
  doc.display().setShowOrientationLabels(true);
  // Both places are in patient space, so this vector points from the side named B to the side
  // named A whichever way the view is turned.
  const Vec3d across = placeOfLabel(coronal, "A") - placeOfLabel(coronal, "B");
  for (int turn = 1; turn <= 2; ++turn) {
    doc.runGuiCommand(ToggleCoronalView);
    // Letters that kept their place on the screen would name the opposite sides after a turn, and
    // this product would be negative.
    EXPECT_GT(dot(placeOfLabel(coronal, "A") - placeOfLabel(coronal, "B"), across), 0) << turn;
  }
}

TEST_F(CaseChangesInPictures, APrintedPictureOfAReversedViewNamesItsSides) {
  doc.display().setShowOrientationLabels(false);
  doc.runGuiCommand(ToggleCoronalView);
  bool named = false;
  // The letters are looked for inside the callback because they are there only while keepingViews
  // runs it; the checks below find the option still off and the letters gone again.
  keepingViews(doc, [&] { named = shows(coronal, "A") && shows(coronal, "B"); });
  EXPECT_TRUE(named);
  EXPECT_FALSE(doc.session().options().m_bShowOrientationLabels);
  EXPECT_FALSE(shows(coronal, "A"));
  // Seen as at first, nothing is mirrored and nothing is added.
  doc.runGuiCommand(ToggleCoronalView);
  keepingViews(doc, [&] { named = shows(coronal, "A"); });
  EXPECT_FALSE(named);
}

TEST_F(SliceViewsTest, TiltingKeepsTheCrossingTheRightAnglesAndTheSides) {
  // One command turns by one degree, so five of them give the 5 degrees expected below.
  for (int i = 0; i < 5; ++i) doc.runGuiCommand(RotZAroundXPrev);
  EXPECT_THAT(crossing().axialNormal,
              IsNear({0, -std::sin(5 * kDegree), std::cos(5 * kDegree)}, 1e-9));
  for (int i = 0; i < 3; ++i) doc.runGuiCommand(RotZAroundYNext);

  EXPECT_THAT(crossing().point, IsNear(kPhantomCentre, 1e-6));
  expectRightAngles();
  // A tilt of 5 degrees leaves a component of 0.996 and one of 3 degrees 0.999, so 0.99 accepts
  // the tilt but not a view that has switched sides.
  EXPECT_LT(crossing().coronalNormal.y(), -0.99);
  EXPECT_GT(crossing().sagittalNormal.x(), 0.99);
}

TEST_F(SliceViewsTest, ViewsTurnAboutEachAxisAndBackButNotPastARightAngle) {
  // Sine and cosine of the single 20 degree turn that the table's normals are written in.
  const double s = std::sin(20 * kDegree), c = std::cos(20 * kDegree);
  const struct {
    oxaGuiCommand command;
    Vec3d sagittal, axial;
  } cases[] = {{RotViewsAroundX, {1, 0, 0}, {0, -s, c}},
               {RotViewsAroundY, {c, 0, s}, {-s, 0, c}},
               {RotViewsAroundZ, {c, s, 0}, {0, 0, 1}}};
  for (const auto& row : cases) {
    // The value is in tenths of a degree and adds to the present turn: 200 gives 20 degrees.
    doc.executeCommand(row.command, 200);
    // Another 70 degrees would reach 90, and the whole step is refused: the normals stay at 20
    // degrees instead of stopping just short of the limit.
    doc.executeCommand(row.command, 700);
    EXPECT_THAT(crossing().sagittalNormal, IsNear(row.sagittal, 1e-9));
    EXPECT_THAT(crossing().axialNormal, IsNear(row.axial, 1e-9));
    doc.executeCommand(row.command, -200);
    // Turning back by 20 degrees leaves the sagittal normal along x and the axial normal along z,
    // which add up to (1, 0, 1).
    EXPECT_THAT(crossing().sagittalNormal + crossing().axialNormal, IsNear({1, 0, 1}, 1e-9));
    EXPECT_THAT(crossing().point, IsNear(kPhantomCentre, 1e-6));
  }
}

TEST_F(SliceViewsTest, WindowAndLevelFollowTheMouseAndThePanelInAllSlices) {
  // Compares exactly, not within a tolerance: the three image viewers must hold the very values
  // that were set.
  const auto expectEverywhere = [&](const GreyWindow& grey) {
    for (CTarveluneView* view : views.group().sliceViews()) {
      EXPECT_EQ(view->getImageViewer()->GetColorWindow(), grey.window);
      EXPECT_EQ(view->getImageViewer()->GetColorLevel(), grey.level);
    }
  };
  const GreyWindow before = views.windowLevel().getSliceWindowLevel();
  drag(sagittal, {100, 200}, {104, 204}, {}, Qt::RightButton);
  const GreyWindow dragged = views.windowLevel().getSliceWindowLevel();
  EXPECT_GT(dragged.window, before.window);
  expectEverywhere(dragged);

  // The panel is looked up only after the pending user interface work has run.
  doc.ui().flush();
  auto* level = sagittal.findChild<QSlider*>("slider_BoneLevel");
  auto* window = sagittal.findChild<QSlider*>("slider_Window");
  ASSERT_TRUE(level && level->isVisible() && window);
  // Every step applies where the slider has gone, not where it was when the step was signalled.
  GreyWindow expected{std::trunc(dragged.window), std::trunc(dragged.level)};
  const struct {
    QSlider* slider;
    QSlider::SliderAction action;
    double change;
  } steps[] = {{level, QSlider::SliderSingleStepAdd, 1},
               {level, QSlider::SliderSingleStepSub, -1},
               {level, QSlider::SliderPageStepAdd, 100},
               {window, QSlider::SliderPageStepSub, -1000},
               {window, QSlider::SliderSingleStepAdd, 1}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.slider->objectName().toStdString() + " " + std::to_string(step.action));
    step.slider->triggerAction(step.action);
    (step.slider == level ? expected.level : expected.window) += step.change;
    // The slices are checked before the flush and the slider after it: the images must follow a
    // step at once, while the panel may settle later.
    expectEverywhere(expected);
    doc.ui().flush();
    EXPECT_EQ(step.slider->value(), step.slider == level ? expected.level : expected.window);
  }
}

TEST_F(SliceViewsTest, ClosedPanelComesBackInTheCoronalViewWithTheValuesOfTheSlices) {
  drag(sagittal, {100, 200}, {104, 204}, {}, Qt::RightButton);
  doc.ui().flush();
  auto* close = sagittal.findChild<QLabel*>("pushButton_Close");
  ASSERT_TRUE(close && close->isVisible());
  QTest::mouseClick(close, Qt::LeftButton);
  EXPECT_FALSE(views.windowLevel().isPanelVisible());

  // Negative and fractional on purpose: the panel cuts towards zero, giving 1500 and -40, where
  // rounding would show 1501 and -41.
  views.windowLevel().setWindowLevel(1500.9, -40.7);
  ASSERT_TRUE(doc.runGuiCommand(ContrastSliceViews));
  auto* level = coronal.findChild<QSlider*>("slider_BoneLevel");
  ASSERT_TRUE(level && level->isVisible());
  EXPECT_EQ(level->value(), -40);
  EXPECT_EQ(coronal.findChild<QSlider*>("slider_Window")->value(), 1500);
  EXPECT_EQ(coronal.findChild<QLineEdit*>("lineEdit_BoneLevel")->text(), "-40");
  EXPECT_FALSE(sagittal.findChild<QSlider*>("slider_BoneLevel")) << "one panel, moved";
}

TEST_F(SliceViewsTest, ThePanelsSlidersReachBeyondTheGreyRangeOrCoverAnUnmeasuredVolume) {
  // Hides the fixture's member of the same name, which is the volume view; here it is the volume's
  // data.
  auto& volume = *getVolumeData(session.model());
  const struct {
    Interval significant;
    int lowestLevel, highestLevel, widest;
  } cases[] = {
      // Levels from 2 lo - hi to (7 hi - 6 lo) / 2, windows up to four times twice the range.
      {{-1000, 3000}, -5000, 13500, 32000},
      {{0, 1}, -6144, 17408, 65536},
  };
  for (const auto& [significant, lowestLevel, highestLevel, widest] : cases) {
    SCOPED_TRACE(significant.end);
    volume.setGreyRanges(significant, significant);
    // Without this the panel of the previous case would be found again; the command has to make
    // one for the new ranges.
    views.windowLevel().discardPanel();
    ASSERT_TRUE(doc.runGuiCommand(ContrastSliceViews, kCommandOn));
    const auto* level = coronal.findChild<QSlider*>("slider_BoneLevel");
    const auto* window = coronal.findChild<QSlider*>("slider_Window");
    ASSERT_TRUE(level && window);
    EXPECT_EQ(level->minimum(), lowestLevel);
    EXPECT_EQ(level->maximum(), highestLevel);
    EXPECT_EQ(window->minimum(), 0);
    EXPECT_EQ(window->maximum(), widest);
  }
}

TEST_F(SliceViewsTest, DragAlongTheRightEdgePagesEvenWhenSlowAndFine) {
  // Ten pixels inside the right border, within the strip where a drag pages through the slices.
  const int edge = axial.getRenderWidget()->width() - 10;
  drag(axial, {edge, 60}, {edge, 50});
  // Ten pixels upwards move the slice up by 2.
  EXPECT_NEAR(crossing().point.z(), kPhantomCentre.z() + 30 / 15.0, 1e-6);
  drag(axial, {edge, 50}, {edge, 60}, Qt::AltModifier);
  // The same ten pixels downwards with Alt take back only 5 / 15, a sixth of the plain drag, so 30
  // / 15 becomes 25 / 15.
  EXPECT_NEAR(crossing().point.z(), kPhantomCentre.z() + 25 / 15.0, 1e-6);
}

TEST_F(SliceViewsTest, SlowDragOfALineTakesItsSliceAlongAndShiftTurnsBoth) {
  // Zoomed in so far that a pixel is less than a slice.
  axial.setParallelScale(5, true);
  // Takes hold of the sagittal line away from the crossing and pulls it 2 along x. Only x of the
  // crossing may change, as the other two slices stay.
  drag(axial, pixelOf(axial, {0, 3, -4}), pixelOf(axial, {2, 3, -4}));
  EXPECT_THAT(crossing().point, IsNear({2, 5, -4}, 0.07));

  const Point3d centre = crossing().point;
  // Seen from the centre the mouse goes from 180 to 225 degrees, so both lines turn by 45 degrees
  // and the sagittal normal ends halfway between x and y.
  drag(axial, pixelOf(axial, centre + Vec3d(-4, 0, 0)), pixelOf(axial, centre + Vec3d(-4, -4, 0)),
       Qt::ShiftModifier);
  EXPECT_THAT(crossing().sagittalNormal, IsNear({std::sqrt(0.5), std::sqrt(0.5), 0}, 0.02));
  EXPECT_THAT(crossing().point, IsNear(centre, 1e-6));
  expectRightAngles();
}

TEST_F(SliceViewsTest, ArcsTiltTheOcclusionPlaneAndUndoBringsItBack) {
  followArch();
  doc.display().setShowImplicitPlanes(true);
  coronal.setParallelScale(100, true);
  const Point3d centre = crossing().point;
  // The handle is an arc about 26 units from the centre at this zoom. Moving it along a circle of
  // that radius from 0 to 15 degrees should tilt the plane by just those 15 degrees.
  drag(coronal, pixelOf(coronal, centre + Vec3d(26, 0, 0)),
       pixelOf(coronal, centre + 26 * Vec3d(std::cos(15 * kDegree), 0, std::sin(15 * kDegree))));
  EXPECT_THAT(arch.plane.normal,
              IsNear({-std::sin(15 * kDegree), 0, std::cos(15 * kDegree)}, 0.03));
  // The drag changes the arch's plane, and the axial slice has to match it much more closely than
  // mouse pixels allow.
  EXPECT_THAT(crossing().axialNormal, IsNear(arch.plane.normal, 1e-9));

  // Index 0 undoes everything on the stack, so the check holds however many entries one drag
  // makes.
  doc.workflow().getUndoStack().setIndex(0);
  EXPECT_THAT(crossing().axialNormal, IsNear({0, 0, 1}, 1e-6));
}

TEST_F(SliceViewsTest, ArcsOfTheAxialViewTurnTheSlicesAfterTheMouseAndAltTurnsThemFinely) {
  doc.runGuiCommand(EnableViewRotation);
  axial.setParallelScale(100, true);
  const Point3d centre = crossing().point;
  // The pixel on the arc's circle of radius 26 at an angle counted from the patient's x axis.
  const auto around = [&](double degrees) {
    return pixelOf(
        axial, centre + 26 * Vec3d(std::cos(degrees * kDegree), std::sin(degrees * kDegree), 0));
  };
  drag(axial, around(0), around(20));
  EXPECT_THAT(crossing().sagittalNormal,
              IsNear({std::cos(20 * kDegree), std::sin(20 * kDegree), 0}, 0.02));
  // The arc has turned with the slices, so it is taken up at 20 degrees. With Alt the mouse's 30
  // degrees count for a third, and 20 + 10 gives the 30 degrees expected.
  drag(axial, around(20), around(50), Qt::AltModifier);
  EXPECT_THAT(crossing().sagittalNormal,
              IsNear({std::cos(30 * kDegree), std::sin(30 * kDegree), 0}, 0.02));
  EXPECT_THAT(crossing().point, IsNear(centre, 1e-6));
  expectRightAngles();
}

TEST_F(SliceViewsTest, CrossSectionFollowsTheArchInTheAxialViewAndInThePanorama) {
  followArch();
  EXPECT_THAT(crossing().point, IsNear({0, -25, 0}, 0.1));
  // The point of the arch, whose radius is 25, that lies 30 degrees round from its front: about
  // (12.5, -21.7, 0).
  const Point3d canine(25 * std::sin(30 * kDegree), -25 * std::cos(30 * kDegree), 0);
  // Both ends of the drag lie at a radius of 15, inside the arch. The crossing must slide along
  // the arch to the canine and not go to the mouse.
  drag(axial, pixelOf(axial, {0, -15, 0}), pixelOf(axial, 0.6 * canine));
  EXPECT_THAT(crossing().point, IsNear(canine, 0.6));

  ASSERT_TRUE(doc.runGuiCommand(SetOPGView));
  ASSERT_TRUE(views.getPanoramaView());
  EXPECT_FALSE(views.setSliceViewMode(kAlongVolumeAxes)) << "the panorama needs the spline";
  const auto inPanorama = [&](const Point3d& p) {
    // The panorama shows the curved surface unrolled, so a patient point is first carried onto the
    // view's plane and only then turned into a pixel.
    return pixelOf(coronal, coronal.projectToViewPlane(p));
  };
  EXPECT_GT(inPanorama(canine).x(), inPanorama({0, -25, 0}).x()) << "seen from the front";
  // Both ends are 8 below the arch's plane, which keeps the grip on the upright line and clear of
  // the crossing.
  drag(coronal, inPanorama({0, -25, -8}), inPanorama(canine - Vec3d(0, 0, 8)));
  EXPECT_THAT(crossing().point, IsNear(canine, 0.6));

  // Pulls the arch's line from radius 25 to radius 20 along the diagonal, which must shift the
  // panorama's surface by 5.
  drag(axial, pixelOf(axial, {-25 * std::sqrt(0.5), -25 * std::sqrt(0.5), 0}),
       pixelOf(axial, {-20 * std::sqrt(0.5), -20 * std::sqrt(0.5), 0}));
  EXPECT_NEAR(coronal.getImageViewer()->GetReslice()->getSliceOffset(), 5, 0.4);

  // The same command closes the panorama again.
  doc.runGuiCommand(SetOPGView);
  EXPECT_FALSE(views.getPanoramaView());
  expectRightAngles();
}

// Following the arch, opening the panorama and beginning a canal centred the axial view beside the
// incisors, which cut the molars off at its lower edge.
TEST_F(SliceViewsTest, FollowingTheArchOpeningThePanoramaAndBeginningACanalShowTheWholeArch) {
  PhantomArch phantomArch;
  views.subjects.arch = &phantomArch;
  doc.workflow().setStepState(Occlusion, kStepApproved);
  const auto& [right, front, left] = phantomArch.handles;
  const Vec3d ahead = (front - interpolatePoint(0.5, right, left)).normalized();
  // Checks both ends of the arch and a point 10 in front of it; the text names the stage in the
  // failure message.
  const auto expectArchShown = [&](const char* when) {
    const QRect shown = axial.getRenderWidget()->rect();
    for (const Point3d& point : {right, left, front + 10 * ahead}) {
      EXPECT_TRUE(shown.contains(pixelOf(axial, point))) << when;
    }
  };
  ASSERT_TRUE(views.setSliceViewMode(kAlongSpline));
  expectArchShown("along the arch");
  ASSERT_TRUE(doc.runGuiCommand(SetOPGView));
  ASSERT_TRUE(views.getPanoramaView());
  expectArchShown("with the panorama");
  for (const auto side : {NerveRightDetection, NerveLeftDetection}) {
    doc.runGuiCommand(side, kCommandOn);
    expectArchShown("for the nerve");
    doc.runGuiCommand(side, kCommandOff);
  }
  // A frozen axial view keeps the look that the user gave it.
  vtkCamera& camera = *axial.getRenderer()->GetActiveCamera();
  // Half the scale is twice the zoom, a look that showing the whole arch would have to change. It
  // is set before freezing, so any later change comes from the command.
  camera.SetParallelScale(0.5 * camera.GetParallelScale());
  axial.setFrozen(true);
  const Point3d focus(camera.GetFocalPoint());
  const double scale = camera.GetParallelScale();
  doc.runGuiCommand(NerveRightDetection, kCommandOn);
  EXPECT_LT((Point3d(camera.GetFocalPoint()) - focus).length(), 1e-9);
  EXPECT_DOUBLE_EQ(camera.GetParallelScale(), scale);
  doc.runGuiCommand(NerveRightDetection, kCommandOff);
}

TEST_F(SliceViewsTest, CheekAndTongueAreNamedRightOnBothSidesInEveryMode) {
  Selected implant;
  views.subjects.selection = &implant;
  doc.display().setShowOrientationLabels(true);
  for (const bool fromRight : {true, false}) {
    // Drawn from either end the spline runs in opposite directions, which must not swap the names
    // of its sides.
    HalfCircleArch drawn(fromRight);
    views.subjects.arch = &drawn;
    for (const double x : {-20.0, 20.0}) {
      SCOPED_TRACE(testing::Message() << fromRight << ' ' << x);
      const Point3d site(x, -15, 0);
      const auto expectCheekOutside = [&](CTarveluneView& view) {
        // The arch is centred on the origin, so the vector to the site points outwards. The step
        // from the tongue's label to the cheek's must go the same way.
        EXPECT_GT(dot(placeOfLabel(view, "Bucc.") - placeOfLabel(view, "Ling."), site), 0);
      };
      // At (±20, -15) the site lies on the arch itself, 25 from its centre, and the object's pose
      // is placed there before the mode that follows it is set.
      implant.pose.box.origin = site;
      ASSERT_TRUE(views.setSliceViewMode(kAlongObject, true));
      expectCheekOutside(sagittal);
      views.alignSliceViewsToBiteSpline(site);
      expectCheekOutside(sagittal);

      views.setSliceViewMode(kAlongSpline);
      views.centerViewsOnPoint(site, true);
      expectCheekOutside(sagittal);
      expectCheekOutside(axial);
      views.alignSliceViewsToBiteSpline(site);
      expectCheekOutside(sagittal);
    }
  }
  // The selection and the arches are locals, while the views live on in the fixture until after
  // the test body.
  views.subjects = {};
}

TEST_F(SliceViewsTest, ControlClickCutsAcrossTheArchAtTheNearestSplinePointThroughTheClick) {
  // Beyond the front of the arch, where the spline runs along x whichever way it was drawn.
  const Point3d click(0, -35, 3);
  for (const bool fromRight : {true, false}) {
    SCOPED_TRACE(fromRight);
    HalfCircleArch drawn(fromRight);
    views.subjects.arch = &drawn;
    ASSERT_TRUE(views.alignSliceViewsToBiteSpline(click));
    const SliceCrossing c = crossing();
    // The nearest spline point, the arch's front at (0, -25, 0), gives only the directions; the
    // slices themselves pass through the click, 10 in front of it and 3 above.
    EXPECT_THAT(c.point, IsNear(click, 1e-6));
    EXPECT_THAT(c.axialNormal, IsNear({0, 0, 1}, 1e-6));
    EXPECT_NEAR(std::abs(c.coronalNormal.y()), 1, 1e-3) << "across the arch";
    EXPECT_NEAR(std::abs(c.sagittalNormal.x()), 1, 1e-3) << "along the spline";
    expectRightAngles();
  }
  views.subjects = {};
}

TEST_F(SliceViewsTest, SlicesAlongAnImplantHoldItsAxisUnlessTheAxialViewIsFrozen) {
  followArch();
  Selected implant;
  // The first axis leans by 0.3, so the box's z differs from the patient's. With an upright box
  // the test couldn't tell a followed axis from an axial slice left alone.
  implant.pose.box = C3DCooSys({15, -20, -9}, {1, 0, 0.3}, {0, 1, 0});
  views.subjects.selection = &implant;
  const Vec3d axis = implant.pose.box.z;

  doc.runGuiCommand(FreezeAxialView);
  doc.runGuiCommand(SurfAlongImplant);
  // Frozen, the axial slice stays at the height of the arch, 0, although the implant lies at -9.
  EXPECT_NEAR(crossing().point.z(), 0, 1e-6);
  // Releasing the view is enough to bring the axial slice onto the implant; the alignment is not
  // asked for again.
  doc.runGuiCommand(FreezeAxialView);
  EXPECT_THAT(crossing().point, IsNear({15, -20, -9}, 1e-6));
  EXPECT_THAT(crossing().axialNormal, IsNear(axis, 1e-9));
  // At (15, -20) the arch's outward direction is (0.6, -0.8) and its tangent (0.8, 0.6). A coronal
  // normal at right angles to the tangent means that the slice runs along the arch.
  EXPECT_NEAR(dot(crossing().coronalNormal, Vec3d(0.8, 0.6, 0)), 0, 0.01) << "along the arch";
  expectRightAngles();
  views.subjects = {};
}

TEST_F(SliceViewsTest, PanoramaWaitsForAnApprovedOcclusion) {
  views.subjects.arch = &arch;
  // The occlusion step is left unapproved here, so the command asks first, and the prepared answer
  // declines.
  prompts.answers = {QMessageBox::No};
  EXPECT_FALSE(doc.runGuiCommand(SetOPGView));
  EXPECT_FALSE(views.getPanoramaView());
  EXPECT_THAT(prompts.text(), testing::HasSubstr("was not validated"));
}

TEST_F(SliceViewsTest, NerveStepPutsTheDisplayBackWhenItIsLeft) {
  views.subjects.arch = &arch;
  // Switched on beforehand so that the step has a setting to switch off and to bring back when it
  // is left.
  doc.runGuiCommand(EnableCommon);
  doc.workflow().prepareProcessStep(NerveLeftDetection, true);
  EXPECT_FALSE(doc.commands().isOn(EnableCommon));
  EXPECT_GT(crossing().point.x(), 2) << "on the patient's left";
  prompts.answers = {QMessageBox::Yes};
  EXPECT_FALSE(doc.runGuiCommand(ShowNerve));

  doc.workflow().prepareProcessStep(NerveLeftDetection, false);
  EXPECT_TRUE(doc.commands().isOn(EnableCommon));
  EXPECT_EQ(session.options().m_nSliceViewMode, kAlongVolumeAxes);
  EXPECT_TRUE(doc.runGuiCommand(ShowNerve));

  // Back to a canal of a single point: the slices stay where its user left them.
  const Point3d begun = kPhantomCentre + Vec3d(-5, 3, -2);
  doc.nerves().getNerve(0)->addMarkerPoint(begun, true, true);
  ASSERT_TRUE(views.setSliceViewMode(kAlongSpline));
  views.centerViewsOnPoint(begun, false);
  // Where the slices really stand after centring is what entering the step must keep, so this is
  // compared and not the marker's own place.
  const Point3d left = crossing().point;
  doc.workflow().prepareProcessStep(NerveLeftDetection, true);
  EXPECT_THAT(crossing().point, IsNear(left, 1e-6));
}

// The views own what they show; emptying the case takes out only what the case put there.
TEST_F(SliceViewsTest, EmptyingTheCaseLeavesWhatOthersShowInTheViews) {
  vtkNew<vtkActor> others;
  const std::array<CTarveluneView*, 2> showing = {&axial, &volume};
  for (CTarveluneView* view : showing) view->getRenderer()->AddActor(others);
  // Counted after both renderers have taken the actor, so an equal count later shows that neither
  // let go of it.
  const int references = others->GetReferenceCount();

  session.removeAllFromViews();
  EXPECT_TRUE(session.model().m_object_table.empty());
  for (CTarveluneView* view : showing) {
    EXPECT_TRUE(view->getRenderer()->HasViewProp(others));
  }
  EXPECT_EQ(others->GetReferenceCount(), references);
  EXPECT_EQ(axial.getImageViewer()->GetInput(), nullptr);
}

// A right-button drag holds the mouse of its view's interactor. When the program ends during the
// drag, the window and its views go before the document, and the slice lines and nerve widgets
// that the document keeps must hear that their interactor is gone.
TEST(SliceViewsAtExit, WidgetsLetGoOfAViewThatGoesDuringARightDrag) {
  // Held by pointer because the test has to destroy the whole document halfway through.
  auto viewed = std::make_unique<ViewedDocument>();
  viewed->showPhantom();
  CTarveluneView& coronal = viewed->coronal;
  // These references keep the widgets alive past their document, so that they can still be asked
  // about their interactor.
  std::vector<vtkSmartPointer<vtkInteractorObserver>> kept;
  for (auto* widget : coronal.attachments().all<vtkInteractorObserver>()) kept.emplace_back(widget);
  // Without enabled widgets beforehand, finding them disabled at the end would prove nothing.
  ASSERT_GE(std::ranges::count_if(kept, [](const auto& widget) { return widget->GetEnabled(); }), 2)
      << "the lines of the axial and the sagittal plane";

  const QWidget& area = *coronal.getRenderWidget();
  // Only the press is sent, with no release, so the drag is still under way when the document
  // goes.
  ViewedDocument::mouse(coronal, QEvent::MouseButtonPress, area.rect().center(), Qt::ShiftModifier,
                        Qt::RightButton);
  viewed.reset();
  for (const auto& widget : kept) {
    EXPECT_EQ(widget->GetInteractor(), nullptr) << widget->GetClassName();
    EXPECT_FALSE(widget->GetEnabled()) << widget->GetClassName();
  }
}

// Surfaces alone, as a comparison of scans has them: the slices stand along the case's axes.
TEST(SlicesWithoutAVolume, StandAlongTheCasesAxesAndLeaveACaseWithAVolumeAsItIs) {
  ViewedDocument viewed;
  viewed.doc.objects().addPolyData(tetrahedron(10), "VCSurface-1");
  // Starts from a mode that needs an arch, so the change to the volume axes is seen to come from
  // the set-up.
  viewed.doc.session().options().m_nSliceViewMode = kAlongSpline;
  viewed.views.setUpViewsWithoutVolume();
  EXPECT_EQ(viewed.doc.session().options().m_nSliceViewMode, kAlongVolumeAxes);
  const SliceCrossing c = viewed.crossing();
  // Each view keeps the side it is looked at from.
  EXPECT_NEAR(std::abs(c.axialNormal[2]), 1, 1e-9);
  EXPECT_NEAR(std::abs(c.coronalNormal[1]), 1, 1e-9);
  EXPECT_NEAR(std::abs(c.sagittalNormal[0]), 1, 1e-9);
  // Nothing is compared here: rendering each view must simply work with no image to cut.
  for (CTarveluneView* view : viewed.views.group().sliceViews()) view->renderView();
  viewed.views.getVolumeView()->renderView();

  ViewedDocument withVolume;
  withVolume.showPhantom();
  withVolume.doc.session().options().m_nSliceViewMode = kAlongSpline;
  // With a volume present the same call must leave the chosen mode alone.
  withVolume.views.setUpViewsWithoutVolume();
  EXPECT_EQ(withVolume.doc.session().options().m_nSliceViewMode, kAlongSpline);
}

// The wheel zooms one slice view; with synchronised zooming the other two take its scale.
TEST_F(SliceViewsTest, TheWheelZoomsTheOtherSliceViewsAlongOnlyWhenZoomingIsSynchronised) {
  const auto wheel = [](CTarveluneView& view) {
    QWidget& widget = *view.getRenderWidget();
    const QPoint middle(widget.width() / 2, widget.height() / 2);
    // One notch of -120, sent to the middle of the widget. sendEvent delivers it before returning,
    // so the scale can be read straight away.
    QWheelEvent event(middle, widget.mapToGlobal(middle), {}, {0, -120}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &event);
  };
  const auto scaleOf = [](CTarveluneView& view) {
    return view.getRenderer()->GetActiveCamera()->GetParallelScale();
  };
  for (const bool synchronised : {false, true}) {
    session.options().m_bSynchronizeZooming = synchronised;
    // Each pass starts all three views at 60; otherwise the second would begin with the zoom left
    // by the first.
    for (CTarveluneView* view : std::initializer_list<CTarveluneView*>{&axial, &coronal, &sagittal})
      view->setParallelScale(60, false);
    wheel(axial);
    EXPECT_LT(scaleOf(axial), 60);
    for (CTarveluneView* other : std::initializer_list<CTarveluneView*>{&coronal, &sagittal}) {
      EXPECT_DOUBLE_EQ(scaleOf(*other), synchronised ? scaleOf(axial) : 60) << synchronised;
    }
  }
}

// The cross-section starts on the arch's middle, where it turns to face the other way. An arch read
// back from its stored handles lands there a rounding error early or late, which must not turn the
// views: the same case showed the face on one side after its first save and on the other when
// opened.
TEST_F(SliceViewsTest, AnArchThatMissesItsMiddleByARoundingErrorShowsTheSameCrossSection) {
  doc.workflow().setStepState(Occlusion, kStepApproved);
  // Shows the cross-section along an arch whose end is moved by the given amount, and returns the
  // sagittal camera's direction with the coronal plane's normal. Each call goes back to the
  // volume's axes first, so one look can't influence the next.
  const auto look = [&](double stretch) {
    HalfCircleArch drawn;
    vtkPoints& points = *drawn.spline->GetPoints();
    // The patient's left end a little longer or shorter: the middle moves by far less than a slice.
    const Point3d end(points.GetPoint(points.GetNumberOfPoints() - 1));
    points.SetPoint(points.GetNumberOfPoints() - 1, (end + Vec3d(stretch, 0, 0)).data());
    // Setting a point in place doesn't raise the spline's modification time, so it is marked by
    // hand for whatever depends on it.
    drawn.spline->Modified();
    views.subjects.arch = &drawn;
    EXPECT_TRUE(views.setSliceViewMode(kAlongSpline, true));
    vtkCamera& camera = *sagittal.getRenderer()->GetActiveCamera();
    const std::pair seen{Vec3d(camera.GetDirectionOfProjection()),
                         coronal.getImageViewer()->GetPlaneNormal()};
    // The views leave the spline and get the fixture's arch back before the local one goes out of
    // scope.
    views.setSliceViewMode(kAlongVolumeAxes, true);
    views.subjects.arch = &arch;
    return seen;
  };
  const auto [sagittalAhead, coronalNormal] = look(0);
  for (const double stretch : {-1e-5, 1e-5}) {
    SCOPED_TRACE(stretch);
    const auto [ahead, normal] = look(stretch);
    // Directions that agree give nearly 1 and a view turned to its other side nearly -1, so 0.99
    // leaves room for the tiny bend but not for a flip.
    EXPECT_GT(dot(ahead, sagittalAhead), 0.99) << "the sagittal view looks the same way";
    EXPECT_GT(dot(normal, coronalNormal), 0.99) << "the coronal view looks the same way";
  }
}

}  // namespace
