#include <gmock/gmock.h>

#include <QAccessible>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "casefile/texts/user_strings.h"
#include "dialogs/registration/fit_control_dialog.h"
#include "planning/workflow/workflow.h"
#include "tests/planning/scan_fit.h"
#include "tests/support/picked_pairs.h"
#include "tests/support/thread_starts.h"
#include "tools/phantom/cast.h"

namespace {

using enum oxaGuiCommand;
using testing::HasSubstr;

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

// Fitted about three cusps paired with the lower row's, the jaw's own scan, and its plaster cast
// on a base as its scanner left it, are said to be optimized; a scan of the upper jaw comes to
// rest about its picked cusps while the rest of it misses the CT, and is said not to fit, left
// where it rests for the user to judge.
TEST_F(ScanFit, AFitAboutPickedPointsSaysWhetherTheWholeScanLiesOnTheCt) {
  const std::array lowerTeeth{47, 41, 37};
  const phantom::ScanOptions upper{.triangles = 30'000, .bite = true, .upper = true};
  const struct {
    phantom::Scan made;
    phantom::Pose scanToVolume;
    const phantom::Truth& truth;
    std::array<int, 3> teeth;
    const char* said;
  } cases[] = {
      {phantom::makeScan(options), options.scanToVolume, phantom::truth(), lowerTeeth,
       "optimized the position"},
      {phantom::makeCast({.triangles = 50'000}),
       phantom::scannerPlacement(phantom::CastKind::lower).inverse(), phantom::truth(), lowerTeeth,
       "optimized the position"},
      {phantom::makeScan(upper),
       upper.scanToVolume,
       phantom::biteTruth(),
       {17, 11, 27},
       "does not fit the CT here"},
  };
  for (const auto& one : cases) {
    const test::PickedStart start = test::pickedStart({.scanToVolume = one.scanToVolume}, one.truth,
                                                      one.teeth, phantom::truth(), lowerTeeth);
    const CFlatMesh mesh = test::meshOf(one.made);
    oxaPolyData* scan =
        doc.objects().addPolyData(meshToPolyData(&mesh), getModelObjectName(session.currentJaw()));
    doc.objects().setObjectTransform(scan, start.placement, ViewType::Unassigned, false);
    std::vector<Point3d> picked;
    for (const Point3d& point : start.scanPoints) {
      const ON_3dPoint world = start.placement * ON_3dPoint(point[0], point[1], point[2]);
      picked.emplace_back(world.x, world.y, world.z);
    }
    ASSERT_TRUE(doc.alignment().createFitJob(scan, picked));
    CBestFitThread& fit = *doc.alignment().currentFit();
    waitForRun(fit);
    EXPECT_TRUE(fit.fitOK()) << one.said;
    EXPECT_THAT(fit.dialog().resultText().toStdString(), HasSubstr(one.said));
    fit.dialog().reject();
    waitForClose();
  }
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

// Where the system can start no thread, the run ends as a failure that says why and moves
// nothing; a restart once threads start again fits.
TEST_F(ScanFit, AFitWhoseThreadCannotStartSaysSoAndARestartFits) {
  oxaPolyData* scan = addScan(roughPose());
  const ON_Xform start = getObjectUserDataXform(scan);
  CBestFitThread* fit = nullptr;
  // Qt's accessibility starts its bus's thread when first asked, as the window's first show does.
  QAccessible::isActive();
  {
    const test::NoThreadStarts none;
    ASSERT_NO_THROW(fit = &startFit(scan));
    EXPECT_GT(none.refused(), 0);
  }
  waitForRun(*fit);
  EXPECT_FALSE(fit->fitOK());
  EXPECT_EQ(fit->dialog().state(), DlgFitControl::State::Finished);
  EXPECT_EQ(fit->dialog().resultText(), fit->failureReason());
  EXPECT_THAT(fit->failureReason().toStdString(), HasSubstr("could not be started"));
  EXPECT_EQ(doc.alignment().lastFitFailure(scan->ModelObjectId()), fit->failureReason());
  EXPECT_EQ(getObjectUserDataXform(scan), start);

  fit->dialog().findChild<QPushButton*>("advancedButton")->click();
  fit->dialog().findChild<QPushButton*>("restartCalculationButton")->click();
  waitForRun(*fit);
  EXPECT_TRUE(fit->fitOK());
  EXPECT_LT(missOf(scan), 0.1);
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

}  // namespace

// The upper jaw's scan matched by its point pairs to the lower row's cusps, as a user mistakes
// them, and fitted as a whole from there comes to rest nowhere: the window says that it does not
// fit where it was matched, and offers no other level, which would not mend that; once the user
// has typed a level, the level may be what keeps it off, and is offered again.
TEST_F(ScanFit, AMatchedScanThatMissesTheCtIsOfferedNoOtherLevelUntilOneIsTyped) {
  const phantom::ScanOptions upper{.triangles = 30'000, .bite = true, .upper = true};
  const test::PickedStart start =
      test::pickedStart({.scanToVolume = upper.scanToVolume}, phantom::biteTruth(), {17, 11, 27},
                        phantom::truth(), {47, 41, 37});
  const CFlatMesh mesh = test::meshOf(phantom::makeScan(upper));
  oxaPolyData* scan =
      doc.objects().addPolyData(meshToPolyData(&mesh), getModelObjectName(session.currentJaw()));
  doc.objects().setObjectTransform(scan, start.placement, ViewType::Unassigned, false);
  CBestFitThread& fit = startFit(scan);
  waitForRun(fit);
  ASSERT_FALSE(fit.fitOK());
  const std::string said = fit.dialog().resultText().toStdString();
  EXPECT_THAT(said, HasSubstr("the scan does not fit the CT where it was matched. It may be a scan "
                              "of the other jaw or of another patient"));
  EXPECT_THAT(said, HasSubstr("fit it roughly again by corresponding point pairs"));
  EXPECT_THAT(said, testing::Not(HasSubstr("level value")));

  fit.dialog().findChild<QSpinBox*>("spinBox")->setValue(fit.dialog().level() + 20);
  fit.restart();
  waitForRun(fit);
  ASSERT_FALSE(fit.fitOK());
  EXPECT_THAT(fit.dialog().resultText().toStdString(), HasSubstr("change the level value"));
  fit.dialog().reject();
  waitForClose();
}
