// An implant dragged in the window out of the bone, as a user drags it: the info window names it
// while the mouse still holds it, as it names a canal the implant reaches.

#include <gmock/gmock.h>

#include <vtkPropCollection.h>
#include <vtkRenderer.h>
#include <vtkTextActor.h>

#include <QTextEdit>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <numbers>

#include "controls/tool_button.h"
#include "implants/implant.h"
#include "mainwindow/anchored_help_window.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/export/exports.h"
#include "planning/implants/implant_planner.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "tests/journey/phantom_road.h"
#include "tests/journey/phantom_window.h"
#include "tests/support/test_files.h"
#include "tools/phantom/phantom.h"
#include "views/view.h"
#include "widgets/arch/bite_plane_widget.h"
#include "widgets/arch/dental_notation_widget.h"
#include "widgets/arch/occlusion_spline_widget.h"
#include "widgets/objects/box_widget.h"
#include "widgets/objects/mesh_display.h"
#include "widgets/objects/widget_set.h"
#include "widgets/viewport.h"

namespace {

namespace fs = std::filesystem;
using namespace journey;
using namespace std::chrono_literals;
using testing::HasSubstr;

class ImplantDraggedOutOfBone : public PhantomWindow {
 protected:
  // Its grey values as a cone-beam CT gives them, not HU, the gaps' ridges fainter than the jaw.
  ImplantDraggedOutOfBone()
      : PhantomWindow("implant-dragged", phantom::cbctVolumeOptions(kVoxel)) {}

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
    const QPointF start = onScreen(axial, from), end = onScreen(axial, to);
    sendMouse(widget, QEvent::MouseMove, start, Qt::NoButton);
    sendMouse(widget, QEvent::MouseButtonPress, start, Qt::LeftButton);
    constexpr int kMoves = 12;
    for (int i = 1; i <= kMoves; ++i)
      sendMouse(widget, QEvent::MouseMove,
                start + onDevicePixel(widget, (end - start) * i / kMoves), Qt::LeftButton);
    settle();
    const QString held = infoText();
    expectTheSlicesShowTheHeldImplant();
    picture(step);
    expectTheDistanceClearOfTheImplant(axial, to);
    sendMouse(widget, QEvent::MouseButtonRelease, end, Qt::NoButton);
    settle();
    return held;
  }

  /// The cross-section and the coronal slice, by which the user places the implant, show it where
  /// the mouse holds it in the axial view, before the mouse rests: not at its old place.
  void expectTheSlicesShowTheHeldImplant() {
    const oxaWidgetSet& widgets = MeshDisplay::of(&implant->mesh)->widgets();
    const oxaBoxWidget* held = widgets.findBoxWidget(ViewType::Axial);
    ASSERT_TRUE(held && held->isDragging());
    for (const ViewType type : {ViewType::Sagittal, ViewType::Coronal}) {
      const oxaBoxWidget* shown = widgets.findBoxWidget(type);
      ASSERT_TRUE(shown);
      EXPECT_LT((shown->getCenter() - held->getCenter()).length(), 0.01)
          << int(type) << ": shown at " << shown->getCenter() << ", held at " << held->getCenter();
    }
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

  /// The axial slice to the height `z`, by its line in the cross-section. While the arch is drawn,
  /// the mouse rests there until the bite plane, and the arch on it, has followed the slice.
  void moveAxialSliceTo(double z, bool holdForTheBitePlane = false) {
    CTarveluneView& section = *doc().sliceViews().getSagittalView();
    const auto crossing = section.getSliceCrossing();
    ASSERT_TRUE(crossing);
    const Point3d from = crossing->point + Vec3d(0, 30, 0);
    Point3d to = from;
    to[2] = z;
    if (!holdForTheBitePlane) {
      drag(section, from, to, Qt::ControlModifier);
    } else {
      QWidget& widget = *section.getRenderWidget();
      const QPointF start = onScreen(section, from), end = onScreen(section, to);
      sendMouse(widget, QEvent::MouseMove, start, Qt::NoButton, Qt::ControlModifier);
      sendMouse(widget, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::ControlModifier);
      constexpr int kMoves = 12;
      for (int i = 1; i <= kMoves; ++i)
        sendMouse(widget, QEvent::MouseMove,
                  start + onDevicePixel(widget, (end - start) * i / kMoves), Qt::LeftButton,
                  Qt::ControlModifier);
      const oxaImplicitPlaneWidget* plane = doc().anatomy().getBitePlaneWidget();
      ASSERT_TRUE(plane);
      const bool followed = waitUntil([&] { return std::abs(plane->origin()[2] - z) < 0.5; });
      sendMouse(widget, QEvent::MouseButtonRelease, end, Qt::NoButton, Qt::ControlModifier);
      ASSERT_TRUE(followed) << "the bite plane stayed at z = " << plane->origin()[2];
    }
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
  // The arch first lies on the bite plane through the middle of the CT, here within the jaw: it
  // is drawn in the axial slice through the cusps, where a user takes the slice and the plane.
  const double cusps = (truth.cusp(45)[2] + truth.cusp(47)[2]) / 2;
  std::cerr << "arch first at z = " << axialSpline->handle(1)[2] << "; cusps at " << cusps << '\n';
  ASSERT_NO_FATAL_FAILURE(moveAxialSliceTo(cusps, true));
  EXPECT_NEAR(axialSpline->handle(1)[2], cusps, 0.5);
  dragArchOntoTeeth(*axialSpline, *doc().sliceViews().getAxialView(), truth);
  // Its ends out along the arch until the chart's rings sit on the teeth beside the gaps.
  oxaDentalNotationWidget* rings = doc().anatomy().getDentalNotationWidget();
  ASSERT_TRUE(rings);
  EXPECT_LT(
      std::abs(lineUpArchEnds(*axialSpline, *doc().sliceViews().getAxialView(), *rings, truth)),
      0.5)
      << "mm along the arch";
  picture("arch-placed");
  const auto archApproved = dialogs.expectMessage("arch-approved", "'Occlusion' approved?", "Yes");
  click(named("Implants"));
  ASSERT_TRUE(waitUntil([&] { return *archApproved; }));
  // The chart at 47, 46 and 45: the gap's ridge takes its implant, the teeth beside it stand in
  // the way, and each refusal says so and names the tool that places an implant by hand.
  std::vector<std::shared_ptr<bool>> refused;
  for (const int fdi : {47, 45}) {
    refused.push_back(dialogs.expectMessage(
        QString("refused-%1").arg(fdi),
        QString("At tooth %1 the arch runs through a tooth's crown").arg(fdi), "OK"));
  }
  ASSERT_TRUE(markImplantTeeth({47, 46, 45}));
  ASSERT_TRUE(insertImplantsOnMarkedTeeth(1));
  ASSERT_TRUE(waitUntil([&] { return *refused[0] && *refused[1]; }));
  for (const QString& said : dialogs.log()) {
    if (said.contains("the arch runs through a tooth's crown")) {
      EXPECT_TRUE(said.contains("\"Modify implants\"")) << said.toStdString();
    }
  }
  implant = doc().implants().getImplants().front();
  EXPECT_EQ(implant->position, 6);
  picture("implant-46");
  {
    // On the crest of the gap's ridge, its body in the bone, by the phantom.
    const ON_3dVector up = implant->getPlacement() * ON_3dVector(0, 0, 1);
    const Point3d tip = shoulder() - implant->getLength() * Vec3d(up.x, up.y, up.z);
    EXPECT_LT(std::abs(phantom::distanceToBone({shoulder()[0], shoulder()[1], shoulder()[2]})), 1.0)
        << shoulder();
    EXPECT_LT(phantom::distanceToBone({tip[0], tip[1], tip[2]}), -implant->getDiameter() / 2)
        << tip;
  }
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
  EXPECT_THAT(cortex.toStdString(),
              testing::ContainsRegex("Implant 46: over [0-9.]+ mm of its [0-9.]+ mm "
                                     "length, part or all of its body lies "
                                     "outside the bone"));

  double by = 6;
  while (inBoneNear(middle - by * buccal) && by < 20) by += 0.5;
  const QString lingual = dragHeld(middle - through * buccal, middle - by * buccal, "held-lingual");
  std::cerr << "held " << by << " mm lingual: " << lingual.toStdString() << '\n';
  EXPECT_THAT(
      lingual.toStdString(),
      HasSubstr(QString("Implant 46: over %1 mm of its %1 mm length, part or all of its body lies "
                        "outside the bone")
                    .arg(length, 0, 'f', 1)
                    .toStdString()));

  // From there into the root of 47 at that height.
  const Point3d neck = truth.neck(47), apex = point(truth.tooth(47)["apex"]);
  const Point3d inRoot = neck + (apex - neck) * ((middle[2] - neck[2]) / (apex[2] - neck[2]));
  const QString inTooth = dragHeld(middle - by * buccal, inRoot, "held-in-47");
  std::cerr << "held in 47: " << inTooth.toStdString() << '\n';
  EXPECT_THAT(inTooth.toStdString(), HasSubstr("Implant 46: its body stands in a tooth"));

  // Left in the root, it is named where the implants are approved, before the plan is printed,
  // and in the plan.
  const QString sentence = "Implant 46: its body stands in a tooth, not in the bone of the jaw.";
  const auto notApproved = dialogs.expectMessage("implants-in-a-tooth", sentence, "No");
  // The case has no model scan: the template step says so.
  dialogs.expectMessage("no-model-scan", "model scan is missing", "Yes");
  click(named("Stent"));
  ASSERT_TRUE(waitUntil([&] { return *notApproved; }));
  picture("approval-refused");
  QString shownPlan;
  doc().exports().showReport = [&](const QString& path) {
    shownPlan = path;
    return true;
  };
  const auto printAnyway = dialogs.expectMessage("print-in-a-tooth", sentence, "Yes");
  click(named("Export"));
  picture("export-step");
  click(entry(oxaGuiCommand::ExportSurgicalPlan));
  ASSERT_TRUE(waitUntil([&] { return !shownPlan.isEmpty(); })) << "the plan never came";
  EXPECT_TRUE(*printAnyway);
  fs::copy_file(shownPlan.toStdString(), output / "steps/plan.pdf",
                fs::copy_options::overwrite_existing);
  const auto text = test::runCommand("pdftotext '" + (output / "steps/plan.pdf").string() + "' -");
  EXPECT_THAT(text.output, HasSubstr("its body stands in a tooth")) << text.output;
  test::keepOutput(output / "steps", "implant-dragged-steps");
}

}  // namespace
