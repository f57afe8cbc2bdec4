/*
 * Registers the workflow's command rows and the guards in front of the steps' own rows. A typical
 * guard leaves whichever other step is open, asks about its own step when that is being left, and
 * runs the lock commands on a Yes. The answer travels as ProcessButtonChecked to recordApproval,
 * which marks the button and stores the state through further commands. The two nerve sides are
 * asked about separately and then combined into NerveDetection.
 */
#include "planning/workflow/step_commands.h"

#include <vector>

#include "planning/case/case_session.h"
#include "planning/commands/command_router.h"
#include "planning/display/display_state.h"
#include "planning/refresh_queue.h"
#include "planning/tarvelune_doc.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/step_approval.h"
#include "planning/workflow/workflow.h"

namespace {

using enum oxaGuiCommand;

// Indexed by side, 0 for left and 1 for right, the same number that the display takes for a nerve.
constexpr oxaGuiCommand kNerveSides[] = {NerveLeftDetection, NerveRightDetection};
constexpr int kStartHelp = 8;

void addProcessTypes(CTarveluneDoc& doc) {
  const std::pair<oxaGuiCommand, int> types[] = {
      {SetProcessImplantPlanningWithBrick, kPlanningWithBrick},
      {SetProcessImplantPlanningWithoutBrick, kPlanningWithModel},
      {SetProcessVolumeCompare, kVolumeCompare},
      {SetProcessProsthodontics, kProsthodontics},
      {SetProcessTemplateDesign, kTemplateDesign},
      {SetProcessSurfaceExtraction, kSurfaceExtraction},
      {SetProcessSTLBasedDesign, kSurfaceBasedDesign},
  };
  for (const auto& row : types) {
    // Copied out of the row, since the lambdas outlive this local table.
    const int type = row.second;
    const auto isOn = [&doc, type] { return doc.workflow().isProcessType(type); };
    doc.commands().addSwitch(row.first, isOn, [&doc, type](bool on) {
      if (!on) return;
      doc.help().hideHelpWindow();
      // Runs before the type changes, so its hooks can still read the old one from processType().
      doc.workflow().beforeProcessTypeCommand(type);
      doc.workflow().setProcessType(type, true);
      doc.help().showHelpForMode(kStartHelp);
    });
  }
}

void addStepGuards(CTarveluneDoc& doc) {
  // The second part lists the commands to run once the step is approved on the way out; with an
  // empty list, approval locks nothing from here.
  const std::pair<oxaGuiCommand, std::vector<oxaGuiCommand>> locksOnApproval[] = {
      {Implants, {ImplantLockAll}},
      {Reference, {ReferenceLockAll}},
      {Export, {}},
      {Check, {}},
      {StentDesign, {}},
      {PRWaxup, {PRWaxupLock, DigitalWaxupLockAll}},
      {PRTemplate, {}},
      {PRCommon, {PRCommonLock}},
      {VolumeEdit, {}},
      {PlusButton, {UserdefinedSTLlockAll}},
  };
  for (const auto& row : locksOnApproval) {
    doc.commands().guard(row.first, [&doc, locks = row.second](Command& step) {
      // Passing the step itself as next keeps closeCurrentGuiCommand from asking about it when it
      // is the open one, so the question below is not put twice.
      doc.workflow().closeCurrentGuiCommand(step.id);
      // With no implants ask is false, which records Implants as open without a dialog.
      const bool ask = step.id != Implants || doc.workflow().hasContent(Implants);
      if (step.state != kCommandOn && askStepApproval(doc, step.id, ask)) {
        for (const auto lock : locks) doc.executeCommand(lock, kCommandOn);
      }
      return true;
    });
  }

  doc.commands().guard(Segmentation, [&doc](Command&) {
    doc.workflow().closeCurrentGuiCommand(Segmentation);
    return true;
  });
  doc.commands().guard(Occlusion, [&doc](Command& step) {
    doc.workflow().closeCurrentGuiCommand(Occlusion);
    if (step.state == kCommandOn) {
      doc.executeCommand(ProcessButtonChecked, kStepOpen, {}, Occlusion);
      doc.runGuiCommand(OPGEditSpline, kCommandOff);
    } else {
      askStepApproval(doc, Occlusion, true);
    }
    return true;
  });
  doc.commands().guard(eUnLockReference, [&doc](Command&) {
    doc.runGuiCommand(ProcessButtonChecked, kStepOpen, {}, Reference);
    return true;
  });
}

void askNerveSide(CTarveluneDoc& doc, int side) {
  askStepApproval(doc, kNerveSides[side], doc.workflow().hasContent(kNerveSides[side]));
}

// A side that is not shown is skipped and so keeps the approval it has.
void closeNerveSide(CTarveluneDoc& doc, int side) {
  if (!doc.display().isNerveShown(side)) return;
  askNerveSide(doc, side);
  doc.executeCommand(kNerveSides[side], kCommandOff);
}

// closeCurrentGuiCommand sends a toggle after it has ended the open command itself, so that is not
// repeated here. Once the sides are closed they decide the whole: both approved or both open is
// recorded without asking, while left approved and right open leads to a question about
// NerveDetection.
bool guardNerveStep(CTarveluneDoc& doc, const Command& step) {
  if (step.state != kCommandToggle) doc.workflow().closeCurrentGuiCommand(NerveDetection);
  if (step.state == kCommandOn) return true;

  closeNerveSide(doc, 1);
  closeNerveSide(doc, 0);
  const bool left = doc.workflow().isApproved(NerveLeftDetection);
  const bool right = doc.workflow().isApproved(NerveRightDetection);
  if (left != right) {
    askStepApproval(doc, NerveDetection, true);
  } else {
    doc.runGuiCommand(ProcessButtonChecked, left ? kStepApproved : kStepOpen, {}, NerveDetection);
  }
  return true;
}

// The incoming state is overwritten from what the display shows, so the command acts as a toggle.
// Choosing right while left is shown reopens right, asks about left and switches it off, then
// turns right on; choosing right again asks about right and turns it off.
bool guardNerveSide(CTarveluneDoc& doc, Command& step, int side) {
  const bool wasActive = doc.display().isNerveShown(side);
  if (!wasActive) doc.runGuiCommand(ProcessButtonChecked, kStepOpen, {}, step.id);
  closeNerveSide(doc, 1 - side);
  if (wasActive) askNerveSide(doc, side);
  step.state = wasActive ? kCommandOff : kCommandOn;
  return true;
}

// The rows that do the work are run from here with executeCommand, because going through this
// guard again for ProcessButtonChecked would never end.
bool recordApproval(CTarveluneDoc& doc, const Command& command) {
  const oxaGuiCommand step = command.relatedCommand;
  if (step == NoGuiCommand) return false;

  const bool isExport = step == ExportX1 || step == ExportSurgicalPlan || step == ExportSendMessage;
  const bool isSubStep = isExport || step == NerveLeftDetection || step == NerveRightDetection;
  doc.executeCommand(isSubStep ? SubProcessButtonChecked : ProcessButtonChecked, command.state, {},
                     step);
  doc.executeCommand(ProcessStepApproved, command.state, {}, step);

  const Workflow& workflow = doc.workflow();
  // Tested after ProcessStepApproved has stored the new state, so the export just approved counts.
  // With ExportX1 and ExportSurgicalPlan approved, Export follows once ExportSendMessage is no
  // longer open.
  if (isExport && (workflow.isApproved(ExportX1) || workflow.isApproved(ExportX2)) &&
      workflow.isApproved(ExportSurgicalPlan) &&
      workflow.getStepState(ExportSendMessage) != kStepOpen) {
    doc.executeCommand(ProcessButtonChecked, kStepApproved, {}, Export);
  }
  return false;
}

void addApprovals(CTarveluneDoc& doc) {
  const auto addForStep = [&doc](oxaGuiCommand id, auto action) {
    doc.commands().add({id, [action](Command& command) {
                          if (command.relatedCommand != NoGuiCommand) action(command);
                          return Ending::Finish;
                        }});
  };
  addForStep(ProcessButtonChecked, [&doc](const Command& command) {
    doc.stepBar().setTopToolbarStepState(command.relatedCommand, command.on);
  });
  addForStep(SubProcessButtonChecked, [&doc](const Command& command) {
    doc.stepBar().setSubmenuEntryState(command.relatedCommand, command.state != kStepOpen);
  });
  addForStep(ProcessStepApproved, [&doc](const Command& command) {
    // Compared before setStepState overwrites the old value: approving an approved step again does
    // not mark the case as modified, though it still clears the undo stack and runs the approval
    // hooks.
    const bool changes = doc.workflow().getStepState(command.relatedCommand) != command.state;
    if (doc.workflow().setStepState(command.relatedCommand, command.state) && changes) {
      doc.session().SetModifiedFlag(true);
    }
  });
  doc.commands().guard(ProcessButtonChecked,
                       [&doc](Command& command) { return recordApproval(doc, command); });
}

Ending runSegmentation(CTarveluneDoc& doc, const Command& step) {
  doc.help().hideHelpWindow();
  doc.ui().request(Refresh::ClearMiddleToolbars);
  doc.display().setShowImplicitPlanes(false);
  doc.display().setNerveShown(false, 0);
  doc.display().setNerveShown(false, 1);
  doc.stepBar().showSubmenuForCommand(Segmentation, step.on, true);
  if (step.on) doc.ui().request(Refresh::MiddleToolbars);
  return Ending::Stop;
}

Ending runUndoOrRedo(CTarveluneDoc& doc, const Command& command) {
  // Fetched at each call, as the current command decides which stack is used. Qt ignores undo or
  // redo on a stack with nothing left to do.
  QUndoStack& stack = doc.workflow().getUndoStack();
  command.id == Undo ? stack.undo() : stack.redo();
  doc.ui().request(Refresh::MiddleToolbars | Refresh::BottomToolbar | Refresh::TeethList |
                   Refresh::RenderAll);
  return Ending::Finish;
}

}  // namespace

// Called from the constructor of Workflow, so doc.workflow() may be used only inside the lambdas,
// which run later, and not while registering. They hold doc by reference and must not run after it
// is gone.
void addStepCommands(CTarveluneDoc& doc) {
  addProcessTypes(doc);
  addStepGuards(doc);
  addApprovals(doc);

  CommandRouter& commands = doc.commands();
  commands.guard(NerveDetection, [&doc](Command& step) { return guardNerveStep(doc, step); });
  for (const int side : {0, 1}) {
    commands.guard(kNerveSides[side],
                   [&doc, side](Command& step) { return guardNerveSide(doc, step, side); });
  }
  commands.add({Segmentation, [&doc](Command& step) { return runSegmentation(doc, step); }});
  for (const auto id : {Undo, Redo}) {
    commands.add({id, [&doc](Command& command) { return runUndoOrRedo(doc, command); }});
  }
}
