#pragma once

#include <QString>
#include <functional>
#include <map>

#include "kernel/archive/uuid.h"
#include "planning/hooks.h"
#include "support/commands/gui_command.h"

class CTarveluneDoc;

/// One call of a command.
struct Command {
  oxaGuiCommand id = oxaGuiCommand::NoGuiCommand;
  /// As given: a toggle, off, on, or a value of the command's own.
  int state = kCommandToggle;
  ON_UUID objectId = {};
  oxaGuiCommand relatedCommand = oxaGuiCommand::NoGuiCommand;
  bool mirrorToPartner = true;
  QString text = {};

  /// The state as a switch, with a toggle resolved by the row's `isOn`. Only 2 is on; 1 is off.
  bool on = false;
  /// A handler sets it where the partner must learn which object was worked on.
  ON_UUID reportedObjectId = {};
};

enum class Ending {
  /// Mirror the command, mark the case modified and refresh, as far as its `CommandTraits` say.
  Finish,
  Stop,
  /// Like `Stop`, but the executor answers true.
  StopWithTrue,
};

struct CommandRow {
  oxaGuiCommand id;
  std::function<Ending(Command&)> handler;
  /// The switch that a toggle inverts.
  std::function<bool()> isOn = {};
  /// What the command's traits cannot express, because it depends on the state.
  std::function<void()> refresh = {};
};

/// The table of commands. Collaborators enter the rows that they own when they are constructed.
class CommandRouter {
 public:
  /// Runs ahead of the executor when the user gives the command: it may ask, refuse, change the
  /// state or run other commands. Returns whether the command goes on to the executor.
  using Guard = std::function<bool(Command&)>;

  explicit CommandRouter(CTarveluneDoc& doc) : m_doc(doc) {}

  /// A second row or guard for one id throws `std::logic_error`.
  void add(CommandRow row);
  void guard(oxaGuiCommand id, Guard guard);
  /// Runs after the refresh of the command, also of one whose row another collaborator owns.
  void addRefresh(oxaGuiCommand id, std::function<void()> refresh);
  /// A row that sets a switch and finishes.
  void addSwitch(oxaGuiCommand id, std::function<bool()> isOn, std::function<void(bool)> set);

  /// Whether the program has this command. A control for one that it lacks is not shown.
  bool has(oxaGuiCommand id) const { return m_rows.contains(id); }
  /// Whether the user can give the command: it has a row, or a guard that answers it itself.
  bool canRun(oxaGuiCommand id) const { return has(id) || m_guards.contains(id); }
  /// The position of the command's switch; false if it has none.
  bool isOn(oxaGuiCommand id) const;

  bool run(Command command);
  bool execute(Command command);
  void updateUiAfterCommand(oxaGuiCommand id, bool renderNow = true);

  /// After a command that changes the case has finished, before the refresh of the window. Only
  /// those of the document's own table count: every table of the document runs them.
  Hooks<> afterModifyingCommand;

 private:
  void resolveSwitch(Command& command) const;
  Ending perform(Command& command) const;
  void mirror(const Command& command) const;

  CTarveluneDoc& m_doc;
  std::map<oxaGuiCommand, CommandRow> m_rows;
  std::map<oxaGuiCommand, Guard> m_guards;
  std::map<oxaGuiCommand, std::function<void()>> m_refreshes;
  int m_depth = 0;
};
