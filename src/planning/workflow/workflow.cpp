/*
 * Keeps the approval state of the stored steps, the command in progress and the undo stacks, one
 * for each command that has been current. Entering and leaving a step runs the rules and hooks
 * that its owner registered; leaving also drops undo history and asks for approval. The states
 * live in memory and are copied to and from the case settings by session hooks. The current
 * command selects the undo stack, so history has to be cleared before that command changes.
 */
#include "planning/workflow/workflow.h"

#include "kernel/base/log.h"
#include "planning/account_settings.h"
#include "planning/case/case_loading.h"
#include "planning/case/case_session.h"
#include "planning/commands/command_router.h"
#include "planning/refresh_queue.h"
#include "planning/remote_mirror.h"
#include "planning/tarvelune_doc.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/step_approval.h"
#include "planning/workflow/step_commands.h"
#include "storage/versions.h"

using enum oxaGuiCommand;

namespace {

// What is locked when a step that was left for another is approved.
const std::map<oxaGuiCommand, oxaGuiCommand> kLockCommands = {
    {Implants, ImplantLockAll},
    {Reference, ReferenceLockAll},
    {Check, PRTemplateLock},
    {StentDesign, StentLock},
    {PRWaxup, PRWaxupLock},
    {PRCommon, PRCommonLock},
    {PlusButton, UserdefinedSTLlockAll},
};

}  // namespace

Workflow::Workflow(CTarveluneDoc& doc) : m_doc(doc) {
  // An entry in this map is what makes a command a step: without one, setStepState returns false
  // and getStepState gives -1.
  for (const StoredStep& stored : storedSteps()) m_stepStates[stored.step] = kStepOpen;
  watch(m_defaultUndoStack);

  CaseSession& session = doc.session();
  session.beforeSettingsWrite.add([this] { storeStepStates(); });
  session.afterSettingsRead.add([this] { readStepStates(); });
  session.onRefreshTools.add([this] { refreshToolbarsForStepStates(); });
  // The entries point at objects of the case.
  session.beforeReset.add([this] { clearUndoStacks(); });
  addStepCommands(doc);

  // A plan counts as approved once this version holds the latest export of it.
  for (const auto& [plan, isLatest] :
       {std::pair{ExportX1, &isLatestX1Export}, {ExportSurgicalPlan, &isLatestSurgicalExport}}) {
    // This refresh can only approve a plan, not reopen it. It goes through setStepState, so it
    // also ends the command in progress.
    doc.commands().addRefresh(plan, [this, plan, isLatest] {
      if (!isLatest(m_doc.session().model(), 0)) return;
      setStepState(plan, kStepApproved);
      m_doc.stepBar().setSubmenuEntryState(plan, true);
    });
  }
}

Workflow::~Workflow() = default;

int Workflow::processType() const { return m_doc.session().options().m_nProcessType; }

void Workflow::setProcessType(int type, bool refresh) {
  if (isProcessType(type)) return;
  m_doc.session().setCaseIntAttribute(type, "CurrentProcessType");
  m_doc.session().options().m_nProcessType = type;
  if (!refresh) return;
  closeCurrentGuiCommand(NoGuiCommand);
  refreshToolbarsForStepStates();
  m_doc.ui().request(Refresh::RenderAll);
}

QString Workflow::getCurrentProcessTypeName() const {
  return getProcessTypeName(processType(), m_doc.account().edition);
}

bool Workflow::hasContent(oxaGuiCommand step) const {
  // Looked up with find, so asking adds no rules; a step without rules or without a hasContent
  // function counts as empty.
  const auto rules = m_rules.find(step);
  return rules != m_rules.end() && rules->second.hasContent && rules->second.hasContent();
}

int Workflow::getStepState(oxaGuiCommand step) const {
  const auto state = m_stepStates.find(step);
  return state == m_stepStates.end() ? -1 : state->second;
}

// The undo stack is cleared first, because getUndoStack goes by the current command, which
// setGuiCommand then resets. onApproved comes last, so its hooks see the new state, and it runs
// again even if the step was approved already.
bool Workflow::setStepState(oxaGuiCommand step, int state) {
  const bool isStep = m_stepStates.contains(step);
  if (isStep) {
    m_stepStates[step] = state;
    getUndoStack().clear();
  }
  setGuiCommand(NoGuiCommand);
  if (isStep && state == kStepApproved) rulesOf(step).onApproved();
  return isStep;
}

void Workflow::storeStepStates() {
  for (const auto& [step, key] : storedSteps()) {
    m_doc.session().setCaseIntAttribute(m_stepStates[step], key);
  }
}

// A key missing from the case reads as open, so no state of the previous case carries over.
// onApproved is not run for approvals read here.
void Workflow::readStepStates() {
  for (const auto& [step, key] : storedSteps()) {
    m_stepStates[step] = m_doc.session().caseInt(key).value_or(kStepOpen);
  }
}

void Workflow::refreshToolbarsForStepStates() {
  m_doc.window().updateGuiForState();

  IStepBar& bar = m_doc.stepBar();
  for (const auto step : {Reference, Occlusion, Segmentation, Implants, NerveDetection}) {
    bar.setTopToolbarStepState(step, isApproved(step));
  }
  for (const auto side : {NerveLeftDetection, NerveRightDetection}) {
    bar.setSubmenuEntryState(side, isApproved(side));
  }
  // The plans are marked by the dates of their export, which their own refresh looks up.
  for (const auto plan : {ExportX1, ExportSurgicalPlan}) {
    // Cleared first; the refresh registered in the constructor then sets the mark again if the
    // export is the latest. This has to come before the Export button below, which reads the
    // states that the refresh may change.
    bar.setSubmenuEntryState(plan, false);
    m_doc.commands().updateUiAfterCommand(plan, false);
  }
  bar.setTopToolbarStepState(Export, (isApproved(ExportX1) || isApproved(ExportX2)) &&
                                         isApproved(ExportSurgicalPlan) &&
                                         isApproved(ExportSendMessage));
  for (const auto step :
       {Check, StentDesign, VolumeEdit, PRWaxup, PRTemplate, PRCommon, PlusButton}) {
    // The scan of a template shares its button with the design, except in prosthodontics.
    if (step == PRTemplate && !isProcessType(kProsthodontics)) continue;
    bar.setTopToolbarStepState(step, isApproved(step));
  }
  m_doc.ui().request(Refresh::TopToolbar | Refresh::MiddleToolbars | Refresh::BottomToolbar |
                     Refresh::ViewButtons | Refresh::Menus);
}

void Workflow::openProcessStep(oxaGuiCommand step, bool on) {
  m_doc.help().hideHelpWindow();
  m_doc.ui().request(Refresh::ClearMiddleToolbars);
  m_doc.stepBar().showSubmenuForCommand(step, on, true);
  prepareProcessStep(step, on);
}

void Workflow::prepareProcessStep(oxaGuiCommand step, bool entering) {
  if (entering) beforeStepEntered(step);
  // The reference stays valid even if prepare adds rules for other steps, since std::map does not
  // move its entries. The current command is switched only after prepare and onPrepared have run.
  if (const auto& prepare = rulesOf(step).prepare) prepare(entering);
  rulesOf(step).onPrepared(entering);

  if (entering) {
    setGuiCommand(step);
  } else if (step != ImplantDentalNotation) {
    setGuiCommand(NoGuiCommand);
    afterStepLeft();
  } else {
    // Closing the tooth chart goes back to PRWaxup if that is the active command, and does not run
    // afterStepLeft.
    setGuiCommand(m_doc.stepBar().getActiveCommand() == PRWaxup ? PRWaxup : NoGuiCommand);
  }
}

bool Workflow::closeCurrentGuiCommand(oxaGuiCommand next) {
  const IStepBar& bar = m_doc.stepBar();
  if (bar.getCurrentProcessStep() == -1) return false;

  // Also what was pushed while no command was current: it belongs to the step that is left.
  getUndoStack().clear();
  setGuiCommand(NoGuiCommand);

  const oxaGuiCommand step = bar.getActiveCommand() == PlusButton
                                 ? PlusButton
                                 : bar.getStepCommand(bar.getCurrentProcessStep());
  if (step == NoGuiCommand) return false;
  // The open step is the one being called, so it is not taken down here and its own guard asks
  // about it.
  if (step == next) {
    m_doc.ui().request(Refresh::ClearMiddleToolbars);
    return false;
  }
  // guardNerveStep does the rest: it asks about the sides shown and settles the whole, so no
  // question or lock follows here.
  if (step == NerveDetection) {
    m_doc.runGuiCommand(NerveDetection, kCommandToggle);
    return false;
  }

  // executeCommand skips the step's guard, which would otherwise put the same question a second
  // time.
  m_doc.executeCommand(step, kCommandOff);
  // Going on to StentFinish, or leaving Implants with no implant, asks nothing and records the
  // step as open; a question marked Always comes up regardless.
  const bool ask = next != StentFinish && (step != Implants || hasContent(Implants));
  if (!askStepApproval(m_doc, step, ask)) return false;
  if (const auto lock = kLockCommands.find(step); lock != kLockCommands.end()) {
    m_doc.executeCommand(lock->second, kCommandOn);
  }
  return true;
}

void Workflow::setGuiCommand(oxaGuiCommand command) {
  if (command != m_nCurrentGuiCommand && logfile::isLogging()) {
    logfile::diagnostics() << "switching to guicommand=" << static_cast<int>(command) << " from "
                           << static_cast<int>(m_nCurrentGuiCommand) << '\n';
  }
  m_nCurrentGuiCommand = command;
  // A stack is connected once, when it is first made; a second connection would request each
  // refresh twice.
  if (const auto [stack, isNew] = m_undoStacks.try_emplace(command); isNew) watch(stack->second);
  m_doc.ui().request(Refresh::TopToolbar);
}

void Workflow::watch(QUndoStack& stack) {
  RefreshQueue& ui = m_doc.ui();
  const auto refresh = [&ui] { ui.request(Refresh::TopToolbar); };
  // With ui as the context object, Qt drops the connection when ui is destroyed, so the captured
  // reference is not used after that.
  QObject::connect(&stack, &QUndoStack::canUndoChanged, &ui, refresh);
  QObject::connect(&stack, &QUndoStack::canRedoChanged, &ui, refresh);
}

QUndoStack& Workflow::getUndoStack() {
  // The tooth chart and the insert tool share the history of the step that they serve.
  oxaGuiCommand key = m_nCurrentGuiCommand;
  if (key == ImplantDentalNotation && m_doc.stepBar().getActiveCommand() == PRWaxup) {
    key = PRWaxup;
  } else if (key == ImplantDentalNotation || key == ImplantInsert) {
    key = Implants;
  }
  // The default stack serves when the key has no stack yet, as before the first setGuiCommand.
  const auto stack = m_undoStacks.find(key);
  return stack == m_undoStacks.end() ? m_defaultUndoStack : stack->second;
}

void Workflow::pushUndoCommand(std::unique_ptr<QUndoCommand> command) {
  if (!command) return;
  const auto* change = dynamic_cast<const oxaUndoCommandBase*>(command.get());
  // Sent before the push, because QUndoStack::push may merge the command into the previous one and
  // delete it, which would leave change dangling.
  if (IRemoteMirror* partner = m_doc.remoteMirror(); partner && change && change->isMirrored()) {
    partner->sendRemoteAction(change->remoteText());
  }
  // The stack takes ownership and runs redo() at once.
  getUndoStack().push(command.release());
  m_doc.session().SetModifiedFlag(true);
  m_doc.ui().request(Refresh::MiddleToolbars);
}

// Empties the stacks but keeps the objects, so the connections made by watch remain.
void Workflow::clearUndoStacks() {
  m_defaultUndoStack.clear();
  for (auto& [command, stack] : m_undoStacks) stack.clear();
}
