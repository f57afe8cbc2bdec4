/*
 * Keeps the state of a step bar in plain members, so that planning code can switch steps and a
 * test can look at the result. Opening a submenu goes through setStepCommand, so it moves the
 * active, last and open commands together; setStepCommand alone leaves the open one as it was.
 */
#pragma once

#include <map>

#include "planning/window_interfaces.h"

/// A step bar without a window. A step's number is its command's id.
class FakeStepBar final : public IStepBar {
 public:
  oxaGuiCommand open = oxaGuiCommand::NoGuiCommand;
  oxaGuiCommand active = oxaGuiCommand::NoGuiCommand;
  /// Stays when the step is closed.
  oxaGuiCommand last = oxaGuiCommand::NoGuiCommand;
  // Written by both the submenu entries and the top toolbar, so the later call wins; a command
  // that neither has set has no entry.
  std::map<oxaGuiCommand, bool> approved;
  std::map<oxaGuiCommand, bool> highlighted;

  oxaGuiCommand getActiveCommand() const override { return active; }
  oxaGuiCommand getLastStepCommand() const override { return last; }
  int getCurrentProcessStep() const override {
    return open == oxaGuiCommand::NoGuiCommand ? -1 : static_cast<int>(open);
  }
  oxaGuiCommand getStepCommand(int step) const override { return static_cast<oxaGuiCommand>(step); }
  void setStepCommand(oxaGuiCommand command) override {
    active = command;
    if (command != oxaGuiCommand::NoGuiCommand) last = command;
  }
  void showSubmenuForCommand(oxaGuiCommand command, bool on, bool) override {
    // Closing passes NoGuiCommand whichever command is named, so the active and open ones are
    // cleared while the last one stays.
    setStepCommand(on ? command : oxaGuiCommand::NoGuiCommand);
    open = active;
  }
  void setSubmenuButtonState(oxaGuiCommand command, bool on, bool) override {
    highlighted[command] = on;
  }
  void setSubmenuEntryState(oxaGuiCommand command, bool on) override { approved[command] = on; }
  void setTopToolbarStepState(oxaGuiCommand command, bool on) override { approved[command] = on; }
};
