/*
 * Holds the fixed relation between step numbers, sub-menu entries and commands. One number stands
 * for different steps in different process types, so the lookups take the type along. From number
 * to command the way leads through three short arrays; from command to button it leads through two
 * maps, where the scan map takes precedence for types with scan steps. What has no match is
 * answered with `NoGuiCommand` or an empty optional, and nothing here changes after start-up.
 */
#include "mainwindow/steps/step_table.h"

#include <map>
#include <span>

#include "planning/workflow/process_steps.h"

namespace {

using enum oxaGuiCommand;

// The place is the meaning: step n stands at index n - 1, so the order must follow `Step`. The
// Plus step, number 12, has no place here; `getStepButtonCommand` adds it.
constexpr oxaGuiCommand kPlanningSteps[] = {
    Reference, Occlusion, Segmentation, NerveDetection, Implants,   Export,
    Check,     PRWaxup,   PRCommon,     StentDesign,    VolumeEdit,
};
constexpr oxaGuiCommand kVolumeCompareSteps[] = {VCSurfaces, VCAnalyse};
constexpr oxaGuiCommand kProsthodonticsSteps[] = {PRWaxup, PRTemplate, PRCommon};

// The map cannot be read backwards. Lock and unlock share entry 2 of the Reference step, and {1,
// 0} stands for `Reference`, `VCSurfaces` and `PRWaxup` alike.
const std::map<oxaGuiCommand, StepPosition> kPositions = {
    {Reference, {kReferenceStep, 0}},
    {ReferenceFit, {kReferenceStep, 1}},
    {eLockReference, {kReferenceStep, 2}},
    {eUnLockReference, {kReferenceStep, 2}},
    {SafetyPinInsert, {kReferenceStep, 3}},
    {SafetyPinDelete, {kReferenceStep, 4}},
    {Occlusion, {kOcclusionStep, 0}},
    {Segmentation, {kSegmentationStep, 0}},
    {NerveDetection, {kNerveStep, 0}},
    {NerveRightDetection, {kNerveStep, 1}},
    {NerveInsertPoint, {kNerveStep, 2}},
    {NerveLeftDetection, {kNerveStep, 3}},
    {Implants, {kImplantsStep, 0}},
    {ImplantInsert, {kImplantsStep, 1}},
    {ImplantModify, {kImplantsStep, 2}},
    {ImplantSetParallel, {kImplantsStep, 3}},
    {ImplantLock, {kImplantsStep, 4}},
    {ImplantDelete, {kImplantsStep, 5}},
    {Export, {kExportStep, 0}},
    {ExportCreatePO, {kExportStep, 1}},
    {ExportX1, {kExportStep, 2}},
    {ExportX2, {kExportStep, 3}},
    {ExportSurgicalPlan, {kExportStep, 4}},
    {ExportMaterialPlan, {kExportStep, 5}},
    {ExportSendMessage, {kExportStep, 6}},
    {ExportIsoSurface, {kExportStep, 7}},
    {ExportCAD, {kExportStep, 8}},
    {ExportStent, {kExportStep, 9}},
    {Check, {kCheckStep, 0}},
    {CheckImport, {kCheckStep, 1}},
    {CheckFit, {kCheckStep, 2}},
    {CheckAnalyse, {kCheckStep, 3}},
    {DigitalWaxup, {kWaxupStep, 4}},
    {StentDesign, {kTemplateStep, 0}},
    {StentImport, {kTemplateStep, 1}},
    {StentWorkingDir, {kTemplateStep, 2}},
    {StentClamps, {kTemplateStep, 3}},
    {StentLingualWire, {kTemplateStep, 4}},
    {StentBuccalWire, {kTemplateStep, 5}},
    {StentArcs, {kTemplateStep, 6}},
    {StentMucosaSupport, {kTemplateStep, 7}},
    {StentSleeveSupport, {kTemplateStep, 8}},
    {StentName, {kTemplateStep, 9}},
    {StentTrimRegion, {kTemplateStep, 10}},
    {StentFinish, {kTemplateStep, 11}},
    {VolumeEdit, {kVolumeEditStep, 0}},
    {PlusButton, {kPlusStep, 1}},
    {PlusButtonImport, {kPlusStep, 1}},

    {VCSurfaces, {1, 0}},
    {VCSurfacesImport, {1, 1}},
    {VCSurfacesFitRough, {1, 2}},
    {VCSurfacesFitFine, {1, 3}},
    {VCAnalyse, {2, 0}},
    {VCAnalyseDefineRegion, {2, 1}},
    {VCAnalyseShowColors, {2, 2}},
    {VCAnalyseShowColorScale, {2, 3}},

    {PRWaxup, {1, 0}},
    {PRWaxupImport, {1, 1}},
    {PRWaxupFit, {1, 2}},
    {PRTemplate, {2, 0}},
    {PRTemplateImport, {2, 1}},
    {PRTemplateFit, {2, 2}},
    {PRCommon, {3, 0}},
    {PRCommonImport, {3, 1}},
    {PRCommonFit, {3, 2}},
};

// Where the scans' commands lie when the scans have steps of their own.
const std::map<oxaGuiCommand, StepPosition> kScanPositions = {
    {PRWaxup, {kWaxupStep, 0}},       {PRWaxupImport, {kWaxupStep, 1}},
    {PRCommon, {kModelStep, 0}},      {PRCommonImport, {kModelStep, 1}},
    {PRTemplate, {kTemplateStep, 0}},
};

// Steps count from 1. Zero, `kNoStep` and numbers past the end of the array give `NoGuiCommand`,
// so callers need not check the range.
oxaGuiCommand commandOf(std::span<const oxaGuiCommand> steps, int step) {
  return step >= 1 && step <= std::ssize(steps) ? steps[step - 1] : NoGuiCommand;
}

bool plansImplants(int type) { return type == kPlanningWithBrick || type == kPlanningWithModel; }
bool hasScanSteps(int type) { return plansImplants(type) || type == kSurfaceBasedDesign; }

// A coarse filter by process type and edition; the state of the case is judged in the step rules.
// The default also lets numbers through that are no step, which `commandOf` then turns away.
bool hasPlanningStep(int step, int type, Edition edition) {
  switch (step) {
    case kReferenceStep:
      return plansImplants(type);
    case kOcclusionStep:
      return plansImplants(type) || type == kSurfaceExtraction;
    case kSegmentationStep:
    case kWaxupStep:
    case kModelStep:
    case kPlusStep:
      return hasScanSteps(type);
    case kTemplateStep:
      // Planning with a brick passes only by way of the Faltrum edition.
      return type == kPlanningWithModel || type == kSurfaceBasedDesign ||
             edition.isFaltrumEdition();
    default:
      return true;
  }
}

}  // namespace

bool usesPlanningSteps(int processType) {
  return hasScanSteps(processType) || processType == kSurfaceExtraction;
}

// Surface-based design is not listed and gets `NoGuiCommand` for every step, although
// `getStepButtonCommand` has commands for its buttons. Template design shares the array of
// prosthodontics.
oxaGuiCommand getDefaultStepCommand(int step, int processType) {
  switch (processType) {
    case kPlanningWithBrick:
    case kPlanningWithModel:
    case kSurfaceExtraction:
      return commandOf(kPlanningSteps, step);
    case kVolumeCompare:
      return commandOf(kVolumeCompareSteps, step);
    case kProsthodontics:
    case kTemplateDesign:
      return commandOf(kProsthodonticsSteps, step);
    default:
      return NoGuiCommand;
  }
}

oxaGuiCommand getStepButtonCommand(int step, int processType, Edition edition) {
  // These two types claim the first three buttons. Volume comparison has only two commands, so its
  // third button gets `NoGuiCommand`. Later buttons go on to the planning steps, where Volume
  // Edit, for example, keeps its command.
  if (step <= kSegmentationStep &&
      (processType == kVolumeCompare || processType == kProsthodontics)) {
    return getDefaultStepCommand(step, processType);
  }
  if (!hasPlanningStep(step, processType, edition)) return NoGuiCommand;
  return step == kPlusStep ? PlusButton : commandOf(kPlanningSteps, step);
}

std::optional<StepPosition> getStepAndSubIndex(oxaGuiCommand command, int processType) {
  // `PRWaxup` gives {8, 0} in planning with a model, but {1, 0} in prosthodontics. A command that
  // is missing from the scan map is looked up in the general one even where scans have steps, as
  // `DigitalWaxup` with {8, 4}.
  const auto& table =
      hasScanSteps(processType) && kScanPositions.contains(command) ? kScanPositions : kPositions;
  const auto row = table.find(command);
  return row == table.end() ? std::nullopt : std::optional(row->second);
}
