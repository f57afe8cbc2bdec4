// An implant dragged in the window out of the bone, as a user drags it: the info window names it
// while the mouse still holds it, as it names a canal the implant reaches.

#include <gmock/gmock.h>

#include <vtkPropCollection.h>
#include <vtkRenderer.h>
#include <vtkTextActor.h>

#include <QTextEdit>
#include <chrono>
#include <cstdlib>
#include <numbers>

#include "implants/implant.h"
#include "mainwindow/anchored_help_window.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/implants/implant_planner.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "tests/journey/phantom_road.h"
#include "tests/journey/phantom_window.h"
#include "tests/support/test_files.h"
#include "tools/phantom/phantom.h"
#include "views/view.h"
#include "widgets/arch/occlusion_spline_widget.h"
#include "widgets/viewport.h"

namespace {

using namespace journey;
using namespace std::chrono_literals;
using testing::HasSubstr;

class ImplantDraggedOutOfBone : public PhantomWindow {
 protected:
  ImplantDraggedOutOfBone() : PhantomWindow("implant-dragged") {}

  void SetUp() override {
    PhantomWindow::SetUp();
    phantom::writeTruth(phantom::ScanOptions{}.scanToVolume, output / "phantom/truth.json");
    truth = PhantomTruth::read(output / "phantom/truth.json");
  }

  /// The text the info window shows, or nothing while it is hidden.
  QString infoText() {
    AnchoredHelpWindow& info = window().infoWindow();
    auto* text = info.findChild<QTextEdit*>();
    return info.isVisible() && text ? text->toPlainText() : QString();
  }

  /// Takes the implant in the axial view at `from` and moves it to `to`, holding the button; the
  /// info window's text and a picture are taken before it is let go.
  QString dragHeld(const Point3d& from, const Point3d& to, const QString& step) {
    CTarveluneView& axial = *doc().sliceViews().getAxialView();
    QWidget& widget = *axial.getRenderWidget();
    const QPoint start = onScreen(axial, from), end = onScreen(axial, to);
    sendMouse(widget, QEvent::MouseMove, start, Qt::NoButton);
    sendMouse(widget, QEvent::MouseButtonPress, start, Qt::LeftButton);
    constexpr int kMoves = 12;
    for (int i = 1; i <= kMoves; ++i)
      sendMouse(widget, QEvent::MouseMove, start + (end - start) * i / kMoves, Qt::LeftButton);
    settle();
    const QString held = infoText();
    picture(step);
    expectTheDistanceClearOfTheImplant(axial, to);
    sendMouse(widget, QEvent::MouseButtonRelease, end, Qt::NoButton);
    settle();
    return held;
  }

  /// The distance that the drag shows stands clear of the implant held at `at`, on the slice,
  /// and of a margin of its radius about it: it stood at the mouse, over the implant.
  void expectTheDistanceClearOfTheImplant(CTarveluneView& axial, const Point3d& at) {
    vtkRenderer& renderer = *axial.getRenderer();
    vtkPropCollection* props = renderer.GetViewProps();
    vtkTextActor* distance = nullptr;
    for (props->InitTraversal(); vtkProp* prop = props->GetNextProp();) {
      auto* text = vtkTextActor::SafeDownCast(prop);
      if (text && text->GetVisibility() && QString(text->GetInput()).startsWith("Distance:"))
        distance = text;
    }
    ASSERT_TRUE(distance) << "no distance shown";
    double size[2] = {};
    distance->GetSize(&renderer, size);
    const int* corner = distance->GetPositionCoordinate()->GetComputedDisplayValue(&renderer);
    const Point3d middle = worldToDisplay(renderer, at);
    const Vec3d side = Vec3d(at[0], at[1] - 10, 0).normalized();
    // Its body's radius and as much again, in pixels.
    const double reach =
        (worldToDisplay(renderer, at + implant->getDiameter() * side) - middle).length();
    const double dx = std::max({corner[0] - middle.x(), middle.x() - (corner[0] + size[0]), 0.0});
    const double dy = std::max({corner[1] - middle.y(), middle.y() - (corner[1] + size[1]), 0.0});
    EXPECT_GT(std::hypot(dx, dy), reach) << distance->GetInput() << " at " << corner[0] << ", "
                                         << corner[1] << "; the implant at " << middle;
  }

  /// The axial slice to the height `z`, by its line in the cross-section.
  void moveAxialSliceTo(double z) {
    CTarveluneView& section = *doc().sliceViews().getSagittalView();
    const auto crossing = section.getSliceCrossing();
    ASSERT_TRUE(crossing);
    const Point3d from = crossing->point + Vec3d(0, 30, 0);
    Point3d to = from;
    to[2] = z;
    drag(section, from, to, Qt::ControlModifier);
    ASSERT_NEAR(doc().sliceViews().getAxialView()->getSliceCrossing()->point[2], z, 0.5);
  }

  Point3d shoulder() const {
    const ON_3dPoint at = implant->getPlacement() * ON_3dPoint(0, 0, 0);
    return {at.x, at.y, at.z};
  }

  PhantomTruth truth;
  oxaImplant* implant = nullptr;
};

TEST_F(ImplantDraggedOutOfBone, TheInfoWindowNamesItWhileItIsHeld) {
  const HangReporter hang(240s);
  expectTheSeries();
  startNewCase();
  saveNewCase();
  click(named("Occlusion"));
  oxaSplineWidgetOcclusion* axialSpline = doc().anatomy().getAxialOcclusionSplineWidget();
  ASSERT_TRUE(axialSpline);
  dragArchOntoTeeth(*axialSpline, *doc().sliceViews().getAxialView(), truth);
  const auto archApproved = dialogs.expectMessage("arch-approved", "'Occlusion' approved?", "Yes");
  click(named("Implants"));
  ASSERT_TRUE(waitUntil([&] { return *archApproved; }));
  ASSERT_TRUE(markImplantTeeth({46}));
  ASSERT_TRUE(insertImplantsOnMarkedTeeth(1));
  implant = doc().implants().getImplants().front();
  picture("implant-46");
  EXPECT_THAT(infoText().toStdString(), testing::Not(HasSubstr("Implant 46")));

  // Its body's middle in the axial slice, then across the arch to the tongue's side, until no
  // part of it lies within 1 mm of the jaw's bone.
  const ON_3dVector up = implant->getPlacement() * ON_3dVector(0, 0, 1);
  const Vec3d out(up.x, up.y, up.z);
  const double length = implant->getLength();
  const Point3d middle = shoulder() - length / 2 * out;
  ASSERT_NO_FATAL_FAILURE(moveAxialSliceTo(middle[2]));
  const Vec3d buccal = Vec3d(middle[0], middle[1] - 10, 0).normalized();
  const auto inBoneNear = [&](const Point3d& at) {
    for (double depth = 0; depth <= length; depth += 0.5) {
      const Point3d p = at - depth * out;
      if (phantom::distanceToBone({p[0], p[1], p[2]}) < implant->getDiameter() / 2 + 1) return true;
    }
    return false;
  };
  // First just through the lingual cortex: its rim half a millimetre past the bone's surface.
  const auto pastTheBone = [&](const Point3d& at) {
    double most = -1e9;
    for (double depth = 1; depth <= length; depth += 0.25) {
      for (int step = 0; step < 24; ++step) {
        const double turn = step * std::numbers::pi / 12, r = implant->getDiameter() / 2;
        const Point3d p = at + (length / 2 - depth) * out +
                          r * (std::cos(turn) * buccal + std::sin(turn) * cross(out, buccal));
        most = std::max(most, phantom::distanceToBone({p[0], p[1], p[2]}));
      }
    }
    return most;
  };
  double through = 0;
  while (pastTheBone(middle - through * buccal) < 0.5 && through < 10) through += 0.1;
  const QString cortex = dragHeld(middle, middle - through * buccal, "held-through-the-cortex");
  std::cerr << "held " << through << " mm lingual, " << pastTheBone(middle - through * buccal)
            << " mm past the bone: " << cortex.toStdString() << '\n';
  EXPECT_THAT(cortex.toStdString(), testing::ContainsRegex("Implant 46: [0-9.]+ mm of its [0-9.]+ "
                                                           "mm body lie outside the bone"));

  double by = 6;
  while (inBoneNear(middle - by * buccal) && by < 20) by += 0.5;
  const QString lingual = dragHeld(middle - through * buccal, middle - by * buccal, "held-lingual");
  std::cerr << "held " << by << " mm lingual: " << lingual.toStdString() << '\n';
  EXPECT_THAT(lingual.toStdString(),
              HasSubstr(QString("Implant 46: %1 mm of its %1 mm body lie outside the bone")
                            .arg(length, 0, 'f', 1)
                            .toStdString()));

  // From there into the root of 47 at that height.
  const Point3d neck = truth.neck(47), apex = point(truth.tooth(47)["apex"]);
  const Point3d inRoot = neck + (apex - neck) * ((middle[2] - neck[2]) / (apex[2] - neck[2]));
  const QString inTooth = dragHeld(middle - by * buccal, inRoot, "held-in-47");
  std::cerr << "held in 47: " << inTooth.toStdString() << '\n';
  EXPECT_THAT(inTooth.toStdString(), HasSubstr("Implant 46: its body stands in a tooth"));
  test::keepOutput(output / "steps", "implant-dragged-steps");
}

}  // namespace
