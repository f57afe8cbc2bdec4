/*
 * Builds the name table from the same list that declares the enum, so a command's value is its
 * index in the table.
 */
#include "support/commands/gui_command.h"

#include <algorithm>
#include <span>

namespace {

// The aliases close the table in the words of their declaration; no look-up finds them.
constexpr std::string_view guiCommandNames[] = {
#define GUI_COMMAND(id) #id,
#define GUI_COMMAND_NAMED(id, name) name,
#include "support/commands/gui_commands.inl"
#undef GUI_COMMAND
#undef GUI_COMMAND_NAMED
    "oxaGuiCommand_Max = NoGuiCommand",
    "oxaGuiCommand_Min = CreateCase",
};
constexpr auto kIdle = static_cast<size_t>(oxaGuiCommand::NoGuiCommand);
// Holds only if NoGuiCommand ends the list: entries 0 to kIdle, then the two aliases.
static_assert(std::size(guiCommandNames) == kIdle + 3);

}  // namespace

oxaGuiCommand guiCommandFromName(std::string_view name) {
  // The idle name is left out too, but not finding it gives the same result.
  const auto searched = std::span(guiCommandNames).first(kIdle);
  const auto found = std::ranges::find(searched, name);
  if (found == searched.end()) return oxaGuiCommand::NoGuiCommand;
  return static_cast<oxaGuiCommand>(found - searched.begin());
}

std::string guiCommandToStdString(oxaGuiCommand command) {
  const auto index = static_cast<size_t>(command);
  // A negative value becomes a huge index and so also yields the idle name.
  return std::string(guiCommandNames[index < std::size(guiCommandNames) ? index : kIdle]);
}

QString guiCommandToQString(oxaGuiCommand command) {
  return QString::fromStdString(guiCommandToStdString(command));
}
