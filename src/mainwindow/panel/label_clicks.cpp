/*
 * Turns a snapshot of toolbar and case into a plan for one label click, without carrying anything
 * out. Clicks that mean nothing in the current state drop out first; then come special rules for
 * labels 1 to 3, the lock check, the edits of the active implant and last the general lookup in
 * `labelCommand`. The order matters because an earlier branch returns before later ones are asked.
 * A lock can still leave a step switch or a permitted command beside the help text.
 */
#include "mainwindow/panel/label_clicks.h"

#include <algorithm>
#include <initializer_list>

namespace {

using enum oxaGuiCommand;
using enum PanelObject;
using enum PanelEdit;

bool isOneOf(int value, std::initializer_list<int> values) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

bool isOneOf(PanelObject value, std::initializer_list<PanelObject> values) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

bool hasElement(const LabelClickContext& c) { return c.commands.elementType != 0; }
bool inVolumeEditor(const LabelClickContext& c) { return c.commands.activeCommand == VolumeEdit; }
bool inNerveStep(const LabelClickContext& c) {
  return c.lastStep == NerveLeftDetection || c.lastStep == NerveRightDetection;
}

// Decides before anything else whether the click has any effect; a true result leads to an empty
// plan.
bool clickIsIgnored(int label, const LabelClickContext& c) {
  if (isOneOf(label, {9, 10, 11, 12}) && !c.implantsButtonOn) return true;
  // In read-only mode only activating another object (2) and, where there is partner data, label 1
  // remain.
  if (c.readOnlyMode && !(label == 2 || (label == 1 && c.hasPartnerData))) return true;
  if (c.lastStep == Occlusion || c.lastStep == Segmentation) return true;
  if (c.lastStep == NerveDetection && label == 1) return true;
  if (c.lastStep == Export && c.currentStepButtonOn) return true;
  // With no active object a click still counts where something else can take it: a nerve, an
  // element of the template design or the volume editor.
  return c.commands.active == kNoObject && !inNerveStep(c) && !hasElement(c) && !inVolumeEditor(c);
}

// The process step in which the active object is worked on, when the click is to go there.
oxaGuiCommand objectStep(int label, const LabelClickContext& c) {
  // A locked version never switches the step, whereas a locked object does not prevent it.
  if (c.versionLocked || inNerveStep(c) || c.lastStep == StentDesign || inVolumeEditor(c))
    return NoGuiCommand;
  if (!c.implantPlanning) return NoGuiCommand;
  const oxaGuiCommand s = c.lastStep;
  switch (c.commands.active) {
    case kImplant:
      // Label 56, the scan body, is edited from whatever step is current, so it does not lead to
      // the implants step.
      return s != Implants && label != 56 ? Implants : NoGuiCommand;
    case kReference:
    case kBrick:
      return s != Reference ? Reference : NoGuiCommand;
    case kWaxup:
      return s != PRWaxup ? PRWaxup : NoGuiCommand;
    case kDigitalWaxupTooth:
      return s != PRWaxup ? ActivateDigitalWaxup : NoGuiCommand;
    case kTemplate:
      return s != PRTemplate ? PRTemplate : NoGuiCommand;
    case kCheckSurface:
      return s != Check ? Check : NoGuiCommand;
    case kStentObject:
      // Needs no comparison with the current step: the template design step has already returned
      // above.
      return StentDesign;
    case kModel:
      return c.withBrick && s != PRCommon ? PRCommon : NoGuiCommand;
    default:
      return NoGuiCommand;
  }
}

// Labels that act on a locked object or version; what they run guards itself.
bool passesLock(int label, const LabelClickContext& c) {
  // The lock label must get past an object's lock, or the lock could not be toggled. A locked
  // version stops it, except for a check surface in the check step.
  if (label == 21)
    return !c.versionLocked || (c.lastStep == Check && c.commands.active == kCheckSurface);
  if (isOneOf(label, {22, 43, 46, 47, 57, 58})) return true;
  if (label == 44 && c.commands.altRecorded) return true;
  // Label 19 gets past the object's lock but not the version's.
  if (label == 19 && !c.versionLocked) return true;
  return inNerveStep(c) || inVolumeEditor(c);
}

// A locked version is named before a locked object: the object's lock cannot be opened in it, so
// the way out is the version's lock.
int lockHelp(const LabelClickContext& c) {
  // In the template design step a locked version is not named; the help is then the object's, or
  // none if the object is unlocked.
  if (c.versionLocked && c.lastStep != StentDesign) return kHelpVersionLocked;
  return c.objectLocked ? kHelpObjectLocked : 0;
}

bool sleeveKitEditable(const LabelClickContext& c) {
  return c.surgicalKit == 0 || c.surgicalKit == 2;
}

// The edits of the active implant's own record; kNone where the label runs a command instead.
PanelEdit implantEdit(int label, const LabelClickContext& c) {
  // Labels 1, 53 and 54 edit the implant only while the implants command is active. Otherwise
  // kNone sends them on to `labelCommand`, which still has a command for 53.
  const bool implantsCommand = c.commands.activeCommand == Implants;
  switch (label) {
    case 10:
      return sleeveKitEditable(c) ? kSleeveOuterDiameter : kNone;
    case 9:
      return sleeveKitEditable(c) ? kSleeveInnerDiameter : kNone;
    case 12:
      return c.distanceStepsByTenth ? kSleeveDistance : kNone;
    case 11:
      return sleeveKitEditable(c) ? kSleeveLength : kNone;
    case 1:
      return implantsCommand ? kRenumber : kNone;
    case 53:
      return implantsCommand ? kAbutmentAddOn : kNone;
    case 54:
      return implantsCommand ? kDrillDiameter : kNone;
    case 56:
      return kScanBody;
    default:
      return kNone;
  }
}

// A locked object or version still lets the surfaces' show and delete commands through.
oxaGuiCommand lockedCommand(int label, const LabelClickContext& c) {
  if (label == 20 && isOneOf(c.commands.active, {kComparisonSurface, kAnalysisSurface}))
    return labelCommand(20, 0, c.commands);
  // Applies to a locked version only: deleting an object that is itself locked in an open version
  // yields no command.
  if (label == 28 && c.versionLocked &&
      (isOneOf(c.commands.active, {kCheckSurface, kStentObject, kTemplate, kUserStl}) ||
       c.lastStep == StentDesign))
    return labelCommand(28, 0, c.commands);
  return NoGuiCommand;
}

}  // namespace

LabelClickPlan planLabelClick(int label, const LabelClickContext& c) {
  LabelClickPlan plan;
  if (clickIsIgnored(label, c)) return plan;
  const PanelObject active = c.commands.active;
  const bool locked = c.objectLocked || c.versionLocked;

  // Handled before the lock check, because choosing another object must work while the present one
  // is locked.
  if (label == 2) {
    if (isOneOf(active, {kImplant, kBrick, kReference, kComparisonSurface, kAnalysisSurface,
                         kNoteMarker}) ||
        hasElement(c) || inVolumeEditor(c))
      plan.command = labelCommand(2, 0, c.commands);
    return plan;
  }
  if (label == 3) {
    if (c.lastStep == StentDesign && c.commands.elementType == 9) {
      if (locked) return {.helpText = lockHelp(c)};
      plan.edit = kImprintLabel;
      return plan;
    }
    if (active == kPartnerObject) return {.edit = kPartnerAssignment};
    if ((c.lastStep == PRCommon && active == kModel) || (c.lastStep == PRWaxup && active == kWaxup))
      return {.edit = kToggleModelGlue};
  }
  if (label == 1 && active == kPartnerObject) return {.edit = kPartnerData};

  // Set before the lock check, so that a click on a locked object still leads to its step.
  plan.switchToStep = objectStep(label, c);
  // Help and command can both be set. With a locked version, an active template and label 28
  // outside the special steps, the plan holds the version's help text and the delete command, and
  // no step switch.
  if (locked && !passesLock(label, c)) {
    plan.helpText = lockHelp(c);
    plan.command = lockedCommand(label, c);
    return plan;
  }
  // A current design element takes precedence over the active implant, so the implant's edits are
  // skipped then. An edit found here replaces the command, so the two never run together.
  if (active == kImplant && !hasElement(c)) {
    plan.edit = implantEdit(label, c);
    if (plan.edit != kNone) return plan;
  }
  // These two labels are unknown to `labelCommand` and exist only as edits.
  if (label == 59 || label == 60) {
    plan.edit = label == 59 ? kGlueVertical : kGlueHorizontal;
    return plan;
  }
  const oxaGuiCommand command = labelCommand(label, 0, c.commands);
  // The sleeve steps of a click run only through the chooser.
  if (!isOneOf(static_cast<int>(command), {188, 190, 192, 193})) plan.command = command;
  return plan;
}
