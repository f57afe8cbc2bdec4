#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

/// Every action of the user that changes the planning or the views. `NoGuiCommand` is the idle
/// state.
enum class oxaGuiCommand : std::int32_t {
#define GUI_COMMAND(id) id,
#define GUI_COMMAND_NAMED(id, name) id,
#include "support/commands/gui_commands.inl"
#undef GUI_COMMAND
#undef GUI_COMMAND_NAMED
  oxaGuiCommand_Max = NoGuiCommand,
  oxaGuiCommand_Min = CreateCase,
};

/// The state that travels with a command. A few commands carry a value there instead.
inline constexpr int kCommandToggle = -1;
inline constexpr int kCommandOff = 0;
inline constexpr int kCommandOn = 2;

/// The command with exactly this name, or `NoGuiCommand`.
oxaGuiCommand guiCommandFromName(std::string_view name);

/// The name under which a command is stored and sent; never translated. The two values past
/// `NoGuiCommand` name the aliases.
std::string guiCommandToStdString(oxaGuiCommand command);
QString guiCommandToQString(oxaGuiCommand command);
