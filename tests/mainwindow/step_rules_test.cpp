/*
 * Checks the step rules without a window: a StepContext describes the case and the account, and
 * the functions under test return the visible steps and the entries each step offers. Two tables
 * fix the expected answers for chosen contexts. The last test goes through the process types with
 * the options switched on and checks that steps and entries lead to commands and to pictures that
 * load. Step and entry numbers have a meaning only together with the process type, so it is passed
 * along at each lookup.
 */
#include "mainwindow/steps/step_rules.h"

#include <gmock/gmock.h>

#include <QPixmap>

#include "mainwindow/steps/step_pictures.h"
#include "mainwindow/steps/submenu_entries.h"

namespace {

using enum oxaGuiCommand;

TEST(StepRules, StepsFollowProcessTypeEditStateJawAndAccount) {
  const struct {
    const char* name;
    // A row names only the fields that differ from the defaults. The first row names none, so the
    // defaults amount to a lower jaw planned with a model and open for editing. A changed default
    // would therefore shift many rows at once.
    StepContext context;
    // The complete set, so a step too many fails like one too few. The upper jaw row, for example,
    // loses the nerve from the six model steps and gains the plus, template and volume edit steps,
    // which makes eight.
    std::set<int> steps;
  } cases[] = {
      {"model",
       {},
       {kOcclusionStep, kModelStep, kWaxupStep, kNerveStep, kImplantsStep, kExportStep}},
      {"upper jaw, every option",
       {.templateDesignSetting = true,
        .volumeEditSetting = true,
        .hasPlusSign = true,
        .lowerJaw = false},
       {kOcclusionStep, kModelStep, kWaxupStep, kPlusStep, kImplantsStep, kExportStep,
        kTemplateStep, kVolumeEditStep}},
      {"brick",
       {.processType = kPlanningWithBrick, .templateDesignSetting = true},
       {kOcclusionStep, kReferenceStep, kNerveStep, kImplantsStep, kExportStep, kCheckStep}},
      {"brick, Faltrum",
       {.processType = kPlanningWithBrick, .edition = Edition(8), .templateDesignSetting = true},
       {kOcclusionStep, kReferenceStep, kModelStep, kWaxupStep, kImplantsStep, kExportStep,
        kCheckStep, kTemplateStep}},
      {"locked version",
       {.editState = kReadOnlyMode, .templateDesignSetting = true},
       {kExportStep, kTemplateStep}},
      {"someone else's",
       {.editState = kReadOnlyMode, .mode = kReadOnlyMode, .templateDesignSetting = true},
       {kExportStep}},
      {"viewing only",
       {.processType = kPlanningWithBrick,
        .editState = kReadOnlyMode,
        .viewOnly = true,
        .volumeEditSetting = true},
       {kExportStep}},
      {"no case yet",
       {.editState = kViewingMode, .templateDesignSetting = true, .hasCaseFile = false},
       {}},
      {"extraction",
       {.processType = kSurfaceExtraction, .templateDesignSetting = true},
       {kOcclusionStep, kExportStep}},
      {"design",
       {.processType = kSurfaceBasedDesign, .templateDesignSetting = true},
       {kExportStep, kTemplateStep}},
      {"one surface", {.processType = kVolumeCompare, .comparisonSurfaces = 1}, {1}},
      {"two surfaces", {.processType = kVolumeCompare, .comparisonSurfaces = 2}, {1, 2}},
      {"prosthodontics", {.processType = kProsthodontics}, {1, 2, 3}},
  };
  // Two neighbouring rows show how the modes differ: a read-only edit state alone keeps the
  // template step, while a mode that is read-only as well leaves Export by itself.
  for (const auto& [name, context, steps] : cases)
    EXPECT_EQ(getVisibleSteps(context), steps) << name;
}

TEST(StepRules, EntriesWaitForWhatTheyWorkOn) {
  const struct {
    int step;
    StepContext context;
    // A vector and not a set, because the entries must also come in this order. In the model step
    // a fine fit alone still offers just the import; aligning and fitting appear once there is a
    // model too.
    std::vector<oxaGuiCommand> commands;
  } cases[] = {
      {kNerveStep, {}, {NerveRightDetection, NerveLeftDetection}},
      {kModelStep, {}, {PRCommonImport}},
      {kModelStep, {.hasMeshFineFit = true}, {PRCommonImport}},
      {kWaxupStep, {.hasMeshFineFit = true}, {PRWaxupImport, DigitalWaxup}},
      {kModelStep,
       {.hasMeshFineFit = true, .hasModel = true},
       {PRCommonImport, PRCommonAlign, PRCommonFit}},
      {kTemplateStep, {.hasModel = true}, {StentImport}},
      {kTemplateStep,
       {.templateDesignSetting = true, .hasModel = true},
       {StentWorkingDir, StentClamps, StentLingualWire, StentBuccalWire, StentArcs,
        StentMucosaSupport, StentSleeveSupport, StentName, StentFinish}},
      {kExportStep,
       {.activeCommand = Export, .hasStent = true},
       {ExportSurgicalPlan, ExportSendMessage, ExportCAD}},
      {kExportStep,
       {.activeCommand = Export, .templateDesignSetting = true, .hasStent = true},
       {ExportSurgicalPlan, ExportSendMessage, ExportCAD, ExportStent}},
      {kExportStep,
       {.viewOnly = true, .edition = Edition(8), .activeCommand = Export},
       {ExportSurgicalPlan, ExportSendMessage}},
      {kExportStep, {.processType = kSurfaceExtraction, .edition = Edition(2)}, {ExportIsoSurface}},
      {1,
       {.processType = kVolumeCompare, .comparisonSurfaces = 1},
       {VCSurfacesImport, VCSurfacesFitFine}},
      {2,
       {.processType = kProsthodontics, .hasTemplateScan = true},
       {PRTemplateImport, PRTemplateFit}},
  };
  for (const auto& [step, context, commands] : cases) {
    std::vector<oxaGuiCommand> offered;
    for (const int entry : getOfferedEntries(step, context)) {
      // Entries come back as numbers and are turned into commands for comparison. The process type
      // is needed because step 1 of a volume comparison, for instance, has other entries than step
      // 1 elsewhere.
      offered.push_back(getSubmenuEntryCommand({step, entry}, context.processType));
    }
    EXPECT_EQ(offered, commands) << "step " << step;
  }
}

void expectDrawn(const ButtonPictures& pictures) {
  // A pixmap is null when its file cannot be found or read, so a wrong path in either state of the
  // button shows up here.
  for (const QString& path : {pictures.highlighted, pictures.plain}) {
    EXPECT_FALSE(QPixmap(path).isNull()) << path.toStdString();
  }
}

void expectWorkingStep(int step, const StepContext& c) {
  const oxaGuiCommand command = getStepButtonCommand(step, c.processType, c.edition);
  if (command == NoGuiCommand) return;
  // Goes from the step to its command and back, and must end at the step it began with. A command
  // that belongs to no step has no value here, and the exception fails the test.
  EXPECT_EQ(getStepAndSubIndex(command, c.processType).value().step, step);
  expectDrawn(getStepPictures(step, c.processType, c.edition));
  for (const int entry : getOfferedEntries(step, c)) {
    EXPECT_NE(getSubmenuEntryCommand({step, entry}, c.processType), NoGuiCommand);
    expectDrawn(getEntryPictures({step, entry}, c.processType));
  }
}

TEST(StepRules, WhateverCanBeShownHasACommandThatLeadsBackToItAndPictures) {
  // The options are switched on together so that as many steps and entries as possible come up for
  // checking.
  StepContext all{.activeCommand = Export,
                  .templateDesignSetting = true,
                  .volumeEditSetting = true,
                  .purchaseOrderSetting = true,
                  .hasPlusSign = true,
                  .hasMeshFineFit = true,
                  .hasWaxup = true,
                  .hasTemplateScan = true,
                  .hasStent = true,
                  .hasCheckObjects = true,
                  .comparisonSurfaces = 2};
  // The context's own field is the loop counter, so the rules see the new process type without a
  // further assignment. The last type is included.
  for (all.processType = 0; all.processType <= kVolumeEditor; ++all.processType) {
    SCOPED_TRACE(all.processType);
    // Edition and model change together: edition 4 without a model, then edition 8 with one. That
    // is two passes for each process type, not all four combinations.
    for (const bool variant : {false, true}) {
      all.edition = Edition(variant ? 8 : 4);
      all.hasModel = variant;
      for (const int step : getVisibleSteps(all)) expectWorkingStep(step, all);
    }
  }
}

}  // namespace
