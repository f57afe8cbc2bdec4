#pragma once

#include <QStringList>
#include <QUndoStack>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "planning/hooks.h"
#include "planning/undo/undo_command.h"
#include "planning/workflow/process_steps.h"

class CTarveluneDoc;

/// What the owner of a step tells the workflow about it. Every member may be missing.
struct StepRules {
  /// Sets the scene up for the step (true) or takes it down (false).
  std::function<void(bool entering)> prepare = {};
  /// Whether there is something to approve: an implant, a traced nerve, a virtual tooth.
  std::function<bool()> hasContent = {};
  /// An answer here takes the place of the usual question.
  std::function<std::optional<bool>()> askInstead = {};
  /// After `prepare`, for the widgets of the step and its active object.
  Hooks<bool> onPrepared = {};
  /// What stands against approving the step or printing the plan; each hook adds its texts.
  Hooks<QStringList&> warnings = {};
  /// Each time the step's state is set to approved, by the user or a partner.
  Hooks<> onApproved = {};
};

/// Where the case stands in its process: the type, the steps' approvals, the command in progress
/// and its undo stack. Leaving a step forgets what could be undone in it.
class Workflow {
 public:
  explicit Workflow(CTarveluneDoc& doc);
  ~Workflow();

  int processType() const;
  bool isProcessType(int type) const { return processType() == type; }
  void setProcessType(int type, bool refresh);
  QString getCurrentProcessTypeName() const;
  /// Before the process type becomes the one given.
  Hooks<int> beforeProcessTypeCommand;

  StepRules& rulesOf(oxaGuiCommand step) { return m_rules[step]; }
  bool hasContent(oxaGuiCommand step) const;
  /// -1 for a command that is no step.
  int getStepState(oxaGuiCommand step) const;
  bool isApproved(oxaGuiCommand step) const { return getStepState(step) == kStepApproved; }
  /// Ends the command in progress. False for a command that is no step.
  bool setStepState(oxaGuiCommand step, int state);
  /// Lays the window out anew and marks its steps as approved or not.
  void refreshToolbarsForStepStates();

  /// Hides the help, empties the object panel, opens or closes the sub-menu and prepares the step.
  void openProcessStep(oxaGuiCommand step, bool on);
  void prepareProcessStep(oxaGuiCommand step, bool entering);
  /// Before a step is set up on the way in.
  Hooks<oxaGuiCommand> beforeStepEntered;
  /// After a step other than the tooth chart was taken down.
  Hooks<> afterStepLeft;
  /// Leaves the open step on the way to `next`, asking for its approval; returns the answer.
  bool closeCurrentGuiCommand(oxaGuiCommand next);

  oxaGuiCommand getCurrentGuiCommand() const { return m_nCurrentGuiCommand; }
  void setGuiCommand(oxaGuiCommand command);
  QUndoStack& getUndoStack();
  /// Performs the command, makes it the next thing to undo and tells a remote partner. Ignores
  /// null.
  void pushUndoCommand(std::unique_ptr<QUndoCommand> command);
  void clearUndoStacks();
  UndoActionReaders& actionReaders() { return m_actionReaders; }

 private:
  void watch(QUndoStack& stack);
  void storeStepStates();
  void readStepStates();

  CTarveluneDoc& m_doc;
  std::map<oxaGuiCommand, int> m_stepStates;
  std::map<oxaGuiCommand, StepRules> m_rules;
  oxaGuiCommand m_nCurrentGuiCommand = oxaGuiCommand::NoGuiCommand;
  std::map<oxaGuiCommand, QUndoStack> m_undoStacks;
  QUndoStack m_defaultUndoStack;
  UndoActionReaders m_actionReaders;
};
