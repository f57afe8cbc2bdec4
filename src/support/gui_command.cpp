/*
 * Converts GUI commands to names and back through one table built from the command list. A name's
 * position in the table is taken as the command's value, so both must keep the same order.
 */
#include "support/gui_command.h"

#include <algorithm>

namespace {

constexpr std::string_view guiCommandNames[] = {
#define GUI_COMMAND(id) #id,
#define GUI_COMMAND_NAMED(id, name) name,
#include "support/gui_commands.inl"
#undef GUI_COMMAND
#undef GUI_COMMAND_NAMED
};

}  // namespace

oxaGuiCommand guiCommandFromName(std::string_view name) {
  const auto found = std::ranges::find(guiCommandNames, name);
  if (found == std::end(guiCommandNames)) return oxaGuiCommand::NoGuiCommand;
  return static_cast<oxaGuiCommand>(found - std::begin(guiCommandNames));
}

std::string guiCommandToStdString(oxaGuiCommand command) {
  // A value beyond the table gets the last entry's name instead of reading past the end.
  const auto index = std::min(static_cast<size_t>(command), std::size(guiCommandNames) - 1);
  return std::string(guiCommandNames[index]);
}

QString guiCommandToQString(oxaGuiCommand command) {
  return QString::fromStdString(guiCommandToStdString(command));
}
