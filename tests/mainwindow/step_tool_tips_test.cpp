/*
 * Checks the tool tips of the step toolbar as plain data, without opening a window. The tests fill
 * a ToolTipSituation, pass it to getToolbarToolTips and compare the returned texts, which are
 * looked up by button. They cover the step numbering, the approval marks, the reasons given for a
 * read-only case and the condition for the template step. The last test covers the case status
 * tip, a separate function whose result is HTML.
 */
#include "mainwindow/steps/step_tool_tips.h"

#include <gmock/gmock.h>

#include <QTextDocument>

namespace {

using testing::HasSubstr;

// Sets only the process type and edition; every other field keeps its default, so a test changes
// just the fields it is about.
ToolTipSituation planning(int processType, Edition edition = {}) {
  ToolTipSituation s;
  s.context.processType = processType;
  s.context.edition = edition;
  return s;
}

std::string step(const ToolbarToolTips& tips, int button) {
  const auto found = tips.steps.find(button);
  return found == tips.steps.end() ? "<none>" : found->second.toStdString();
}

TEST(StepToolTips, StepsAreNumberedInTheOrderTheCaseTakesThem) {
  const struct {
    const char* name;
    ToolTipSituation situation;
    // Buttons left out here are not checked.
    std::map<int, std::string> expected;
  } cases[] = {
      {"brick, lower jaw",
       planning(0),
       {{kOcclusionStep,
         "Step 1: Occlusion<br /> Define a plane on bone level and design the "
         "occlusion spline"},
        {kReferenceStep, "Step 2: Reference<br /> A brick has to be located"},
        {kNerveStep, "Step 3: Nerve<br /> Mark the nerve on the right and left side"},
        {kImplantsStep, "Step 4: Implants"},
        {kExportStep, "Step 5: Export"},
        {kCheckStep, "Step 6: Template Validation"},
        {kModelStep, "<none>"}}},
      {"partner edition",
       planning(0, Edition{8}),
       {{kOcclusionStep, "Step 1: "},
        {kReferenceStep, "Step 2: Reference<br /> A pyramid"},
        {kModelStep, "Step 3: Model<br />"},
        {kImplantsStep,
         "Step 5: Implants<br /> Insert and "
         "position Implants by the use of Guide"},
        {kExportStep, "Step 6: "},
        {kTemplateStep, "Step 7: Template"},
        {kNerveStep, "<none>"},
        {kCheckStep, "<none>"}}},
      {"surface extraction",
       planning(5),
       {{kOcclusionStep,
         "Step 1: Lower boundary<br /> Define the lower boundary for the surface "
         "extraction"},
        {kExportStep, "Step 2: Export<br /> Export your surface data"}}},
      {"surface design: export first and empty", planning(6), {{kExportStep, ""}}},
  };
  for (const auto& c : cases) {
    const ToolbarToolTips tips = getToolbarToolTips(c.situation);
    for (const auto& [button, text] : c.expected) {
      if (text == "<none>" || text.empty()) {
        EXPECT_EQ(step(tips, button), text) << c.name << " " << button;
      } else {
        EXPECT_THAT(step(tips, button), testing::StartsWith(text)) << c.name << " " << button;
      }
    }
  }
}

TEST(StepToolTips, ModelCaseWithPlusButtonAndApprovals) {
  ToolTipSituation s = planning(1);
  s.plusVisible = true;
  s.approvedSteps = {kNerveStep};
  const ToolbarToolTips tips = getToolbarToolTips(s);
  EXPECT_EQ(step(tips, kWaxupStep),
            "Step 3: Wax up (optional)<br /> You can insert any scan data (stl) of the wax up");
  EXPECT_THAT(step(tips, kPlusStep),
              testing::StartsWith("Step 4: Additional STLs. (optional)\nYou can"));
  // Compared whole: an approved step keeps its number, but no instruction follows its name.
  EXPECT_EQ(step(tips, kNerveStep), "Step 5: Nerve (approved)");
  EXPECT_THAT(step(tips, kImplantsStep), testing::StartsWith("Step 6: "));

  // One numbered step before Implants falls away, so its number drops from 6 to 5.
  s.context.lowerJaw = false;
  EXPECT_THAT(step(getToolbarToolTips(s), kImplantsStep), testing::StartsWith("Step 5: "));
}

TEST(StepToolTips, ViewingModeAndLockedVersions) {
  ToolTipSituation s = planning(6);
  s.context.viewOnly = true;
  // The same button has an empty tip when this process type can be edited; viewing gives it a bare
  // name without a number.
  EXPECT_EQ(step(getToolbarToolTips(s), kExportStep), "Export");

  s = planning(0);
  s.context.viewOnly = true;
  EXPECT_EQ(step(getToolbarToolTips(s), kCheckStep), "<none>");

  s = planning(1);
  s.context.editState = 1;
  s.versionExported = true;
  const ToolbarToolTips locked = getToolbarToolTips(s);
  EXPECT_EQ(locked.description, "Version was locked by data export.");
  EXPECT_THAT(locked.locked.toStdString(), HasSubstr("In menu 'Save'"));
  // A damaged case is read-only for its damage, whatever its version.
  s.caseDamaged = true;
  // The situation is built up on purpose: the export lock stays set while damage and then viewing
  // mode are added, so each description must win over the ones before it.
  const ToolbarToolTips damaged = getToolbarToolTips(s);
  EXPECT_EQ(damaged.description, "The case could not be read whole: read-only");
  EXPECT_THAT(damaged.locked.toStdString(), HasSubstr("could not be read when it was opened"));
  s.context.viewOnly = true;
  EXPECT_EQ(getToolbarToolTips(s).description, "Viewing mode only");
  EXPECT_EQ(getToolbarToolTips(planning(1)).description,
            "Process steps: Planning (Model and printed template)");
  EXPECT_EQ(getToolbarToolTips(planning(5)).description, "Surface Extraction");
}

TEST(StepToolTips, TemplateStepNeedsAModelForItsDesign) {
  ToolTipSituation s = planning(1);
  s.context.templateDesignSetting = true;
  ToolbarToolTips tips = getToolbarToolTips(s);
  EXPECT_EQ(tips.templateEnabled, false);
  EXPECT_THAT(step(tips, kTemplateStep), HasSubstr("Please import a model"));
  s.context.hasModel = true;
  EXPECT_EQ(getToolbarToolTips(s).templateEnabled, true);
  // The model is still there, so this shows that disabled buttons alone are enough to turn the
  // template step off.
  s.buttonsEnabled = false;
  EXPECT_EQ(getToolbarToolTips(s).templateEnabled, false);
}

TEST(StepToolTips, OtherProcessTypesNameTheirSteps) {
  ToolTipSituation s = planning(3);
  s.approvedSteps = {1};
  const ToolbarToolTips tips = getToolbarToolTips(s);
  // This process type uses other button numbers and puts no "Step n:" before the names.
  EXPECT_EQ(step(tips, 1), "Wax up (approved)");
  EXPECT_EQ(step(tips, 3), "Common surface");
  EXPECT_EQ(step(tips, kWaxupStep), "<none>");
  EXPECT_EQ(step(getToolbarToolTips(planning(2)), 2), "Analyse");
}

TEST(StepToolTips, CaseStatusShowsItsCommentAsText) {
  // The placeholder for an unknown user is left out of the tip, while a real name follows the
  // comment in brackets.
  EXPECT_EQ(getCaseStatusToolTip(1, "No comment", "No known user"),
            "Click to change the status<br />Current status: 'In progress'<br />Last change: 'No "
            "comment'");
  // A comment is the user's: markup in it is shown, not obeyed.
  const QString tip = getCaseStatusToolTip(1, "<img src=x> & <b>done</b>", "Dr <Who>");
  // Rendering the tip gives the text a user would see. Unescaped, the img and b tags would be
  // taken as markup and be missing from the plain text.
  QTextDocument shown;
  shown.setHtml(tip);
  EXPECT_THAT(shown.toPlainText().toStdString(),
              HasSubstr("Last change: '<img src=x> & <b>done</b>' (Dr <Who>)"));
}

}  // namespace
