#pragma once

#include <QString>

#include "kernel/archive/uuid.h"
#include "support/commands/gui_command.h"

/// Where buttons, menus, dialogs and widgets send the user's commands. A command may open dialogs
/// and may destroy the widget that sent it. Neither result says whether the command succeeded.
class ICommandSink {
 public:
  /// Asks the command's confirmations and checks its preconditions, then executes it. False when
  /// it was refused, cancelled or dealt with before the executor.
  virtual bool runGuiCommand(oxaGuiCommand command, int state = kCommandToggle,
                             const ON_UUID& objectId = {},
                             oxaGuiCommand relatedCommand = oxaGuiCommand::NoGuiCommand) = 0;
  /// Carries the command out without those questions.
  virtual bool executeCommand(oxaGuiCommand command, int state = kCommandToggle,
                              const ON_UUID& objectId = {},
                              oxaGuiCommand relatedCommand = oxaGuiCommand::NoGuiCommand,
                              bool mirrorToPartner = true, const QString& text = {}) = 0;

 protected:
  ~ICommandSink() = default;
};
