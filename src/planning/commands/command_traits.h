#pragma once

#include "planning/refresh_queue.h"
#include "support/commands/gui_command.h"

/// What follows a command that finishes.
struct CommandTraits {
  bool mirrored = true;
  bool modifiesCase = true;
  Refreshes refreshes;

  /// How a command ends that has no handler.
  enum class Bare { Unknown, Finishes, Stops } bare = Bare::Unknown;
};

/// `command` must lie below `NoGuiCommand`.
const CommandTraits& traitsOf(oxaGuiCommand command);
