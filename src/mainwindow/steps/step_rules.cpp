/*
 * Decides from a `StepContext` alone which steps the row shows and which entries a sub-menu offers
 * or locks. `readStepContext` takes that snapshot from the document; the rules read nothing else
 * and change nothing, so equal contexts give equal answers. The planning types, volume comparison
 * and prosthodontics each have rules of their own. A snapshot does not follow later changes to the
 * case, the account or the open command, so it has to be read again after them.
 */
#include "mainwindow/steps/step_rules.h"
#include "imports/partner/partner_case.h"

#include "casefile/document/document.h"
#include "planning/account_settings.h"
#include "planning/application_services.h"
#include "planning/case/object_kinds.h"
#include "planning/tarvelune_doc.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "volume/volume_data.h"

namespace {

// All conditions are computed before the call, so no row can rely on an earlier one having been
// tested.
std::set<int> thoseThatHold(std::initializer_list<std::pair<int, bool>> conditions) {
  std::set<int> numbers;
  for (const auto& [number, holds] : conditions) {
    if (holds) numbers.insert(number);
  }
  return numbers;
}

// A step without a row in the table below stays hidden in the process types that use the planning
// steps.
std::set<int> planningSteps(const StepContext& c) {
  const bool brick = c.processType == kPlanningWithBrick;
  const bool model = c.processType == kPlanningWithModel;
  const bool design = c.processType == kSurfaceBasedDesign;
  const bool faltrum = c.edition.isFaltrumEdition();
  const bool editing = c.editState == kEditingMode;
  // Read-only counts as well, so the Check step can stay when the editing steps go.
  const bool inCase = c.editState != kViewingMode && !c.viewOnly;
  // Unlike `editing`, this also holds in a version that an export has locked.
  const bool inOwnCase = inCase && c.mode == kEditingMode;
  const bool scans = editing && (model || (brick && faltrum));
  const bool implants = editing && (brick || model);
  // Planning with a brick, editing a lower jaw, in an edition other than Faltrum and with no
  // account settings or Prentix data, gives steps 1, 2, 4, 5, 6 and 7. The same case in read-only
  // mode keeps 6 and 7.
  return thoseThatHold({
      {kOcclusionStep, editing && !design},
      {kModelStep, scans},
      {kWaxupStep, scans},
      {kPlusStep, editing && c.hasPlusSign && !c.viewOnly && !c.hasPrentixData && !c.versionLocked},
      {kReferenceStep, editing && (brick || (model && faltrum))},
      {kNerveStep, implants && c.lowerJaw && !faltrum && !c.hasPrentixData},
      {kImplantsStep, implants},
      {kExportStep, !model || c.hasCaseFile},
      {kCheckStep, inCase && (brick || faltrum)},
      {kTemplateStep,
       inOwnCase && c.templateDesignSetting && (model || design || (brick && faltrum))},
      {kVolumeEditStep, inOwnCase && c.volumeEditSetting},
  });
}

// Outside the Faltrum edition, entries 8 and 9 wait until Export is the active command, so the set
// can grow when the step opens. Planning with a brick, without Prentix data and in neither special
// edition, offers 2, 4 and 6 at first and 2, 4, 6 and 8 once open; 9 also needs the template
// setting and a stent.
std::set<int> exportEntries(const StepContext& c) {
  const bool faltrum = c.edition.isFaltrumEdition();
  const bool open = c.activeCommand == oxaGuiCommand::Export;
  return thoseThatHold({
      {1, c.purchaseOrderSetting && c.processType == kPlanningWithModel},
      {2, !c.viewOnly && (faltrum || c.processType == kPlanningWithBrick)},
      {4, !c.hasPrentixData},
      {6, !c.edition.isTravexEdition()},
      {8, !c.viewOnly && (faltrum || open)},
      {9, !c.viewOnly && (faltrum || (open && c.templateDesignSetting && c.hasStent))},
  });
}

// The entry numbers are those of the position table in step_table.cpp. A number left out, such as
// 2 of the nerve step, has a command there but is not offered.
std::set<int> planningEntries(int step, const StepContext& c) {
  switch (step) {
    case kReferenceStep:
      return thoseThatHold({{1, true}, {3, !c.edition.isFaltrumEdition()}});
    case kNerveStep:
      return {1, 3};
    case kImplantsStep:
      return {1};
    case kExportStep:
      return exportEntries(c);
    case kCheckStep:
      return thoseThatHold({{1, true}, {2, c.hasCheckObjects}, {3, c.hasCheckObjects}});
    case kWaxupStep:
      // A fine fit without its scan would do nothing, and say nothing.
      return thoseThatHold(
          {{1, true}, {2, c.hasWaxup}, {3, c.hasMeshFineFit && c.hasWaxup}, {4, true}});
    case kModelStep:
      return thoseThatHold({{1, true}, {2, c.hasModel}, {3, c.hasMeshFineFit && c.hasModel}});
    case kTemplateStep:
      // While the template is computed the whole sub-menu is disabled, so the tools need not go.
      if (c.templateDesignSetting && c.hasModel) return {2, 3, 4, 5, 6, 7, 8, 9, 11};
      return thoseThatHold({{1, c.processType == kPlanningWithModel}});
    case kPlusStep:
      return thoseThatHold({{1, c.hasPlusSign}, {2, c.hasPlusSign}});
    default:
      return {};
  }
}

// Only surface extraction and surface-based design are sent here, so "not extraction" means
// surface-based design.
std::set<int> surfaceEntries(int step, const StepContext& c) {
  const bool extraction = c.processType == kSurfaceExtraction;
  switch (step) {
    case kExportStep:
      return thoseThatHold({{6, !c.edition.isTravexEdition()}, {7, extraction}});
    case kModelStep:
    case kTemplateStep:
      return thoseThatHold({{1, !extraction}});
    case kPlusStep:
      return planningEntries(step, c);
    default:
      return {};
  }
}

std::set<int> volumeCompareEntries(int step, const StepContext& c) {
  // Step 2 has its first entry whatever has been loaded; steps after it have none.
  if (step != 1) return thoseThatHold({{1, step == 2}});
  // Entry 3 is content with one surface if there is a volume, while entry 2 needs two surfaces.
  // One surface with a volume gives 1 and 3, one without gives 1, and two surfaces give all three.
  const bool pair = c.comparisonSurfaces > 1;
  return thoseThatHold(
      {{1, true}, {2, pair}, {3, pair || (c.comparisonSurfaces == 1 && c.hasVolume)}});
}

std::set<int> prosthodonticsEntries(int step, const StepContext& c) {
  // The order must follow the prosthodontics steps in step_table.cpp: wax up, template, model.
  // Step 2 reads index 1, so a template scan adds entry 2 there.
  const bool scanned[] = {c.hasWaxup, c.hasTemplateScan, c.hasModel};
  if (step < 1 || step > std::ssize(scanned)) return {};
  return thoseThatHold({{1, true}, {2, scanned[step - 1]}});
}

}  // namespace

StepContext readStepContext(CTarveluneDoc& doc) {
  const CaseSession& session = doc.session();
  const AccountSettings& account = doc.account();
  // Designated initializers must keep the order in which the fields are declared. A field left out
  // still compiles and takes its default, which for `hasVolume` is true.
  return {
      .processType = doc.workflow().processType(),
      .editState = session.activeMode(),
      .mode = session.getMode(),
      .viewOnly = doc.application().getOpenMode() == 0,
      .edition = account.edition,
      .activeCommand = doc.stepBar().getActiveCommand(),
      .templateDesignSetting = account.templateExportEnabled(),
      .volumeEditSetting = account.settings.cf665Flag.value_or(false),
      .purchaseOrderSetting = account.isPurchaseOrderEnabled(),
      .hasPlusSign = account.hasPlusSign(),
      .hasMeshFineFit = account.hasMeshFineFit(),
      .lowerJaw = session.isLowerJaw(),
      .hasCaseFile = !doc.application().getCaseFileName().isEmpty(),
      .versionLocked = session.isVersionLocked(),
      .hasPrentixData = hasPrentixData(session.model()),
      .hasVolume = hasVolumes(session.model()),
      .hasModel = hasJawModel(session),
      .hasWaxup = hasJawWaxup(session),
      .hasTemplateScan = hasJawTemplate(session),
      .hasStent = hasJawStent(session),
      .hasCheckObjects = hasCheckObjects(session),
      .comparisonSurfaces = static_cast<int>(collectVCSurfaces(session, false).size()),
  };
}

std::set<int> getVisibleSteps(const StepContext& c, const std::set<int>& shown) {
  if (usesPlanningSteps(c.processType)) return planningSteps(c);
  const bool comparing = c.processType == kVolumeCompare;
  // Template design, for one, ends here and keeps the steps it was given.
  if (!comparing && c.processType != kProsthodontics) return shown;

  const bool editing = c.editState == kEditingMode;
  // The last two rows only carry over what was shown before and never add a step. Step 2 waits for
  // a second surface in volume comparison, but has no such condition in prosthodontics.
  return thoseThatHold({
      {1, editing},
      {2, editing && (!comparing || c.comparisonSurfaces > 1)},
      {3, editing && !comparing},
      {kTemplateStep, shown.contains(kTemplateStep)},
      {kVolumeEditStep, shown.contains(kVolumeEditStep)},
  });
}

std::set<int> getOfferedEntries(int step, const StepContext& context) {
  switch (context.processType) {
    case kPlanningWithBrick:
    case kPlanningWithModel:
      return planningEntries(step, context);
    case kSurfaceExtraction:
    case kSurfaceBasedDesign:
      return surfaceEntries(step, context);
    case kVolumeCompare:
      return volumeCompareEntries(step, context);
    case kProsthodontics:
      return prosthodonticsEntries(step, context);
    default:
      return {};
  }
}

std::set<int> getLockedEntries(int step, const StepContext& context) {
  // A locked version keeps its template design: the design tools and Calculate cannot change it.
  if (step != kTemplateStep || !context.versionLocked) return {};
  // Starting from the offered entries keeps the result a subset of them. If 2 to 9 and 11 are
  // offered, all of them are locked; if only the import, entry 1, is offered, the result is empty.
  std::set<int> entries = getOfferedEntries(step, context);
  std::erase_if(entries, [](int entry) { return entry < kFirstTemplateTool; });
  return entries;
}
