/*
 * Runs the export of a drilling plan end to end on a phantom case and compares the written PDF
 * with values computed afresh from the same document. The fixture builds the case, replaces the
 * window with a grey picture and answers the choice of configurations from a member, so a test
 * steers the export by changing those members before it calls print(). The tests then read the
 * PDF's text, the prompts that were shown and the marks on the current version layer. Derived
 * fixtures add one condition each on top of the finished case.
 */
#include <gmock/gmock.h>
#include <vtkPolyData.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <functional>
#include <regex>

#include "casefile/document/document.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "dialogs/export/select_printout_dialog.h"
#include "implants/implant.h"
#include "implants/implant_environment.h"
#include "planning/alignment/reference_markers.h"
#include "planning/application_services.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/object_kinds.h"
#include "planning/commands/command_router.h"
#include "planning/display/display_state.h"
#include "planning/export/exports.h"
#include "planning/export/surgical_plan.h"
#include "planning/export/x1_plan_case.h"
#include "planning/implants/implant_planner.h"
#include "planning/objects/case_objects.h"
#include "planning/objects/remote_xform.h"
#include "planning/selection/selection.h"
#include "planning/storage/case_storage.h"
#include "planning/views/slice_views.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/step_approval.h"
#include "planning/workflow/workflow.h"
#include "support/dental/surgical_kits.h"
#include "support/files/platform.h"
#include "tests/casefile/samples.h"
#include "tests/catalogue/scratch_catalogue.h"
#include "tests/planning/implant_step.h"
#include "tests/planning/plan_export.h"
#include "tests/planning/viewed_document.h"
#include "tests/support/case_store.h"
#include "tests/support/fake_shell.h"
#include "tests/support/test_files.h"
#include "views/view.h"
#include "views/view_group.h"
#include "volume/volume_data.h"
#include "widgets/image/image_viewer.h"

namespace {

using namespace test;
using enum oxaGuiCommand;
using testing::HasSubstr;
using testing::Not;

// Supplies the window pictures that the export asks for, without a real window. The document keeps
// a plain pointer to it, so the object has to live as long as an export can run.
struct GreyWindow : IApplicationServices {
  QImage grabMainWindowImage(int width, bool) override {
    // Runs before the picture is made, so the hook sees the display options in force at the moment
    // of the grab. An empty std::function tests false and is skipped.
    if (grabbed) grabbed();
    QImage picture(width, width * 3 / 4, QImage::Format_RGB32);
    picture.fill(Qt::darkGray);
    return picture;
  }
  /// Called as each picture of the window is taken.
  std::function<void()> grabbed;
};

/// The phantom's lower jaw, saved as case 4711, with a brick in front of it, two safety pins on
/// the bite, implants at 35, 36, 45 and 46, and one at 16 in the other jaw.
class X1PlanExport : public PlanExportTest {
 protected:
  X1PlanExport() {
    doc.surroundings().application = &application;
    // Takes the place of the selection dialog: it records the grid on offer and answers with
    // whatever `chosen` holds when the export asks. Because it reads the member through `this`, a
    // test can change the answer between two exports.
    doc.exports().choosePrintout = [this](const PrintoutGrid& grid) {
      offered = grid;
      return chosen;
    };
    viewed.showPhantom();
    saveNewCase();
    session.setMode(kEditingMode, false, false);
    doc.anatomy().showJawWidgets(kLowerJaw, false);
    doc.anatomy().applyRemoteBiteSpline("LowerJaw 1 25 0 0 0 -25 0 -25 0 0 -1 ");
    doc.workflow().setStepState(Reference, kStepApproved);

    auto brick = addMesh(session.model(), "Lego3002LJ", tetrahedron(3));
    // The brick's place is stored as a transform in its user data; the vertices of the mesh stay
    // around the origin.
    setObjectUserDataXform(brick, ON_Xform::Translation({0, -30, -12}));
    for (const Point3d& at : {Point3d(-12, -24, -2), Point3d(12, -24, -2)})
      insertReferenceMarker(doc, at, false);
    // These five implants and the two pins above give the seven columns of the selection grid, and
    // the four lower ones are the candidates for sleeves. Adding or dropping one changes the
    // counts the tests expect.
    for (const int tooth : {35, 36, 45, 46, 16}) place(tooth);
  }

  // Inserts a sample implant for a two-digit tooth number, whose tens are the quadrant and whose
  // units are the tooth, and then moves it to its place in the jaw.
  void place(int fdi) {
    oxaImplant* implant = doc.implants().insertImplantFromDescription(
        fdi / 10, fdi % 10, kSampleImplant, ImplantPlanner::Standing::ByCaller);
    // ASSERT_NE returns from the enclosing function, so it needs one that returns void and could
    // not stand in the constructor itself. A failure here ends only this call, but googletest does
    // not run the test body after a fatal failure during construction.
    ASSERT_NE(implant, nullptr);
    // Quadrants 2 and 3 lie at positive x, 1 and 4 at negative x.
    const double side = fdi / 10 == 3 || fdi / 10 == 2 ? 1 : -1;
    const double back = fdi % 10 == 6 ? 8 : 0;
    // Tooth 36 has side 1 and back 8, which gives about (21.67, -6, -9); tooth 45 has side -1 and
    // back 0, which gives (-19, -14, -9). Quadrant 1 ignores both values and uses one fixed point,
    // so a second implant there would land on the first.
    const ON_3dPoint at = fdi / 10 == 1 ? ON_3dPoint(-22, -4, 14)
                                        : ON_3dPoint(side * (19 + back / 3), -14 + back, -9);
    // The right-hand factor applies first: the implant is tilted about the origin by 0.08 radians,
    // about 4.6 degrees, and only then carried to its point. Swapped, the rotation would also
    // shift the point. The sign of `side` mirrors the tilt between left and right.
    sendRemoteXForm(doc, implant->ModelObjectId(),
                    ON_Xform::Translation(at - ON_3dPoint()) *
                        ON_Xform::Rotation(0.08 * side, {0, 1, 0}, {0, 0, 0}),
                    ViewType::Axial, 0, true);
  }

  /// Runs the command as the Export step's entry does, until the PDF is printed.
  std::optional<bool> print() {
    viewed.prompts.answers.push_back(QMessageBox::Yes);  // go on with unapproved steps
    viewed.prompts.answers.push_back(QMessageBox::Yes);  // the brick's position is right
    const QString page = getTempFolder() + "/_pdf/oxaStewartPlan.html";
    // A page left by an earlier export would satisfy the check below and pass for a plan written
    // by this one.
    QFile::remove(page);
    // Only a plan that was written is printed.
    return prints.run([this] { doc.executeCommand(ExportX1); },
                      [&page] { return QFile::exists(page); });
  }

  // The plan is expected beside the case's geometry file, so the path depends on the case having
  // been saved, as the constructor does.
  QString pdf() const {
    return QFileInfo(doc.storage().getGeometryFilePath()).absolutePath() + "/oxaStewartPlan.pdf";
  }

  // Checks every trace that a finished export leaves: date, export flag, lock, count and PDF.
  // Tests that fail an export several times call it after each attempt, so no attempt may leave a
  // trace for the next.
  void expectUnmarked() const {
    const ON_Layer* version = session.model().getCurrentVersionLayer();
    EXPECT_TRUE(attributeText(version, "x1exportdate").isEmpty());
    EXPECT_TRUE(attributeText(version, "export").isEmpty());
    EXPECT_FALSE(session.isVersionLocked());
    EXPECT_EQ(doc.exports().getExportCount(), 0);
    EXPECT_FALSE(QFile::exists(pdf()));
  }

  GreyWindow application;
  std::optional<std::set<int>> chosen = std::set<int>{0, 2, 5};
  // The grid last put up for selection. It is filled even when the choice is then cancelled, which
  // shows that the export got that far.
  PrintoutGrid offered;
};

TEST_F(X1PlanExport, ThePrintedPlanHoldsEveryChosenConfigurationWithTheReadingsItComputed) {
  const QString workingFolder = QDir::currentPath();
  ASSERT_EQ(print(), true) << viewed.prompts.text();
  EXPECT_EQ(QDir::currentPath(), workingFolder);
  ASSERT_TRUE(QFileInfo(pdf()).size() > 0);
  EXPECT_EQ(doc.storage().m_x1PlanFile, pdf());
  expectPlanFilesWhole(pdf(), reportFolder() + "oxaStewartPlan.html", "oxaStewartPlan");

  // The grid of the selection pass: every configuration, the pins, then every implant.
  ASSERT_EQ(offered.cells.size(), 10u);
  // Two pins and five implants.
  ASSERT_EQ(offered.columns.size(), 7u);
  EXPECT_FALSE(offered.columns[0].implant);
  EXPECT_EQ(offered.columns[0].number, 1);
  // The search goes by number alone across pins and implants. 16 is unique here because the pins
  // are numbered from 1.
  const auto upper = std::ranges::find(offered.columns, 16, &PrintoutGrid::Column::number);
  ASSERT_NE(upper, offered.columns.end());
  EXPECT_TRUE(upper->otherJaw);
  EXPECT_EQ(std::ranges::count(offered.columns, true, &PrintoutGrid::Column::otherJaw), 1);
  // The column of 16 holds "-" in each of the ten rows, which leaves 60 cells that could be "ok".
  // The bound asks only that a good part of them can be set, not for an exact count.
  int ok = 0;
  for (const auto& row : offered.cells) {
    EXPECT_EQ(row[upper - offered.columns.begin()], "-");
    ok += static_cast<int>(std::ranges::count(row, QStringLiteral("ok")));
  }
  EXPECT_GT(ok, 20);

  const std::string text = printedText(pdf());
  // The expected values are computed again from the document after the export, so they match the
  // print only if the export left pins, implants and brick where they were.
  const X1PlanCase plan = gatherX1PlanCase(doc);
  const auto configurations = computeX1Configurations(plan, {0, 2, 5});
  ASSERT_EQ(configurations.size(), 3u);
  // Each heading is searched from just past the previous one, so the configurations must also
  // appear in the PDF in the order in which they were computed.
  std::size_t from = 0;
  for (const X1ConfigurationPages& pages : configurations) {
    SCOPED_TRACE(pages.number);
    const auto page = text.find("P1 | Plaster Config #" + std::to_string(pages.number), from);
    ASSERT_NE(page, std::string::npos) << text;
    for (const char* part : {"P2 | Safety Pins", "P3 | Sleeve List", "P4 | Check Template"})
      EXPECT_NE(text.find(part, page), std::string::npos) << part;
    for (const auto* rows : {&pages.pins, &pages.sleeves}) {
      for (const X1PlanRow& row : *rows) {
        // Only settable rows have their leg readings looked up in the text.
        if (row.position.status != PositionStatus::Settable) continue;
        std::string legs;
        for (int k = 0; k < 6; ++k) {
          QString whole, tenths;
          formatLegLength(row.position.readings[k], whole, tenths);
          // Builds the six readings as one run of text: letter, whole part and tenths, parted by
          // single spaces, with a space before each letter but the first. Matching the whole run
          // catches swapped legs, which six separate searches would miss.
          legs += std::string(k ? " " : "") + "ABCDEF"[k] + " " + whole.toStdString() + " " +
                  tenths.toStdString();
        }
        EXPECT_NE(text.find(legs, page), std::string::npos) << row.number << ": " << legs;
      }
    }
    from = page + 1;
  }
  // The other jaw's implant is no sleeve of this plan.
  EXPECT_THAT(text, Not(HasSubstr("at Position 16")));
  // `pdfimages -list` prints two header lines and then one line per image, hence the 2 taken off
  // the count of line breaks.
  const std::string images = runCommand("pdfimages -list '" + pdf().toStdString() + "'").output;
  EXPECT_GE(std::ranges::count(images, '\n') - 2, 6) << images;

  // Marked once written: dated, named, locked and counted.
  const ON_Layer* version = session.model().getCurrentVersionLayer();
  EXPECT_FALSE(attributeText(version, "x1exportdate").isEmpty());
  EXPECT_EQ(attributeText(version, "export"), "true");
  EXPECT_THAT(QString::fromStdU16String(version->m_name).toStdString(),
              HasSubstr(" exported for production"));
  EXPECT_TRUE(session.isVersionLocked());
  EXPECT_EQ(doc.exports().getExportCount(), 1);
  EXPECT_TRUE(doc.objects().isJawBrickLocked(kLowerJaw));
  // Setting TL_KEEP_REPORT to a folder keeps the PDF for a look by eye. QFile::copy does not
  // overwrite, so a copy from an earlier run stays as it is.
  if (const char* keep = std::getenv("TL_KEEP_REPORT"))
    QFile::copy(pdf(), QString(keep) + "/oxaStewartPlan.pdf");
}

// The plan's configurations and pictures activate each pin and implant in turn, along the slices:
// afterwards the user finds the slices and the choice as they were left.
TEST_F(X1PlanExport, LeavesTheSlicesAndTheChoiceAsTheUserLeftThem) {
  // With nothing explicitly active at the start, the null check at the end shows that the export
  // also dropped its own last activation.
  doc.selection().deactivate();
  doc.sliceViews().moveSlicesThroughPoint(ViewedDocument::kPhantomCentre, ViewType::Axial, true);
  // Reads the slice numbers from the viewers at each call, so the same lambda serves before and
  // after the export.
  const auto slices = [this] {
    std::vector<int> numbers;
    for (CTarveluneView* view : viewed.views.group().sliceViews())
      numbers.push_back(view->getImageViewer()->getCurrentSlice());
    return numbers;
  };
  const std::vector<int> before = slices();
  ASSERT_EQ(before.size(), 3u);
  // An implant can count as active without having been activated explicitly, so this pointer is
  // compared separately, whatever it is.
  const oxaImplant* implant = doc.selection().getActiveImplant();
  ASSERT_EQ(print(), true) << viewed.prompts.text();
  EXPECT_EQ(slices(), before);
  EXPECT_EQ(doc.selection().getExplicitlyActiveObject(), nullptr);
  EXPECT_EQ(doc.selection().getActiveImplant(), implant);
}

TEST_F(X1PlanExport, CancelPrintsAndMarksNothing) {
  chosen.reset();
  EXPECT_EQ(print(), std::nullopt);
  // The grid was filled, so the export ended at the choice itself and not at an earlier question.
  EXPECT_EQ(offered.cells.size(), 10u);
  EXPECT_TRUE(shown.empty());
  expectUnmarked();
}

// The sleeve list and the template check are read off the kit's sleeve length, which the CAD data
// exported after the plan holds too; a cancelled choice of configurations leaves the case alone.
TEST_F(X1PlanExport, ThePlanAndTheLaterCadDataHoldTheKitsSleeveLength) {
  const auto implants = doc.objects().getImplantList();
  const auto at35 = std::ranges::find(implants, 35, &oxaImplant::getFdiNumber);
  ASSERT_NE(at35, implants.end());
  oxaImplant* implant = *at35;
  setIntAttribute(implant, oxaSurgicalKit::Straumann_Kit, "SurgicalKitEnum");
  // Deliberately not the 5 that the kit requires, so the export has something to correct and to
  // report.
  implant->setLengthSleeve(6);
  // Counts over all prompts since the start of the test, which does not clear them. The count
  // therefore goes 0 after the cancelled export, 1 after the printed one, and stays 1 if the CAD
  // export finds nothing left to correct.
  const auto toldOfTheLength = [this] {
    return std::ranges::count_if(viewed.prompts.shown, [](const auto& shown) {
      return shown.text.contains("required value 5 of Straumann");
    });
  };

  const std::optional<std::set<int>> choice = chosen;
  chosen.reset();
  EXPECT_EQ(print(), std::nullopt);
  EXPECT_EQ(toldOfTheLength(), 0) << viewed.prompts.text();
  EXPECT_EQ(implant->getLengthSleeve(), 6);

  chosen = choice;
  ASSERT_EQ(print(), true) << viewed.prompts.text();
  EXPECT_EQ(toldOfTheLength(), 1) << viewed.prompts.text();
  EXPECT_EQ(implant->getLengthSleeve(), 5);
  const std::string text = printedText(pdf());
  EXPECT_THAT(text, HasSubstr("Sleeve holder with L=5")) << text;
  EXPECT_THAT(text, Not(HasSubstr("L=6"))) << text;

  // The answer to the CAD export's question for a place to write; the folder is created before the
  // export runs.
  viewed.prompts.files = {{qPath(folder / "cad")}};
  ASSERT_TRUE(QDir().mkpath(qPath(folder / "cad")));
  ASSERT_TRUE(doc.exports().exportStentStl(false)) << viewed.prompts.text();
  EXPECT_EQ(toldOfTheLength(), 1) << "the CAD export found another length to set";
  EXPECT_EQ(implant->getLengthSleeve(), 5);
}

TEST_F(X1PlanExport, WhatStopsThePlanSaysSoAndLeavesTheVersionUnmarked) {
  // A brick whose position the user does not confirm.
  viewed.prompts.answers = {QMessageBox::Yes, QMessageBox::No};
  // Called directly because print() would queue its own two Yes answers, while this case needs No
  // to the second question.
  doc.executeCommand(ExportX1);
  EXPECT_THAT(viewed.prompts.text(), HasSubstr("Is brick position ok?"));
  EXPECT_FALSE(doc.objects().isJawBrickLocked(kLowerJaw));
  expectUnmarked();

  // A plan that cannot be written where its page goes.
  const QString pages = getTempFolder() + "/_pdf";
  // The folder has to go first, since a plain file of the same name is then put in its place. That
  // file keeps the folder from being created and the page from being written; the inner block
  // closes it before the export starts.
  QDir(pages).removeRecursively();
  {
    QFile blocking(pages);
    ASSERT_TRUE(blocking.open(QIODevice::WriteOnly));
  }
  // The prompts pile up across attempts, so they are cleared to make sure that the text checked
  // next comes from this one.
  viewed.prompts.shown.clear();
  EXPECT_EQ(print(), std::nullopt);
  EXPECT_THAT(viewed.prompts.text(), HasSubstr("The drilling plan could not be written."));
  QFile::remove(pages);
  expectUnmarked();

  // A picture of the window that cannot be saved: the user learns which, where and why.
  IApplicationServices noWindow;  // grabs no picture
  // `noWindow` is local to this test, so the pointer is set back to the fixture's window further
  // down, before the last attempt and before the object goes out of scope.
  doc.surroundings().application = &noWindow;
  viewed.prompts.shown.clear();
  EXPECT_EQ(print(), std::nullopt);
  // Looks up the prompt by its exact main text, because the picture, the path and the reason stand
  // in that same prompt's informative text.
  const auto told =
      std::ranges::find(viewed.prompts.shown,
                        QStringLiteral("The drilling plan could not be written."), &Prompt::text);
  ASSERT_NE(told, viewed.prompts.shown.end()) << viewed.prompts.text();
  EXPECT_THAT(told->informativeText.toStdString(),
              testing::MatchesRegex("The picture of the views at safety pin [0-9]+ could not be "
                                    "saved as .*/_pdf/safetypin[0-9]+\\.png: There is no "
                                    "picture\\."));
  doc.surroundings().application = &application;
  expectUnmarked();

  // No brick.
  session.model().removeObject(doc.objects().getLegoBrick(kLowerJaw));
  viewed.prompts.shown.clear();
  EXPECT_EQ(print(), std::nullopt);
  EXPECT_THAT(viewed.prompts.text(), HasSubstr("Please insert and position the brick"));
  expectUnmarked();
}

// The lower jaw's template lost the sleeve support of 36: the device positions no sleeve there.
class SleeveLeftOut : public X1PlanExport {
 protected:
  // Runs after the base constructor, so the implants already stand when the template is added.
  SleeveLeftOut() {
    oxaPolyData* stent =
        addMesh(session.model(), getStentObjectName(kLowerJaw).toStdString(), tetrahedron(3));
    // The value comes before the key: the attribute "sleevesLeftOut" holds the tooth number "36".
    setAttribute(stent, QStringLiteral("36"), "sleevesLeftOut");
  }
};

TEST_F(SleeveLeftOut, TheDrillingPlanAndItsQuestionsNameTheSleeveAndSetNoRowForIt) {
  const std::string sentence = "Implant 36: the template has no sleeve for it";
  for (const oxaGuiCommand plan : {ExportX1, ExportX2}) {
    SCOPED_TRACE(static_cast<int>(plan));
    viewed.prompts.shown.clear();
    // One answer per round: No makes the confirmation return false, so neither plan is exported
    // here and only the wording of the question is checked.
    viewed.prompts.answers.push_back(QMessageBox::No);
    EXPECT_FALSE(confirmUnapprovedSteps(doc, plan));
    EXPECT_THAT(viewed.prompts.text(), HasSubstr(sentence));
    EXPECT_THAT(viewed.prompts.text(), Not(HasSubstr("Implant 35: the template")));
  }

  ASSERT_EQ(print(), true) << viewed.prompts.text();
  const auto column = std::ranges::find(offered.columns, 36, &PrintoutGrid::Column::number);
  ASSERT_NE(column, offered.columns.end());
  EXPECT_TRUE(column->sleeveLeftOut);
  for (const auto& row : offered.cells) EXPECT_EQ(row[column - offered.columns.begin()], "-");

  const X1PlanCase plan = gatherX1PlanCase(doc);
  EXPECT_THAT(plan.warnings.join(' ').toStdString(), HasSubstr(sentence));
  for (const X1ConfigurationPages& pages : computeX1Configurations(plan, {0, 2, 5})) {
    // Of the four lower implants 35, 45 and 46 remain; 36 has no sleeve and 16 belongs to the
    // other jaw.
    EXPECT_EQ(pages.sleeves.size(), 3u);
    EXPECT_EQ(std::ranges::count(pages.sleeves, 36, &X1PlanRow::number), 0) << pages.number;
  }
  const std::string text = printedText(pdf());
  EXPECT_THAT(text, HasSubstr(sentence)) << text;
  EXPECT_THAT(text, HasSubstr("at Position 35"));
  EXPECT_THAT(text, Not(HasSubstr("at Position 36"))) << text;
  keepOutput(pdf().toStdString(), "plans/oxaStewartPlan-sleeve-left-out.pdf");
}

// The plan's pictures of the window show the coronal view as the user turned it, seen from its
// other side: mirrored, they name its sides, though the user shows no letters in the views.
class CaseChangesInX1Pictures : public X1PlanExport {};

TEST_F(CaseChangesInX1Pictures, EveryPictureOfAReversedViewNamesItsSides) {
  doc.display().setShowOrientationLabels(false);
  doc.runGuiCommand(ToggleCoronalView);
  std::vector<bool> named;
  // Records the option at each grab, since the export may switch the letters on only while it
  // takes pictures; looking before or after would not show it.
  application.grabbed = [&] { named.push_back(session.options().m_bShowOrientationLabels); };
  ASSERT_EQ(print(), true) << viewed.prompts.text();
  // Without any picture the count of unnamed ones below would be 0 and prove nothing.
  ASSERT_FALSE(named.empty());
  EXPECT_EQ(std::ranges::count(named, false), 0);
  // The user's own setting, off, must be back once the export has finished.
  EXPECT_FALSE(session.options().m_bShowOrientationLabels);
}

}  // namespace
