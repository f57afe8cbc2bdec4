#include "planning/alignment/scan_alignment.h"

#include <gmock/gmock.h>
#include <vtkPolyData.h>

#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <numbers>

#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "dialogs/registration/fit_control_dialog.h"
#include "guide/stent.h"
#include "implants/implant.h"
#include "planning/account_settings.h"
#include "planning/alignment/best_fit_thread.h"
#include "planning/alignment/brick_insertion.h"
#include "planning/case/case_options.h"
#include "planning/case/object_kinds.h"
#include "planning/commands/command_router.h"
#include "planning/implants/implant_planner.h"
#include "planning/objects/case_objects.h"
#include "planning/stent/template_workflow.h"
#include "planning/workflow/step_approval.h"
#include "planning/workflow/workflow.h"
#include "tests/casefile/samples.h"
#include "tests/planning/implant_step.h"
#include "tests/planning/planning_fixture.h"
#include "tests/support/event_waits.h"
#include "tests/support/fake_shell.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/phantom_data.h"
#include "tests/support/test_files.h"
#include "tools/sample_meshes/sample_meshes.h"
#include "tools/sample_meshes/sample_pyramid.h"
#include "volume/volume_data.h"

namespace {

using enum oxaGuiCommand;
using testing::HasSubstr;

class ScanFit : public PlanningTest {
 protected:
  ScanFit() {
    const auto ct = std::make_shared<oxaVolumeData>();
    ct->setImage(jaw());
    ct->computeHistogram();
    session.model().addObject(ct);
  }

  static ImagePointer jaw() {
    static const ImagePointer image = test::imageOf(
        phantom::makeVolume({.voxelSize = 0.4, .low = {-42, -42, -26}, .high = {42, 34, 8}}));
    return image;
  }

  oxaPolyData* addScan(const ON_Xform& placement) {
    const CFlatMesh mesh = test::meshOf(phantom::makeScan(options));
    oxaPolyData* scan =
        doc.objects().addPolyData(meshToPolyData(&mesh), getModelObjectName(session.currentJaw()));
    doc.objects().setObjectTransform(scan, placement, ViewType::Unassigned, false);
    return scan;
  }

  // A millimetre and a degree off, as after matching by clicked points.
  ON_Xform roughPose() const {
    return ON_Xform::Translation({0.6, -0.5, 0.5}) *
           ON_Xform::Rotation(0.017, {0, 0, 1}, {0, 0, 0}) * truth;
  }

  CBestFitThread& startFit(oxaPolyData* scan) {
    EXPECT_TRUE(doc.alignment().createFitJob(scan));
    return *doc.alignment().currentFit();
  }

  static void waitForRun(const CBestFitThread& fit) {
    EXPECT_TRUE(test::waitUntil([&] { return !fit.isRunning(); }));
  }

  // Deferred deletions happen when the event loop turns.
  void waitForClose() {
    EXPECT_TRUE(test::waitUntil([&] { return !doc.alignment().currentFit(); }));
  }

  double missOf(const oxaPolyData* scan) const {
    return test::rmsBetween(test::meshOf(phantom::makeScan(options)), getObjectUserDataXform(scan),
                            truth);
  }

  const phantom::ScanOptions options{.triangles = 30'000, .holes = 3, .islands = 3};
  const ON_Xform truth = test::xformOf(options.scanToVolume);
};

TEST_F(ScanFit, AnAcceptedFitEndsOnTheCtAsOneUndoStepAndKeepsItsLevel) {
  oxaPolyData* scan = addScan(roughPose());
  const ON_Xform start = getObjectUserDataXform(scan);
  const int steps = doc.workflow().getUndoStack().count();
  CBestFitThread& fit = startFit(scan);
  EXPECT_TRUE(fit.dialog().isVisible());
  waitForRun(fit);
  ASSERT_TRUE(fit.fitOK());
  EXPECT_THAT(fit.dialog().resultText().toStdString(), HasSubstr("optimized the position"));
  EXPECT_LT(missOf(scan), 0.1);
  double level = 0;
  ASSERT_TRUE(getDoubleAttribute(scan, level, "dBestfitLevel"));
  EXPECT_EQ(fit.dialog().level(), static_cast<int>(level));

  fit.dialog().accept();
  waitForClose();
  EXPECT_EQ(doc.workflow().getUndoStack().count(), steps + 1);
  EXPECT_LT(missOf(scan), 0.1);
  doc.workflow().getUndoStack().undo();
  EXPECT_EQ(getObjectUserDataXform(scan), start);
}

TEST_F(ScanFit, CancelPutsTheScanBackWhereTheFirstRunFoundItAlsoAfterARestart) {
  oxaPolyData* scan = addScan(roughPose());
  const ON_Xform start = getObjectUserDataXform(scan);
  const int steps = doc.workflow().getUndoStack().count();
  CBestFitThread& fit = startFit(scan);
  waitForRun(fit);
  EXPECT_NE(getObjectUserDataXform(scan), start);

  fit.dialog().findChild<QPushButton*>("advancedButton")->click();
  EXPECT_TRUE(fit.dialog().areAdvancedOptionsShown());
  fit.dialog().findChild<QSpinBox*>("spinBox")->setValue(fit.dialog().level() + 20);
  fit.dialog().findChild<QPushButton*>("restartCalculationButton")->click();
  EXPECT_TRUE(fit.isRunning());
  EXPECT_EQ(fit.dialog().state(), DlgFitControl::State::Calculating);
  waitForRun(fit);
  EXPECT_EQ(intAttributeOr(scan, "dBestfitLevel", 0), fit.dialog().level());

  fit.dialog().findChild<QPushButton*>("cancelButton")->click();
  waitForClose();
  EXPECT_EQ(getObjectUserDataXform(scan), start);
  EXPECT_EQ(doc.workflow().getUndoStack().count(), steps);
}

TEST_F(ScanFit, EscapeOrDestructionDuringARunStopsItAndPutsTheScanBack) {
  oxaPolyData* scan = addScan(roughPose());
  const ON_Xform start = getObjectUserDataXform(scan);
  CBestFitThread& fit = startFit(scan);
  ASSERT_TRUE(fit.isRunning());
  QTest::keyClick(&fit.dialog(), Qt::Key_Escape);
  waitForClose();
  EXPECT_EQ(getObjectUserDataXform(scan), start);

  // The document may go while a fit runs.
  ASSERT_TRUE(startFit(scan).isRunning());
  delete doc.alignment().currentFit();
  EXPECT_FALSE(doc.alignment().currentFit());
  EXPECT_EQ(getObjectUserDataXform(scan), start);
}

TEST_F(ScanFit, StopEndsTheRunWhereItBeganSaysSoAndARestartStillFits) {
  oxaPolyData* scan = addScan(roughPose());
  const ON_Xform start = getObjectUserDataXform(scan);
  CBestFitThread& fit = startFit(scan);
  ASSERT_TRUE(fit.isRunning());
  auto* stop = fit.dialog().findChild<QPushButton*>("stopCalculationButton");
  stop->click();
  EXPECT_EQ(fit.dialog().state(), DlgFitControl::State::Terminating);
  EXPECT_FALSE(stop->isEnabled());
  waitForRun(fit);
  EXPECT_FALSE(fit.fitOK());
  EXPECT_EQ(fit.dialog().state(), DlgFitControl::State::Finished);
  EXPECT_THAT(fit.dialog().resultText().toStdString(), HasSubstr("Calculation was canceled"));
  EXPECT_EQ(getObjectUserDataXform(scan), start);
  // The level search had run to its end: its level is shown, but kept only by a fit that succeeds.
  EXPECT_GT(fit.dialog().level(), phantom::hounsfield::kSoftTissue);
  EXPECT_LT(fit.dialog().level(), phantom::hounsfield::kEnamel);
  EXPECT_TRUE(attributeText(scan, "dBestfitLevel").isEmpty());

  fit.dialog().findChild<QPushButton*>("advancedButton")->click();
  fit.dialog().findChild<QPushButton*>("restartCalculationButton")->click();
  waitForRun(fit);
  EXPECT_TRUE(fit.fitOK());
  EXPECT_THAT(fit.dialog().resultText().toStdString(), HasSubstr("optimized the position"));
  EXPECT_LT(missOf(scan), 0.1);
  EXPECT_EQ(intAttributeOr(scan, "dBestfitLevel", 0), fit.dialog().level());
}

TEST_F(ScanFit, ARestartAfterNoLevelWasFoundSearchesForOneAgain) {
  oxaPolyData* scan = addScan(ON_Xform::Translation({200, 0, 0}) * truth);
  CBestFitThread& fit = startFit(scan);
  waitForRun(fit);
  ASSERT_FALSE(fit.fitOK());
  // The user moves the scan near its place and restarts without choosing a level.
  doc.objects().setObjectTransform(scan, roughPose(), ViewType::Unassigned, false);
  fit.dialog().findChild<QPushButton*>("advancedButton")->click();
  fit.dialog().findChild<QPushButton*>("restartCalculationButton")->click();
  waitForRun(fit);
  EXPECT_TRUE(fit.fitOK());
  const int level = intAttributeOr(scan, "dBestfitLevel", 0);
  EXPECT_GT(level, phantom::hounsfield::kSoftTissue);
  EXPECT_LT(level, phantom::hounsfield::kEnamel);
  EXPECT_EQ(fit.dialog().level(), level);
  EXPECT_LT(missOf(scan), 0.1);
}

TEST_F(ScanFit, AFitThatFindsNoLevelOrNoSurfaceSaysSoAndMovesNothing) {
  oxaPolyData* scan = addScan(ON_Xform::Translation({200, 0, 0}) * truth);
  const ON_Xform start = getObjectUserDataXform(scan);
  CBestFitThread& fit = startFit(scan);
  waitForRun(fit);
  EXPECT_FALSE(fit.fitOK());
  EXPECT_EQ(fit.dialog().state(), DlgFitControl::State::Finished);
  EXPECT_THAT(fit.dialog().resultText().toStdString(), HasSubstr("No grey level was found"));
  EXPECT_EQ(getObjectUserDataXform(scan), start);
  // No level was found, so none is stored.
  EXPECT_TRUE(attributeText(scan, "dBestfitLevel").isEmpty());
  fit.dialog().accept();
  waitForClose();
  EXPECT_EQ(getObjectUserDataXform(scan), start);

  EXPECT_FALSE(doc.alignment().createFitJob(nullptr));
}

// A fit from farther off than any rough match leaves a scan finds a level, but no rest on the CT.
class FitLevel : public ScanFit {
 protected:
  ON_Xform farOff() const { return ON_Xform::Translation({40, 0, 0}) * roughPose(); }

  struct Landing {
    int level = 0;
    ON_Xform placement;
  };

  // A fit of a scan that none has been fitted before, from the rough start.
  Landing firstFit() {
    oxaPolyData* scan = addScan(roughPose());
    CBestFitThread& fit = startFit(scan);
    waitForRun(fit);
    EXPECT_TRUE(fit.fitOK());
    const Landing landing{fit.dialog().level(), getObjectUserDataXform(scan)};
    fit.dialog().reject();
    waitForClose();
    ONX_Model_Object record;
    doc.objects().removeObjectById(record, scan->ModelObjectId());
    return landing;
  }

  // From far off: the fit fails, finds a level unlike the first fit's, and keeps it not.
  CBestFitThread& failFromFarOff(oxaPolyData* scan, const Landing& first) {
    CBestFitThread& fit = startFit(scan);
    waitForRun(fit);
    EXPECT_FALSE(fit.fitOK());
    EXPECT_NE(fit.dialog().level(), first.level);
    EXPECT_TRUE(attributeText(scan, "dBestfitLevel").isEmpty());
    return fit;
  }

  void expectLandedAs(const Landing& first, const CBestFitThread& fit, const oxaPolyData* scan) {
    ASSERT_TRUE(fit.fitOK());
    EXPECT_EQ(fit.dialog().level(), first.level);
    EXPECT_EQ(intAttributeOr(scan, "dBestfitLevel", 0), first.level);
    const CFlatMesh mesh = test::meshOf(phantom::makeScan(options));
    EXPECT_LT(test::rmsBetween(mesh, getObjectUserDataXform(scan), first.placement), 0.01);
    EXPECT_LT(missOf(scan), 0.1);
  }
};

TEST_F(FitLevel, AFailedFitKeepsNoLevelAndTheNextFitSearchesItsOwn) {
  const Landing first = firstFit();
  oxaPolyData* scan = addScan(farOff());
  failFromFarOff(scan, first).dialog().reject();
  waitForClose();
  doc.objects().setObjectTransform(scan, roughPose(), ViewType::Unassigned, false);
  CBestFitThread& fit = startFit(scan);
  waitForRun(fit);
  expectLandedAs(first, fit, scan);
}

TEST_F(FitLevel, ARestartAfterAFailedRunSearchesAgain) {
  const Landing first = firstFit();
  oxaPolyData* scan = addScan(farOff());
  CBestFitThread& fit = failFromFarOff(scan, first);
  doc.objects().setObjectTransform(scan, roughPose(), ViewType::Unassigned, false);
  fit.dialog().findChild<QPushButton*>("advancedButton")->click();
  fit.dialog().findChild<QPushButton*>("restartCalculationButton")->click();
  waitForRun(fit);
  expectLandedAs(first, fit, scan);
}

using SaveLeftoversOfFits = FitLevel;

// An earlier build stored the level of a fit that failed, from which no fit lands. The fit searches
// for the level again, lands, and keeps the level that it found in place of the stored one.
TEST_F(SaveLeftoversOfFits, AStoredLevelFromWhichTheFitCannotLandIsSearchedAgainAndReplaced) {
  const Landing first = firstFit();
  oxaPolyData* scan = addScan(roughPose());
  // Above the enamel: no surface of the CT lies on it.
  setDoubleAttribute(scan, phantom::hounsfield::kEnamel + 2000, "dBestfitLevel");
  CBestFitThread& fit = startFit(scan);
  waitForRun(fit);
  expectLandedAs(first, fit, scan);
}

TEST_F(ScanFit, TheModelStepHasItsCommandsAndImportsWithTheShellConnected) {
  for (const oxaGuiCommand id : {PRCommon, PRCommonImport, PRCommonAlign, PRCommonFitDoFit, PRWaxup,
                                 PRWaxupImport, PRWaxupAlign, PRWaxupFitDoFit})
    EXPECT_TRUE(doc.commands().has(id)) << static_cast<int>(id);

  test::ScratchFolder folder;
  phantom::writeStl(phantom::makeScan({.triangles = 5000}), folder / "scan.stl");
  const auto shell = std::make_shared<FakeShell>();
  doc.account().shell = shell;

  shell->inSession = true;
  prompts.answers.push_back(QMessageBox::Yes);
  doc.executeCommand(PRCommonImport, 2);
  EXPECT_THAT(prompts.text(), HasSubstr("bound to a remote session"));
  EXPECT_FALSE(doc.objects().getModel());

  shell->inSession = false;
  prompts.files.push_back({QString::fromStdString((folder / "scan.stl").string())});
  doc.executeCommand(PRCommonImport, 2);
  EXPECT_TRUE(doc.objects().getModel());
  prompts.files.push_back({QString::fromStdString((folder / "scan.stl").string())});
  doc.executeCommand(PRWaxupImport, 2);
  EXPECT_TRUE(doc.objects().getWaxup());
}

TEST_F(ScanFit, AnImportedModelFacesTheOtherJawAndAWaxupOfTheSameScanLiesOnIt) {
  // The scan as a scanner might give it, upside down: turned half about x.
  phantom::Scan turned = phantom::makeScan({.triangles = 20'000});
  for (auto& vertex : turned.vertices) vertex = {vertex[0], -vertex[1], -vertex[2]};
  const ON_Xform halfTurn = ON_Xform::Rotation(std::numbers::pi, {1, 0, 0}, {0, 0, 0});
  test::ScratchFolder folder;
  phantom::writeStl(turned, folder / "scan.stl");
  const QString file = QString::fromStdString((folder / "scan.stl").string());
  session.setCurrentJaw(kLowerJaw);
  prompts.files.push_back({file});
  doc.executeCommand(PRCommonImport, 2);
  oxaPolyData* model = doc.objects().getModel();
  ASSERT_TRUE(model);
  EXPECT_EQ(doc.templateWorkflow().getStent()->getModelId(), model->ModelObjectId());

  // The phantom's teeth point along +z of the CT, the turned scan's along -z of the scanner.
  const ON_Xform placement = getObjectUserDataXform(model);
  const ON_3dVector scannerUp = halfTurn * (truth.Inverse() * ON_3dVector(0, 0, 1));
  ASSERT_LT(scannerUp.z, -0.9);
  const ON_3dVector placedUp = placement * scannerUp;
  EXPECT_GT(placedUp.z / placedUp.Length(), std::cos(25 * std::numbers::pi / 180));

  prompts.files.push_back({file});
  doc.executeCommand(PRWaxupImport, 2);
  ASSERT_TRUE(doc.objects().getWaxup());
  EXPECT_EQ(getObjectUserDataXform(doc.objects().getWaxup()), placement);

  prompts.answers.push_back(QMessageBox::Yes);
  doc.executeCommand(PRCommonImport, 2);
  EXPECT_FALSE(doc.objects().getModel());
  EXPECT_TRUE(doc.templateWorkflow().getStent()->getModelId().isNil());
}

// The import places a scan by its cusps in the middle of the CT, which matches it to nothing:
// the steps of both scans and the plan say so, and the step is not taken for approved unasked,
// until the scan is placed otherwise. A scan that came without that word, as in a case saved
// before, is taken as placed by the user.
TEST_F(ScanFit, AScanWhereItsImportPutItIsNamedUntilItIsPlacedOtherwise) {
  test::ScratchFolder folder;
  phantom::writeStl(phantom::makeScan({.triangles = 5000}), folder / "scan.stl");
  const QString file = QString::fromStdString((folder / "scan.stl").string());
  const auto warningsOf = [&](oxaGuiCommand step) {
    QStringList warnings;
    doc.workflow().rulesOf(step).warnings(warnings);
    return warnings.join('\n').toStdString();
  };
  prompts.files.push_back({file});
  doc.executeCommand(PRCommonImport, 2);
  oxaPolyData* model = doc.objects().getModel();
  ASSERT_TRUE(model);
  EXPECT_THAT(warningsOf(PRCommon), HasSubstr("The model scan was never matched to the CT"));
  prompts.answers.push_back(QMessageBox::No);
  EXPECT_FALSE(confirmUnapprovedSteps(doc, ExportSurgicalPlan));
  EXPECT_THAT(prompts.text(), HasSubstr("The model scan was never matched to the CT"));
  prompts.shown.clear();
  prompts.answers.push_back(QMessageBox::No);
  EXPECT_FALSE(askStepApproval(doc, PRCommon, false, true));
  EXPECT_THAT(prompts.text(), HasSubstr("never matched"));
  // A wax-up of the same scan lies on the model, and is as far off.
  prompts.files.push_back({file});
  doc.executeCommand(PRWaxupImport, 2);
  ASSERT_TRUE(doc.objects().getWaxup());
  EXPECT_THAT(warningsOf(PRWaxup), HasSubstr("The wax-up scan was never matched to the CT"));

  const ON_Xform imported = getObjectUserDataXform(model);
  doc.objects().setObjectTransform(model, ON_Xform::Translation({0, 0.5, 0}) * imported,
                                   ViewType::Unassigned, true);
  EXPECT_EQ(warningsOf(PRCommon), "");
  prompts.shown.clear();
  EXPECT_TRUE(askStepApproval(doc, PRCommon, false, true));
  prompts.answers.push_back(QMessageBox::No);
  confirmUnapprovedSteps(doc, ExportSurgicalPlan);
  EXPECT_THAT(prompts.text(), testing::Not(HasSubstr("never matched")));
  // Put back where the import put it, as an undo of the matching does.
  doc.objects().setObjectTransform(model, imported, ViewType::Unassigned, true);
  EXPECT_THAT(warningsOf(PRCommon), HasSubstr("never matched"));

  prompts.answers.push_back(QMessageBox::Yes);
  doc.executeCommand(PRCommonImport, 2);
  ASSERT_FALSE(doc.objects().getModel());
  addScan(roughPose());
  EXPECT_EQ(warningsOf(PRCommon), "");
}

TEST_F(ScanFit, TheTemplateScanIsImportedOnceAndDeletedOnRequest) {
  test::ScratchFolder folder;
  phantom::writeStl(phantom::makeScan({.triangles = 5000}), folder / "scan.stl");
  prompts.files.push_back({QString::fromStdString((folder / "scan.stl").string())});
  doc.executeCommand(PRTemplateImport, 2);
  ASSERT_TRUE(doc.objects().getTemplateSurface());
  prompts.answers.push_back(QMessageBox::No);
  doc.executeCommand(PRTemplateImport, 2);
  EXPECT_TRUE(doc.objects().getTemplateSurface());
  prompts.answers.push_back(QMessageBox::Yes);
  doc.executeCommand(PRTemplateImport, 2);
  EXPECT_FALSE(doc.objects().getTemplateSurface());
}

}  // namespace

namespace {

/// The phantom's lower jaw with the sample brick over its front teeth.
class BrickFit : public PlanningTest {
 protected:
  BrickFit() {
    static const ImagePointer image = test::imageOf(phantom::makeVolume(
        {.voxelSize = 0.4, .low = {-40, -52, -20}, .high = {40, 20, 24}, .brick = true}));
    const auto ct = std::make_shared<oxaVolumeData>();
    ct->setImage(image);
    ct->computeHistogram();
    session.model().addObject(ct);
    session.setCurrentJaw(kLowerJaw);
  }

  double cornerMiss(const oxaPolyData* brick) const {
    const CFlatMesh mesh = sampleBrick(true);
    double most = 0;
    const ON_Xform placement = getObjectUserDataXform(brick);
    for (const Point3f& corner : mesh.vertices()) {
      const ON_3dPoint p(corner[0], corner[1], corner[2]);
      most = std::max(most, (placement * p - truth * p).Length());
    }
    return most;
  }

  ON_Xform untilted(const ON_3dVector& offset) const {
    return ON_Xform::Translation(ON_3dVector(truth * ON_3dPoint(0, 0, 0)) + offset);
  }

  void moveTo(oxaPolyData* brick, const ON_Xform& placement) {
    doc.objects().setObjectTransform(brick, placement, ViewType::Unassigned, false);
  }

  CBestFitThread& runFit() {
    doc.runGuiCommand(ReferenceFit);
    CBestFitThread* fit = doc.alignment().currentFit();
    EXPECT_NE(fit, nullptr) << prompts.text();
    if (fit) {
      EXPECT_TRUE(test::waitUntil([&] { return !fit->isRunning(); }));
    }
    return *fit;
  }

  const ON_Xform truth = test::xformOf(phantom::truth().brick);
};

TEST_F(BrickFit, TheReferenceFitBringsTheInsertedBrickToItsPlaceInTheCt) {
  ASSERT_TRUE(insertBrick(doc, false));
  oxaPolyData* brick = doc.objects().getLegoBrick(kLowerJaw);
  ASSERT_NE(brick, nullptr);
  // Where the user has dragged it in the slices: upright as inserted, 8 degrees off the phantom's
  // brick, and 4 mm off.
  moveTo(brick, untilted({2.5, -2.4, 2.0}));
  ASSERT_GT(cornerMiss(brick), 3);

  // Locked against moving, it is not fitted.
  session.options().m_bMoveBrickAllowed = false;
  doc.runGuiCommand(ReferenceFit);
  EXPECT_THAT(prompts.text(), HasSubstr("The reference is locked and can not be modified."));
  EXPECT_FALSE(doc.alignment().currentFit());

  session.options().m_bMoveBrickAllowed = true;
  CBestFitThread& fit = runFit();
  ASSERT_TRUE(fit.fitOK()) << fit.dialog().resultText().toStdString();
  EXPECT_THAT(fit.dialog().resultText().toStdString(), HasSubstr("optimized the position"));
  fit.dialog().accept();
  ASSERT_TRUE(test::waitUntil([&] { return !doc.alignment().currentFit(); }));
  EXPECT_LT(cornerMiss(brick), 0.05);
  // The fit moves it: it may not be moved by hand while it runs, nor after.
  EXPECT_FALSE(session.options().m_bMoveBrickAllowed);
}

TEST_F(BrickFit, ABrickThatDoesNotComeToRestOnItsImageIsLeftWhereItWasWithTheReason) {
  ASSERT_TRUE(insertBrick(doc, false));
  oxaPolyData* brick = doc.objects().getLegoBrick(kLowerJaw);
  // 12 mm beside its image, where it comes to rest with a side on the image of another.
  const ON_Xform start = truth * ON_Xform::Translation(ON_3dVector(0.917, 0.207, 0.341) * 12);
  moveTo(brick, start);
  session.options().m_bMoveBrickAllowed = true;
  CBestFitThread& fit = runFit();
  EXPECT_FALSE(fit.fitOK());
  EXPECT_THAT(fit.dialog().resultText().toStdString(),
              AllOf(HasSubstr("% of the surface came to lie on the level"),
                    HasSubstr("was left where it was"), Not(HasSubstr("optimized"))));
  EXPECT_EQ(getObjectUserDataXform(brick), start);
  // A level searched from so far off is not kept for the next fit.
  EXPECT_TRUE(attributeText(brick, "dBestfitLevel").isEmpty());
  fit.dialog().accept();
  ASSERT_TRUE(test::waitUntil([&] { return !doc.alignment().currentFit(); }));
  EXPECT_EQ(getObjectUserDataXform(brick), start);
}

// The edition that plans on the partner's pyramid, with the sample pyramid in the CT where the
// brick would stand and the model scan made on it, as the lab scans it, in the pyramid's frame.
class ReferenceBodySample : public BrickFit {
 protected:
  ReferenceBodySample() {
    doc.account().edition = Edition(8);
    static const ImagePointer image = test::imageOf(phantom::makeVolume(
        {.voxelSize = 0.4, .low = {-40, -52, -20}, .high = {40, 20, 26}, .pyramid = true}));
    oxaVolumeData* ct = getVolumeData(session.model());
    ct->setImage(image);
    ct->computeHistogram();
  }

  double pyramidMiss(const oxaPolyData* body) const {
    double most = 0;
    const ON_Xform placement = getObjectUserDataXform(body);
    for (const auto& [x, y, z] : sample_pyramid::corners())
      most =
          std::max(most, (placement * ON_3dPoint(x, y, z) - truth * ON_3dPoint(x, y, z)).Length());
    return most;
  }
};

TEST_F(ReferenceBodySample, ThePyramidIsInsertedFittedToItsImageAndTakesTheModelScanAlong) {
  ASSERT_TRUE(insertBrick(doc, false));
  oxaPolyData* body = doc.objects().getLegoBrick(kLowerJaw);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(getObjectUserDataNameW(body), "FaltrumReference");
  EXPECT_EQ(body->getMesh()->GetNumberOfPoints(), samplePyramid().getNumberOfVertices());
  const CFlatMesh scanned = samplePyramid();
  const oxaPolyData* model = test::addMesh(
      session.model(), getModelObjectName(kLowerJaw).toStdString(), meshToPolyData(&scanned));

  moveTo(body, truth * ON_Xform::Translation({2.5, -2.4, 2.0}) *
                   ON_Xform::Rotation(6 * std::numbers::pi / 180, {0.3, 1, 0.2}, {0, 0, 5}));
  ASSERT_GT(pyramidMiss(body), 3);
  session.options().m_bMoveBrickAllowed = true;
  CBestFitThread& fit = runFit();
  ASSERT_TRUE(fit.fitOK()) << fit.dialog().resultText().toStdString() << prompts.text();
  EXPECT_THAT(fit.dialog().resultText().toStdString(), HasSubstr("optimized the position"));
  fit.dialog().accept();
  ASSERT_TRUE(test::waitUntil([&] { return !doc.alignment().currentFit(); }));
  EXPECT_LT(pyramidMiss(body), 0.05);
  EXPECT_EQ(getObjectUserDataXform(model), getObjectUserDataXform(body));

  // Fitted again and cancelled: the pyramid goes back where it was, and the scan with it.
  const ON_Xform before = truth * ON_Xform::Translation({0, 3, 0});
  moveTo(body, before);
  session.options().m_bMoveBrickAllowed = true;
  CBestFitThread& again = runFit();
  ASSERT_TRUE(again.fitOK());
  again.dialog().reject();
  ASSERT_TRUE(test::waitUntil([&] { return !doc.alignment().currentFit(); }));
  EXPECT_EQ(getObjectUserDataXform(body), before);
  EXPECT_EQ(getObjectUserDataXform(model), before);
}

// An implant is fitted by its smooth turned surface, a scan by its mesh.
class ImplantFit : public ImplantStep {};

TEST_F(ImplantFit, TakesTheImplantsTurnedSurfaceAndAScansMesh) {
  const auto ct = std::make_shared<oxaVolumeData>();
  ct->setImage(test::imageOf(phantom::makeVolume({.voxelSize = 1})));
  ct->computeHistogram();
  session.model().addObject(ct);
  oxaImplant* implant = doc.implants().insertImplantFromDescription(3, 6, kSampleImplant);
  ASSERT_TRUE(implant);
  const CFlatMesh sheet = test::boxMesh({-5, -5, -5}, {5, 5, 5});
  oxaPolyData* scan = doc.objects().addPolyData(meshToPolyData(&sheet), "a scan");
  for (const auto& [object, turned] : {std::pair(&implant->mesh, true), std::pair(scan, false)}) {
    ASSERT_TRUE(doc.alignment().createFitJob(object));
    CBestFitThread& fit = *doc.alignment().currentFit();
    EXPECT_EQ(fit.fitsTurnedSurface(), turned);
    fit.terminateFit();
    EXPECT_TRUE(test::waitUntil([&] { return !fit.isRunning(); }));
    fit.dialog().reject();
    EXPECT_TRUE(test::waitUntil([&] { return !doc.alignment().currentFit(); }));
  }
}

}  // namespace
