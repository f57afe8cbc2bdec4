// The road of a case planned for the six-legged drilling device: the CT is taken with the
// reference brick in the mouth, and the brick, fitted to its image, carries the planning onto the
// device. Every step is a click on a real button, in a view or in a dialog; the results are held
// against what the phantom says of the brick. Pictures of each step are left in build/brick-road.
#include <gmock/gmock.h>

#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <regex>

#include "controls/tool_button.h"

#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "dialogs/registration/fit_control_dialog.h"
#include "export/report/x1_drilling_plan.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_session.h"
#include "planning/export/exports.h"
#include "planning/export/x1_plan_case.h"
#include "planning/implants/implant_planner.h"
#include "planning/objects/case_objects.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "tests/journey/phantom_road.h"
#include "tests/journey/phantom_window.h"
#include "tests/journey/window_driver.h"
#include "tests/support/test_files.h"
#include "tools/phantom/phantom.h"
#include "tools/sample_meshes/sample_brick.h"
#include "widgets/arch/dental_notation_widget.h"
#include "widgets/arch/occlusion_spline_widget.h"
#include "widgets/objects/box_widget.h"
#include "widgets/objects/mesh_display.h"
#include "widgets/objects/slice_space.h"

namespace {

namespace fs = std::filesystem;
using namespace journey;
using enum oxaGuiCommand;

class BrickRoad : public PhantomWindow {
 protected:
  BrickRoad() : PhantomWindow("brick-road", true) {}

  void SetUp() override {
    PhantomWindow::SetUp();
    phantom::writeTruth(phantom::ScanOptions{}.scanToVolume, output / "phantom/truth.json", true);
    truth = PhantomTruth::read(output / "phantom/truth.json");
    brickTruth = Pose::fromJson(truth.json["brick"]);
  }

  /// The largest distance between where the brick's corners are and where the phantom put them.
  double brickMiss(const oxaPolyData& brick) const {
    const ON_Xform placed = getObjectUserDataXform(&brick);
    double most = 0;
    for (const double z : {0.0, sample_brick::kHeight}) {
      for (const auto& [x, y] : sample_brick::kOutline) {
        const Point3d corner(x, y, z);
        most = std::max(most, (point(placed * on(corner)) - brickTruth.apply(corner)).length());
      }
    }
    return most;
  }

  PhantomTruth truth;
  Pose brickTruth;
};

TEST_F(BrickRoad, FromCtWithTheBrickToTheDevicesDrillingPlan) {
  const HangReporter hang(240s);
  expectTheSeries();
  startNewCase();
  saveNewCase("xOneDrillDeviceRadioButton");
  picture("first-save");

  // The arch: its three handles go to the last molars and between the front teeth.
  click(named("Occlusion"));
  oxaSplineWidgetOcclusion* axialSpline = doc().anatomy().getAxialOcclusionSplineWidget();
  ASSERT_TRUE(axialSpline);
  CTarveluneView& axial = *doc().sliceViews().getAxialView();
  dragArchOntoTeeth(*axialSpline, axial, truth);
  picture("arch-placed");
  const auto archApproved = dialogs.expectMessage("arch-approved", "'Occlusion' approved?", "Yes");
  click(named("reference"));
  EXPECT_TRUE(waitUntil([&] { return *archApproved; }));
  picture("reference-step");
  // The arch may not be edited here, and its hint under the mouse is gone with it.
  EXPECT_FALSE(axial.showTooltip(6, false, "Move point to modify spline shape"))
      << "the arch's hint was left behind";
  oxaPolyData* brick = doc().objects().getLegoBrick(doc().session().currentJaw());
  ASSERT_TRUE(brick);
  std::cerr << "inserted brick: " << brickMiss(*brick) << " mm off at the farthest corner\n";

  // The user takes the brick onto its image: in the cross-section, then from above, by eye a
  // millimetre or two beside it, and upright as it was inserted.
  const Point3d image = brickTruth.apply({0, 0, sample_brick::kHeight / 2});
  // It is taken by its outline, away from the lines of the other slices, which cross at its middle
  // and would be taken first: by its top face in the cross-section, by its long side from above.
  const auto takeBrick = [&](CTarveluneView& view, const Point3d& aim, const Vec3d& aside) {
    oxaBoxWidget* box = buildPipeline(*brick).widgets().findBoxWidget(view);
    ASSERT_TRUE(box && box->hasContour());
    const Point3d from = box->getCenter();
    const SliceSpace space(view);
    drag(view, space.toSlice(from + aside), space.toSlice(aim + aside));
    std::cerr << "brick dragged from " << from << " towards " << aim << ": now "
              << brickMiss(*brick) << " mm off\n";
  };
  CTarveluneView& section = *doc().sliceViews().getSagittalView();
  takeBrick(section, image + Vec3d(0, 1.5, -1.0), {0, 2, sample_brick::kHeight / 2});
  picture("brick-in-section");
  ASSERT_GT(brickMiss(*brick), 1.5);

  // The fit brings it onto its image, and the user accepts it.
  const auto fitAccepted = dialogs.expect(
      "brick-fit", [](QWidget& dialog) { return qobject_cast<DlgFitControl*>(&dialog) != nullptr; },
      [&](QWidget& dialog) {
        auto& fit = static_cast<DlgFitControl&>(dialog);
        ASSERT_TRUE(waitUntil([&] { return fit.state() == DlgFitControl::State::Finished; }));
        dialog.grab().save(qPath(output / "steps/brick-fitted.png"));
        EXPECT_THAT(fit.resultText().toStdString(), testing::HasSubstr("optimized the position"));
        picture("brick-fit");
        click(*fit.findChild<QPushButton*>("acceptButton"));
      });
  click(entry(ReferenceFit));
  ASSERT_TRUE(waitUntil([&] { return *fitAccepted && !window().findChild<DlgFitControl*>(); }));
  picture("brick-fitted");
  EXPECT_LT(brickMiss(*brick), 0.05) << "mm from the phantom's brick";
  std::cerr << "brick fitted: " << brickMiss(*brick) << " mm off at the farthest corner\n";

  // Implants in the gaps, from the tooth chart of their step, once the reference is approved.
  const auto referenceApproved =
      dialogs.expectMessage("reference-approved", "'Reference' approved?", "Yes");
  click(named("Implants"));
  EXPECT_TRUE(waitUntil([&] { return *referenceApproved; }));
  // Approved, the brick may no longer move: the plan stands on it.
  EXPECT_TRUE(doc().objects().isJawBrickLocked(doc().session().currentJaw()));
  // The chart's 35 lies over the crown of 34 on this arch: that implant is not inserted, and the
  // user is told why.
  const auto toldOfTheCrown = dialogs.expectMessage(
      "implant-not-inserted", "At tooth 35 the arch runs through a tooth's crown", "OK");
  ASSERT_TRUE(markImplantTeeth({35, 36, 46}));
  ASSERT_TRUE(insertImplantsOnMarkedTeeth(2));
  EXPECT_TRUE(*toldOfTheCrown);
  picture("implants-inserted");

  // The device's plan: the export asks whether the brick stands right, which locks it, offers the
  // plaster configurations that reach the pins and sleeves, and prints the chosen ones beside
  // the case.
  QString shownPlan;
  doc().exports().showReport = [&](const QString& path) {
    shownPlan = path;
    return true;
  };
  const auto implantsApproved =
      dialogs.expectMessage("implants-approved", "'Implants' approved?", "Yes");
  const auto goneOn = dialogs.expectMessage("plan-unapproved-steps", "proceed anyway?", "Yes");
  click(named("Export"));
  EXPECT_TRUE(waitUntil([&] { return *implantsApproved; }));
  picture("export-step");
  const auto configurationsChosen = dialogs.expect(
      "configurations",
      [](QWidget& dialog) { return dialog.objectName() == "DlgSelectPrintoutClass"; },
      [&](QWidget& dialog) {
        // The first row that reaches every pin and sleeve is offered; a click on another's
        // header adds it.
        auto* table = dialog.findChild<QTableWidget*>("tableWidget");
        ASSERT_TRUE(table && table->rowCount() == 10);
        QWidget& rows = *table->verticalHeader()->viewport();
        click(rows, {rows.width() / 2, table->verticalHeader()->sectionViewportPosition(2) +
                                           table->verticalHeader()->sectionSize(2) / 2});
        // As the user sees it, once its layout has taken the button's longer text.
        EXPECT_TRUE(waitUntil([&] { return firstSqueezed(dialog).isEmpty(); }, 10s))
            << firstSqueezed(dialog).toStdString();
        dialog.grab().save(qPath(output / "steps/configurations.png"));
        auto* print = dialog.findChild<QPushButton*>("okButton");
        ASSERT_TRUE(print && print->isEnabled());
        click(*print);
      });
  click(entry(ExportX1));
  ASSERT_TRUE(waitUntil([&] { return !shownPlan.isEmpty(); })) << "the plan never came";
  EXPECT_TRUE(*goneOn && *configurationsChosen);
  picture("plan-printed");
  std::cerr << "drilling plan printed: " << shownPlan.toStdString() << "\n";
  EXPECT_EQ(QFileInfo(shownPlan).fileName(), "oxaStewartPlan.pdf");
  fs::copy_file(shownPlan.toStdString(), output / "plan.pdf", fs::copy_options::overwrite_existing);

  // Read by a program of its own: each chosen configuration's four pages, with the legs of every
  // pin and sleeve that it reaches as the plan computed them.
  const std::string text = std::regex_replace(
      test::runCommand("pdftotext -raw '" + (output / "plan.pdf").string() + "' -").output,
      std::regex("\\s+"), " ");
  const auto configurations = computeX1Configurations(gatherX1PlanCase(doc()), {0, 2});
  ASSERT_EQ(configurations.size(), 2u);
  for (const X1ConfigurationPages& pages : configurations) {
    SCOPED_TRACE(pages.number);
    const auto first = text.find("P1 | Plaster Config #" + std::to_string(pages.number));
    ASSERT_NE(first, std::string::npos) << text;
    for (const char* part : {"P2 | Safety Pins", "P3 | Sleeve List", "P4 | Check Template"})
      EXPECT_NE(text.find(part, first), std::string::npos) << part;
    int reached = 0;
    for (const auto* rows : {&pages.pins, &pages.sleeves}) {
      for (const X1PlanRow& row : *rows) {
        ASSERT_EQ(row.position.status, PositionStatus::Settable) << row.number;
        ++reached;
        std::string legs = "A";
        for (int k = 0; k < 6; ++k) {
          QString whole, tenths;
          formatLegLength(row.position.readings[k], whole, tenths);
          legs += (k ? std::string(" ") + "ABCDEF"[k] : "") + " " + whole.toStdString() + " " +
                  tenths.toStdString();
        }
        EXPECT_NE(text.find(legs, first), std::string::npos) << row.number << ": " << legs;
      }
    }
    EXPECT_EQ(reached, 4) << "two pins and two sleeves";
  }
  EXPECT_EQ(text.find("P1 | Plaster Config #1 "), std::string::npos)
      << "a configuration not chosen";
}

}  // namespace
