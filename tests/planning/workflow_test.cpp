/*
 * Checks how process steps are opened, approved and left, and what depends on that: the undo
 * histories, the warnings about nerve canals, the confirmation before an export and the step bar.
 * Step states are mostly set by hand, then a command or an approval question runs, and its effect
 * is read from the workflow, the recorded prompts and the fixture's step bar. Answers to questions
 * are queued before the call that asks them. Display options and the process types offered in the
 * settings are covered as well.
 */
#include "planning/workflow/workflow.h"

#include "anatomy/nerves/nerve.h"
#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/commands/command_router.h"
#include "planning/display/display_state.h"
#include "planning/document/case_dialogs.h"
#include "planning/workflow/process_steps.h"
#include "planning/workflow/step_approval.h"
#include "tests/planning/planning_fixture.h"

namespace {

using enum oxaGuiCommand;
using testing::HasSubstr;
using testing::Not;

class Steps : public PlanningTest {
 protected:
  Workflow& workflow = doc.workflow();
};

TEST_F(Steps, LeavingAStepForgetsItsUndoAndYesApprovesIt) {
  // Both rounds use the same document, Yes first. The No therefore has to leave the step
  // unapproved although the round before approved it.
  for (const auto& [answer, approved] :
       {std::pair{QMessageBox::Yes, true}, {QMessageBox::No, false}}) {
    doc.runGuiCommand(Segmentation, kCommandOn);
    workflow.setGuiCommand(Segmentation);
    // An empty command is enough: the stack just has to hold something that can be forgotten.
    workflow.pushUndoCommand(std::make_unique<QUndoCommand>());
    // The stack is taken while the step is open, so the check after closing looks at that step's
    // history and not at the one of no step.
    QUndoStack& stack = workflow.getUndoStack();
    ASSERT_TRUE(stack.canUndo());

    prompts.answers = {answer};
    EXPECT_EQ(workflow.closeCurrentGuiCommand(NoGuiCommand), approved);
    EXPECT_EQ(prompts.shown.back().text, "Process step 'Segmentation' approved?");
    EXPECT_EQ(workflow.isApproved(Segmentation), approved);
    EXPECT_EQ(stepBar.approved[Segmentation], approved);
    EXPECT_EQ(stepBar.open, NoGuiCommand);
    EXPECT_FALSE(stack.canUndo());
  }
}

TEST_F(Steps, AStepWithoutContentLosesItsApprovalWithoutAQuestion) {
  for (const auto step : {PRCommon, PRWaxup, StentDesign, Check}) {
    // Approved by hand although the case holds nothing for the step. The question must then return
    // false and set the state back to open.
    workflow.setStepState(step, kStepApproved);
    EXPECT_FALSE(askStepApproval(doc, step, true, true));
    EXPECT_EQ(workflow.getStepState(step), kStepOpen);
  }

  // A mesh tagged "CommonUJ" counts as content of the common step, so the same call now asks, and
  // the Yes decides.
  const auto scan = std::make_shared<oxaPolyData>();
  attachOxaUserData(scan.get(), "CommonUJ");
  session.model().addObject(scan);
  prompts.answers = {QMessageBox::Yes};
  EXPECT_TRUE(askStepApproval(doc, PRCommon, true));
}

TEST_F(Steps, TheNerveStepFollowsItsTwoSides) {
  // With both sides at 2 the nerve step is approved and with both at 0 it is not, and neither case
  // has an answer queued. With 2 and 0 the user decides, here with Yes.
  const struct {
    int left, right;
    std::deque<QMessageBox::StandardButton> answers;
    bool approved;
  } cases[] = {{2, 2, {}, true}, {0, 0, {}, false}, {2, 0, {QMessageBox::Yes}, true}};
  for (const auto& [left, right, answers, approved] : cases) {
    workflow.setStepState(NerveLeftDetection, left);
    workflow.setStepState(NerveRightDetection, right);
    prompts.answers = answers;
    // Switching the command off is what leaves the step, and with it comes the approval.
    doc.runGuiCommand(NerveDetection, kCommandOff);
    EXPECT_EQ(workflow.isApproved(NerveDetection), approved) << left << right;
  }
}

// With the right canal drawn and approved and the left never marked, leaving the step asked only
// whether it was approved, and Yes counted both sides as done.
TEST_F(Steps, TheNerveStepNamesASideWithoutItsCanal) {
  oxaNerve& right = *doc.nerves().getNerve(1);
  right.addMarkerPoint({-30, 5, -25}, true, true);
  right.addMarkerPoint({-24, -8, -28}, true, true);
  // A stretch has a start, an end and a length. The question names the length and the start with
  // one decimal.
  right.setUncertainStretches({{{-30, 5, -25}, {-24, -8, -28}, 14.6}});
  for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
    // Both sides are set again in each round, because the answer of the round before may have
    // changed them.
    workflow.setStepState(NerveRightDetection, kStepApproved);
    workflow.setStepState(NerveLeftDetection, kStepOpen);
    prompts.answers = {answer};
    doc.runGuiCommand(NerveDetection, kCommandOff);
    const Prompt& question = prompts.shown.back();
    EXPECT_THAT(
        question.text.toStdString(),
        testing::AllOf(HasSubstr("'Nerve' approved?"), HasSubstr("Left nerve: no canal is marked"),
                       HasSubstr("Right nerve: over 14.6 mm from (-30.0, 5.0, -25.0)")));
    EXPECT_EQ(question.icon, QMessageBox::Warning);
    // With No as the default, pressing Enter without reading does not approve the step.
    EXPECT_EQ(question.defaultButton, QMessageBox::No);
    EXPECT_EQ(workflow.isApproved(NerveDetection), answer == QMessageBox::Yes);
  }
}

// Approved with one marker and no canal, the side asked nothing more than a side with its canal,
// and then counted as done: no plan named it among the steps left, while no implant was checked
// against a canal.
TEST_F(Steps, ASideWithoutItsCanalWarnsBeforeItIsApproved) {
  oxaNerve& right = *doc.nerves().getNerve(1);
  right.addMarkerPoint({-30, 5, -25}, true, true);
  // The rounds build on one nerve: the first has the single marker from above, the second adds
  // another.
  for (const int markers : {1, 2}) {
    SCOPED_TRACE(testing::Message() << markers << " markers");
    if (markers == 2) right.addMarkerPoint({-24, -8, -28}, true, true);
    prompts.answers = {QMessageBox::Yes};
    EXPECT_TRUE(askStepApproval(doc, NerveRightDetection, true));
    const Prompt& question = prompts.shown.back();
    EXPECT_THAT(question.text.toStdString(), HasSubstr("'Right Nerve' approved?"));
    // The curve exists from two markers on. With one the question is a warning that defaults to
    // No; with two it is a plain question without a default button.
    const bool canal = right.getCurve() != nullptr;
    EXPECT_EQ(canal, markers == 2);
    EXPECT_EQ(question.text.contains("Right nerve: no canal is marked"), !canal);
    EXPECT_EQ(question.icon, canal ? QMessageBox::Question : QMessageBox::Warning);
    EXPECT_EQ(question.defaultButton, canal ? QMessageBox::NoButton : QMessageBox::No);
  }
  // The canal's stretches that its tracking could not follow are named there too.
  right.setUncertainStretches({{{-30, 5, -25}, {-24, -8, -28}, 14.6}});
  prompts.answers = {QMessageBox::No};
  EXPECT_FALSE(askStepApproval(doc, NerveRightDetection, true));
  EXPECT_THAT(prompts.shown.back().text.toStdString(),
              HasSubstr("Right nerve: over 14.6 mm from (-30.0, 5.0, -25.0)"));
  // The question for one side keeps to that side, although the left nerve has no canal either.
  EXPECT_THAT(prompts.shown.back().text.toStdString(), Not(HasSubstr("Left nerve")));
}

TEST_F(Steps, TheToothChartSharesTheHistoryOfItsStep) {
  workflow.setGuiCommand(PRWaxup);
  // Histories are compared by address, so equal pointers mean one shared stack.
  const QUndoStack* waxup = &workflow.getUndoStack();
  workflow.setGuiCommand(Implants);
  const QUndoStack* implants = &workflow.getUndoStack();

  workflow.setGuiCommand(ImplantDentalNotation);
  EXPECT_EQ(&workflow.getUndoStack(), implants);
  // The tooth chart has no history of its own and takes that of the step active in the bar.
  // Changing the active step is enough to switch it, with no new call of setGuiCommand.
  stepBar.active = PRWaxup;
  EXPECT_EQ(&workflow.getUndoStack(), waxup);
}

TEST_F(Steps, AnExportNamesWhatIsNotApproved) {
  session.setCurrentJaw(kLowerJaw);
  // Every step that this export asks about for the lower jaw is approved except the right nerve.
  for (const auto step : {Occlusion, PRWaxup, PRCommon, NerveLeftDetection, Implants}) {
    workflow.setStepState(step, kStepApproved);
  }
  prompts.answers = {QMessageBox::No};
  EXPECT_FALSE(confirmUnapprovedSteps(doc, ExportStent));
  // The line breaks on both sides make sure that the step stands on a line of its own, and the
  // approved left nerve must not appear.
  EXPECT_THAT(prompts.text(), testing::AllOf(HasSubstr("\nRight Nerve\n"), Not(HasSubstr("Left"))));

  session.setCurrentJaw(kUpperJaw);
  // The same states pass for the upper jaw, so the open right nerve does not hold up its export.
  EXPECT_TRUE(confirmUnapprovedSteps(doc, ExportStent));

  workflow.setProcessType(kPlanningWithBrick, false);
  // Here the export is refused with a message of its own about the reference, not with the list of
  // open steps.
  EXPECT_FALSE(confirmUnapprovedSteps(doc, ExportX1));
  EXPECT_THAT(prompts.text(), HasSubstr("Reference must be approved!"));
}

TEST_F(Steps, RestoringTheOptionsAppliesOnlyThoseThatChanged) {
  DisplayState& display = doc.display();
  std::vector<bool> sleeves, notes;
  // Each callback notes the values applied to its option in order, so an option that was applied
  // without a change would show up too.
  display.onApply(&CaseOptions::m_bShowSleeves, [&](bool on) { sleeves.push_back(on); });
  display.onApply(&CaseOptions::m_bShowNotes, [&](bool on) { notes.push_back(on); });

  // The options must be remembered before the group is hidden, or the restore would bring back the
  // hidden state. Sleeves go off and on again; notes were not touched, so their callback never
  // runs.
  display.rememberViewOptions();
  display.hideImplantGroup();
  display.restoreViewOptions();
  EXPECT_THAT(sleeves, testing::ElementsAre(false, true));
  EXPECT_TRUE(notes.empty());
  EXPECT_TRUE(display.options().m_bShowImplants);
}

TEST_F(Steps, APlanCountsAsApprovedWhereTheVersionHoldsItsLatestExport) {
  oxaDocument& model = session.model();
  model.getCurrentVersionLayer();  // the case's own layer
  model.addVersionLayer(0, "First", "Dr. A");
  model.addVersionLayer(1, "Second", "Dr. A");
  // Version 1 holds the sole X1 export and a surgical one; version 2 holds a surgical export from
  // a day later. So the latest X1 export is in version 1 and the latest surgical one in version 2.
  setAttribute(model.getVersionLayer(1), "2024-03-05 10:00:00", "x1exportdate");
  setAttribute(model.getVersionLayer(1), "2024-03-05 10:00:00", "surgicalexportdate");
  setAttribute(model.getVersionLayer(2), "2024-03-06 10:00:00", "surgicalexportdate");

  // In version 1 the surgical plan is not approved although that version has an export of its own,
  // because version 2 has a later one.
  for (const auto& [version, x1, surgical] : {std::tuple{2, false, true}, {1, true, false}}) {
    model.setCurrentVersion(version);
    // Both steps start open, so an approval found below can come just from the refresh.
    workflow.setStepState(ExportX1, kStepOpen);
    workflow.setStepState(ExportSurgicalPlan, kStepOpen);
    workflow.refreshToolbarsForStepStates();
    EXPECT_EQ(workflow.isApproved(ExportX1), x1) << version;
    EXPECT_EQ(stepBar.approved[ExportX1], x1) << version;
    EXPECT_EQ(workflow.isApproved(ExportSurgicalPlan), surgical) << version;
    EXPECT_EQ(stepBar.approved[ExportSurgicalPlan], surgical) << version;
  }
}

}  // namespace

namespace {

TEST_F(Steps, TheSettingsOfferPlanningBothWaysAndSurfacesAndVolumeCompareOnlyForSuchACase) {
  // Asks for the settings anew on each call, so it sees the attribute and process type set just
  // before.
  const auto offered = [&] { return doc.caseDialogs().caseSettings().offeredProcesses; };
  EXPECT_THAT(offered(), testing::ElementsAre(0, 1, 5));
  session.model().setCaseAttribute("true", "cf_598");
  EXPECT_THAT(offered(), testing::ElementsAre(0, 1, 2, 5));
  session.model().setCaseAttribute("false", "cf_598");
  // The attribute is off again, yet process 2 stays on offer, because the case itself is now of
  // that type.
  workflow.setProcessType(kVolumeCompare, false);
  EXPECT_THAT(offered(), testing::ElementsAre(0, 1, 2, 5));
  // Surface based design and the volume editor are types of their own, never offered here.
  EXPECT_TRUE(isOptionAvailable(6) && isOptionAvailable(7));
}

}  // namespace
