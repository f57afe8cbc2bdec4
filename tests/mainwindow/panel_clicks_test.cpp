/*
 * Two tables pin down what a click on a panel label leads to. The first passes a label number, a
 * step and a context to labelCommand and compares the command it returns. The second passes a
 * wider context, which carries the first one in its commands field, to planLabelClick and compares
 * a plan that can hold a step to switch to, a help text, an edit and a command. The contexts are
 * plain values, so a row works on its own copy and rows do not depend on their order.
 */
#include <gmock/gmock.h>

#include "mainwindow/panel/label_clicks.h"
#include "mainwindow/panel/label_commands.h"

namespace {

using enum oxaGuiCommand;
using enum PanelObject;
using enum PanelEdit;

// The step is 1 for plus, -1 for minus and 0 for a click on the label itself; label 38 gives the
// next thickness for 1 and nothing for 0. Where one label serves several objects the context
// decides: label 28 with step 0 gives VolumeEditDelete, ImplantDelete, DeleteObject_GUI or
// NerveDeletePoint.
TEST(LabelCommands, StepsClicksAndRulesResolveAsTheTableSays) {
  // A const object without an initialiser compiles only while each member of its type has a
  // default, so a new context field of a built-in type needs one too.
  const LabelCommandContext none;
  const LabelCommandContext implant{.active = kImplant, .activeIsActiveImplant = true};
  const struct {
    const char* name;
    int label;
    int step;
    LabelCommandContext context;
    oxaGuiCommand command;
  } cases[] = {
      {"thickness top, click", 38, 0, none, NoGuiCommand},
      {"thickness top, plus", 38, 1, none, StentSleeveSupportTopThicknessNext},
      {"thickness bottom, minus", 39, -1, none, StentSleeveSupportBottomThicknessPrev},
      {"ovality without Alt", 44, 0, none, NoGuiCommand},
      {"ovality with Alt, left",
       44,
       0,
       {.altRecorded = true, .clickInLeftHalf = true},
       StentSleeveSupportOvalityPrev},
      {"ovality with Alt, right", 44, 0, {.altRecorded = true}, StentSleeveSupportOvalityNext},
      {"delete in the volume editor",
       28,
       0,
       {.active = kImplant, .activeCommand = VolumeEdit},
       VolumeEditDelete},
      {"delete an implant", 28, 0, implant, ImplantDelete},
      {"delete a scan", 28, 0, {.active = kUserStl}, DeleteObject_GUI},
      {"delete in a nerve step", 28, 0, {.activeCommand = NerveLeftDetection}, NerveDeletePoint},
      {"lock a locked reference", 21, 0, {.active = kReference, .locked = true}, eUnLockReference},
      {"lock a reference", 21, 0, {.active = kReference}, eLockReference},
      {"lock in design mode", 21, 0, {.active = kImplant, .elementType = 6}, StentLock},
      {"lock a scan", 21, 0, {.active = kUserStl}, ObjectLock},
      {"next note", 2, 1, {.active = kNoteMarker}, NoteActivateNext},
      {"previous note", 2, -1, {.active = kNoteMarker}, NoteActivatePrev},
      {"next element", 2, 0, {.active = kImplant, .elementType = 4}, StentDesignActivateNext},
      {"next in the design step", 2, 1, {.activeCommand = StentDesign}, NoGuiCommand},
      {"previous implant in the design step",
       2,
       -1,
       {.active = kImplant, .activeIsActiveImplant = true, .activeCommand = StentDesign},
       ImplActivatePrev},
      {"implant title", 3, 0, implant, ChangeImplant},
      {"implant title in design mode",
       3,
       0,
       {.active = kImplant, .activeIsActiveImplant = true, .elementType = 2},
       NoGuiCommand},
      {"implant diameter down", 4, -1, implant, ImplPrevDiameter},
      {"glue channels", 61, 1, implant, NoGuiCommand},
  };
  for (const auto& c : cases)
    EXPECT_EQ(labelCommand(c.label, c.step, c.context), c.command) << c.name;
}

// An unlocked implant in the implant step, its kit one whose sleeves may be sized freely.
LabelClickContext implantClick() {
  return {
      .commands = {.active = kImplant, .activeIsActiveImplant = true, .activeCommand = Implants},
      .lastStep = Implants,
      .implantsButtonOn = true,
      .surgicalKit = 0};
}

// Takes the context by value, so the caller's stays as it was. Both flags are overwritten, so
// false also takes off a lock that the context already had.
LabelClickContext locked(LabelClickContext context, bool object, bool version) {
  context.objectLocked = object;
  context.versionLocked = version;
  return context;
}

TEST(LabelClicks, EachClickLeadsToItsPlan) {
  LabelClickContext buttonOff = implantClick();
  buttonOff.implantsButtonOn = false;
  LabelClickContext readOnly = implantClick();
  readOnly.readOnlyMode = true;
  LabelClickContext otherKit = implantClick();
  otherKit.surgicalKit = 1;
  // Turns label 12 from a command into an edit: without it the click gives SleeveNextDist, with it
  // kSleeveDistance.
  LabelClickContext tenthSteps = implantClick();
  tenthSteps.distanceStepsByTenth = true;
  // The active command stays Implants and lastStep alone moves, so the plan for label 3 has to
  // carry both the switch to Implants and the command ChangeImplant.
  LabelClickContext fromReference = implantClick();
  fromReference.lastStep = Reference;
  LabelClickContext checkSurface =
      locked({.commands = {.active = kCheckSurface}, .lastStep = Check}, false, true);
  // Differs from checkSurface in the last step alone. Its delete row expects a help text and a
  // command in the same plan, so the two do not exclude each other.
  LabelClickContext lockedCheckElsewhere = checkSurface;
  lockedCheckElsewhere.lastStep = Implants;

  // The two locks act differently by label. An object lock alone leaves label 21 its ImplantLock,
  // which also unlocks, and label 19 its command, but answers labels 1, 3, 56 and 59 with
  // kHelpObjectLocked. With both locks on, label 21 of the implant reports the version and label 3
  // of the template the object.
  const struct {
    const char* name;
    int label;
    LabelClickContext context;
    // A row names just the fields that matter to it; the rest keep their defaults and are compared
    // too, so {} demands no switch, no text, no edit and no command.
    LabelClickPlan plan;
  } cases[] = {
      {"sleeve length with the Implants button off", 11, buttonOff, {}},
      {"title when read-only", 3, readOnly, {}},
      {"number when read-only", 2, readOnly, {.command = ImplActivateNext}},
      {"inner diameter, free kit", 9, implantClick(), {.edit = kSleeveInnerDiameter}},
      {"inner diameter, catalogue kit", 9, otherKit, {}},
      {"distance in catalogue steps", 12, implantClick(), {.command = SleeveNextDist}},
      {"distance in tenths", 12, tenthSteps, {.edit = kSleeveDistance}},
      {"symbol in the implant command", 1, implantClick(), {.edit = kRenumber}},
      {"add-on", 53, implantClick(), {.edit = kAbutmentAddOn}},
      {"scan body", 56, implantClick(), {.edit = kScanBody}},
      {"title from another step",
       3,
       fromReference,
       {.switchToStep = Implants, .command = ChangeImplant}},
      {"unlock a locked implant",
       21,
       locked(implantClick(), true, false),
       {.command = ImplantLock}},
      {"parallel with a locked implant",
       19,
       locked(implantClick(), true, false),
       {.command = ImplantSetParallel}},
      {"title of a locked implant",
       3,
       locked(implantClick(), true, false),
       {.helpText = kHelpObjectLocked}},
      {"renumber a locked implant",
       1,
       locked(implantClick(), true, false),
       {.helpText = kHelpObjectLocked}},
      {"scan body of a locked implant",
       56,
       locked(implantClick(), true, false),
       {.helpText = kHelpObjectLocked}},
      {"glue of a locked object",
       59,
       locked(implantClick(), true, false),
       {.helpText = kHelpObjectLocked}},
      {"glue in a locked version",
       60,
       locked(implantClick(), false, true),
       {.helpText = kHelpVersionLocked}},
      {"add-on in a locked version",
       53,
       locked(fromReference, false, true),
       {.helpText = kHelpVersionLocked}},
      {"lock in a locked version",
       21,
       locked(implantClick(), false, true),
       {.helpText = kHelpVersionLocked}},
      {"lock of a locked implant in a locked version",
       21,
       locked(implantClick(), true, true),
       {.helpText = kHelpVersionLocked}},
      {"title of a locked design in a locked version",
       3,
       locked({.commands = {.active = kTemplate, .elementType = 9}, .lastStep = StentDesign}, true,
              true),
       {.helpText = kHelpObjectLocked}},
      {"lock the check surface in a locked version", 21, checkSurface, {.command = ObjectLock}},
      {"delete the check surface in a locked version",
       28,
       lockedCheckElsewhere,
       {.helpText = kHelpVersionLocked, .command = DeleteObject_GUI}},
      {"glue toggles",
       60,
       {.commands = {.active = kTemplate, .elementType = 6}, .lastStep = StentDesign},
       {.edit = kGlueHorizontal}},
  };
  for (const auto& c : cases) {
    // One call, then one expectation per field, so a failure shows which field differs. A field
    // added to LabelClickPlan stays unchecked until it gets a line here.
    const LabelClickPlan plan = planLabelClick(c.label, c.context);
    EXPECT_EQ(plan.switchToStep, c.plan.switchToStep) << c.name;
    EXPECT_EQ(plan.helpText, c.plan.helpText) << c.name;
    EXPECT_EQ(plan.edit, c.plan.edit) << c.name;
    EXPECT_EQ(plan.command, c.plan.command) << c.name;
  }
}

}  // namespace
