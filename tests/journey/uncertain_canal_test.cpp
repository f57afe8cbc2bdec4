// A canal that its tracking could not follow all the way, as the user meets it in the window: told
// of the stretch where its course is a guess, the user finds it marked on the canal in the views.
#include <gmock/gmock.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <algorithm>
#include <array>
#include <chrono>
#include <iostream>
#include <memory>

#include "anatomy/nerves/nerve.h"
#include "controls/tool_button.h"
#include "implants/implant.h"
#include "kernel/archive/xform.h"
#include "mainwindow/anchored_help_window.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/implants/implant_planner.h"
#include "planning/objects/case_objects.h"
#include "planning/refresh_queue.h"
#include "planning/storage/case_storage.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/workflow/step_approval.h"
#include "tests/journey/phantom_road.h"
#include "tests/journey/phantom_window.h"
#include "tests/support/polyline_distance.h"
#include "tests/support/sample_implant.h"
#include "tests/support/test_files.h"
#include "tools/phantom/phantom.h"
#include "views/view.h"
#include "widgets/nerves/nerve_widget.h"

namespace {

using namespace journey;
using namespace std::chrono_literals;
using enum oxaGuiCommand;

// Where the canal passes a height, from its start.
std::vector<Point3d> crossingsAtHeight(const std::vector<phantom::Point>& line, double z) {
  std::vector<Point3d> found;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const Point3d a(line[i].data()), b(line[i + 1].data());
    if ((a[2] - z) * (b[2] - z) > 0 || a[2] == b[2]) continue;
    found.push_back(a + (b - a) * ((z - a[2]) / (b[2] - a[2])));
  }
  return found;
}

class CanalRoad : public PhantomWindow {
 protected:
  using PhantomWindow::PhantomWindow;

  /// Where the user clicks the canal: in the axial slice at the height, at its crossing of that
  /// slice, counted from the mandibular foramen.
  struct Click {
    double height;
    int crossing;
  };

  void moveAxialSliceTo(double height) {
    CTarveluneView& section = *doc().sliceViews().getSagittalView();
    const auto crossing = section.getSliceCrossing();
    ASSERT_TRUE(crossing);
    drag(section, crossing->point + Vec3d(0, 30, 0),
         crossing->point + Vec3d(0, 30, 0) + Vec3d(0, 0, height - crossing->point[2]),
         Qt::ControlModifier);
  }

  // A new case from the phantom's series, in its left canal's step. Holds the series' answer.
  std::shared_ptr<bool> openTheLeftCanalStep() {
    auto series = expectTheSeries();
    startNewCase();
    saveNewCase();
    click(named("nerve"));
    settle();
    dialogs.takeUnexpected();
    click(entry(NerveLeftDetection));
    settle();
    return series;
  }

  // From a new case to the left canal tracked from two clicks in the axial slice, on either side
  // of the stretch that its wall does not tell: the user is told of that stretch, with the canal
  // and the stretch drawn in the views behind the message, finds it marked in every view, and no
  // part of the canal drawn lies off the true one unnamed.
  void trackTheLeftCanal(const std::vector<phantom::Point>& line,
                         const std::array<Click, 2>& clicks) {
    const auto series = openTheLeftCanalStep();
    CTarveluneView& axial = *doc().sliceViews().getAxialView();
    // Whether the views were drawn with the canal and its guessed stretch: as the queue delivers
    // their renders, after the views' own listeners have drawn them.
    const auto canalShown = [this] {
      const oxaNerve* nerve = doc().nerves().findNerve(0);
      const oxaNerveWidget* inThreeD = doc().nerves().nerveWidget(ViewType::Volume, 0);
      return nerve && nerve->getCurve() && !nerve->uncertainStretches().empty() && inThreeD &&
             inThreeD->showsUncertainTube();
    };
    struct Drawn {
      bool threeD = false, slices = false, beforeTheMessage = false;
    };
    const auto drawn = std::make_shared<Drawn>();
    const QObject listening;
    QObject::connect(&doc().ui(), &RefreshQueue::due, &listening,
                     [canalShown, drawn](Refreshes parts) {
                       if (!canalShown()) return;
                       drawn->threeD |= parts.testFlag(Refresh::Render3D);
                       drawn->slices |= bool(parts & Refresh::RenderSlices);
                     });
    const auto told = dialogs.expect(
        "uncertain-stretch",
        [](QWidget& dialog) {
          auto* box = qobject_cast<QMessageBox*>(&dialog);
          return box && box->text().contains("could not be told");
        },
        [drawn](QWidget& dialog) {
          drawn->beforeTheMessage = drawn->threeD && drawn->slices;
          click(*findButton(dialog, "OK"));
        });
    for (const Click& click : clicks) {
      ASSERT_NO_FATAL_FAILURE(moveAxialSliceTo(click.height));
      const auto markers = crossingsAtHeight(line, click.height);
      ASSERT_GT(markers.size(), static_cast<std::size_t>(click.crossing));
      clickAt(axial, markers[click.crossing]);
    }
    oxaNerve* nerve = doc().nerves().findNerve(0);
    ASSERT_TRUE(nerve);
    // Tracked or not, the search ends, and then the user has either the canal or the reason why
    // not.
    ASSERT_TRUE(
        waitUntil([&] { return nerve->markerCount() >= 2 && !doc().nerves().trackingProgress(); }));
    settle();
    ASSERT_TRUE(nerve->getCurve());
    EXPECT_TRUE(*told);
    EXPECT_TRUE(drawn->beforeTheMessage)
        << "the message came before the canal that it speaks of was drawn";
    // Where the canal drawn leaves the true one, the user was told so.
    std::vector<Point3d> centre;
    for (const phantom::Point& point : line) centre.emplace_back(point.data());
    const auto alongOf = [](const Point3d& p) {
      return phantom::alongCanal(true, {p[0], p[1], p[2]});
    };
    for (const Point3d& marker : nerve->markerPositions()) {
      const double along = alongOf(marker);
      const bool named =
          std::ranges::any_of(nerve->uncertainStretches(), [&](const UncertainStretch& stretch) {
            const auto [low, high] = std::minmax(alongOf(stretch.from), alongOf(stretch.to));
            return along > low - kVoxel && along < high + kVoxel;
          });
      EXPECT_TRUE(named || test::distanceToPolyline(marker, centre) < 2 * kVoxel)
          << "unnamed " << test::distanceToPolyline(marker, centre) << " mm off the canal, "
          << along << " mm along it";
    }
    ASSERT_FALSE(nerve->uncertainStretches().empty());
    // The slices through the middle of the first stretch, which the views then show cut across.
    const UncertainStretch& stretch = nerve->uncertainStretches().front();
    doc().sliceViews().moveSlicesThroughPoint(stretch.from + (stretch.to - stretch.from) * 0.5,
                                              ViewType::Axial, false);
    picture("uncertain-stretch");
    EXPECT_TRUE(doc().nerves().nerveWidget(ViewType::Volume, 0)->showsUncertainTube());
    for (const ViewType view : {ViewType::Axial, ViewType::Coronal, ViewType::Sagittal}) {
      EXPECT_NE(doc().nerves().nerveWidget(view, 0)->uncertainContour(), nullptr)
          << static_cast<int>(view);
    }
  }
};

// Where the lumen is as grey as the marrow over 5 mm, half way along the canal.
class UncertainCanal : public CanalRoad {
 protected:
  UncertainCanal() : CanalRoad("uncertain-canal", false, {{48, 5, true}}) {}
};

// The axial slice through both crossings of the canal with the height -26: the way down from the
// mandibular foramen and the way up to the mental one.
constexpr double kHeight = -26;

TEST_F(UncertainCanal, TheStretchWhoseCourseIsAGuessShowsInTheViews) {
  const HangReporter hang(240s);
  trackTheLeftCanal(phantom::truth().leftCanal, {{{kHeight, 0}, {kHeight, 1}}});
  test::keepOutput(output / "steps", "uncertain-canal-steps");
}

// The second click beside the canal, inside the arch, where no search joins it to the first: the
// user is told so, both clicks stay, and the line between them shows and tells as no canal found.
class CanalNotFound : public CanalRoad {
 protected:
  CanalNotFound() : CanalRoad("canal-not-found") {}
};

TEST_F(CanalNotFound, TheLineToAClickThatNoSearchReachesShowsAsNoCanalFound) {
  const HangReporter hang(240s);
  const auto series = openTheLeftCanalStep();
  const auto told = dialogs.expectMessage("canal-not-found", "was not taken for the canal", "OK");
  CTarveluneView& axial = *doc().sliceViews().getAxialView();
  ASSERT_NO_FATAL_FAILURE(moveAxialSliceTo(kHeight));
  const Point3d inTheCanal = crossingsAtHeight(phantom::truth().leftCanal, kHeight).front();
  const Point3d beside(inTheCanal.x() * 0.55, inTheCanal.y(), inTheCanal.z());
  clickAt(axial, inTheCanal);
  clickAt(axial, beside);
  oxaNerve* nerve = doc().nerves().findNerve(0);
  ASSERT_TRUE(nerve);
  ASSERT_TRUE(
      waitUntil([&] { return nerve->markerCount() >= 2 && !doc().nerves().trackingProgress(); }));
  settle();
  EXPECT_TRUE(*told);
  ASSERT_EQ(nerve->markerCount(), 2);
  ASSERT_EQ(nerve->uncertainStretches().size(), 1u);
  const UncertainStretch& stretch = nerve->uncertainStretches().front();
  EXPECT_LT(distanceBetween(stretch.from, nerve->pointAt(0)->center()), 1e-3);
  EXPECT_LT(distanceBetween(stretch.to, nerve->pointAt(1)->center()), 1e-3);
  EXPECT_TRUE(doc().nerves().nerveWidget(ViewType::Volume, 0)->showsUncertainTube());
  EXPECT_EQ(doc().nerves().uncertainCanalTexts().size(), 1);
  picture("canal-not-found");
  test::keepOutput(output / "steps", "canal-not-found-steps");
}

// A cone-beam CT: grey values that are not HU, trabecular bone, and 15 mm of the canal from 22 mm
// along it without a lining, through marrow as grey as its lumen.
class CanalInAConeBeamCt : public CanalRoad {
 protected:
  // A folder of each test's own: ctest runs the two at once.
  CanalInAConeBeamCt()
      : CanalRoad(std::string("cone-beam-canal-") +
                      testing::UnitTest::GetInstance()->current_test_info()->name(),
                  options()) {}

  static phantom::VolumeOptions options() {
    phantom::VolumeOptions volume = phantom::cbctVolumeOptions(kVoxel);
    phantom::throughGreyMarrow(volume);
    return volume;
  }
};

TEST_F(CanalInAConeBeamCt, TheCanalThroughGreyMarrowIsShownWithItsGuessedStretch) {
  const HangReporter hang(240s);
  // The first click 18 mm along the canal on its way down, the second at 45 mm.
  trackTheLeftCanal(phantom::truth().leftCanal, {{{-10, 0}, {kHeight, 0}}});
  test::keepOutput(output / "steps", "cone-beam-canal-steps");
}

// An implant of the lower jaw whose apex stands 7 mm above the middle of the guessed stretch: the
// info window and the implants' approval say that the canal's course there is a guess, and the
// approval's question defaults to No.
TEST_F(CanalInAConeBeamCt, AnImplantAboveTheGuessedStretchIsToldSo) {
  const HangReporter hang(240s);
  ASSERT_NO_FATAL_FAILURE(
      trackTheLeftCanal(phantom::truth().leftCanal, {{{-10, 0}, {kHeight, 0}}}));
  const UncertainStretch stretch = doc().nerves().findNerve(0)->uncertainStretches().front();
  const Point3d middle = stretch.from + (stretch.to - stretch.from) * 0.5;
  oxaImplant* implant = doc().implants().insertImplantFromDescription(
      3, 6, kSampleImplant, ImplantPlanner::Standing::ByCaller);
  ASSERT_TRUE(implant);
  doc().objects().setObjectTransform(
      &implant->mesh, ON_Xform::Translation({middle.x(), middle.y(), middle.z() + 17}),
      ViewType::Unassigned, false);
  doc().sliceViews().moveSlicesThroughPoint(middle, ViewType::Axial, false);
  ASSERT_TRUE(doc().nerves().recheckImplants());
  AnchoredHelpWindow& info = window().infoWindow();
  const auto shown = [&info] {
    auto* text = info.findChild<QTextEdit*>();
    return info.isVisible() && text ? text->toPlainText() : QString();
  };
  ASSERT_TRUE(waitUntil([&] { return shown().contains("guess"); })) << shown().toStdString();
  settle();
  EXPECT_THAT(shown().toStdString(), testing::HasSubstr("where its course is a guess"));
  picture("implant-above-the-guess");
  QMessageBox::StandardButton byDefault = QMessageBox::NoButton;
  QString asked;
  const auto answered = dialogs.expect(
      "implants-above-the-guess",
      [](QWidget& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        return box && box->text().contains("'Implants' approved?");
      },
      [&](QWidget& dialog) {
        auto& box = static_cast<QMessageBox&>(dialog);
        asked = box.text();
        byDefault = box.standardButton(box.defaultButton());
        box.button(QMessageBox::No)->click();
      });
  EXPECT_FALSE(askStepApproval(doc(), Implants, true));
  EXPECT_TRUE(*answered);
  EXPECT_EQ(byDefault, QMessageBox::No);
  EXPECT_THAT(asked.toStdString(),
              testing::HasSubstr(
                  "where its course is a guess, not found in the CT; it may run nearer than"));
  test::keepOutput(output / "steps", "implant-above-the-guess-steps");
}

}  // namespace
