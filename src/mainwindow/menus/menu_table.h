#pragma once

#include <span>
#include <variant>

#include "support/commands/gui_command.h"

class CTarveluneDoc;
class MainWindow;
class QString;

/// The menus of the menu bar, left to right.
enum class MenuTitle { File, View, Edit, Projects, Stent, Beta, Study, Stg };

/// The title of a menu, with its mnemonic.
const char* menuTitleText(MenuTitle menu);

/// Carried out when the entry is chosen.
using MenuFunction = void (*)(MainWindow&);

/// One entry of a menu, or a separator when it has no text. An entry either runs a command, and is
/// shown only while the program can run it, or calls a function.
struct MenuRow {
  MenuTitle menu;
  /// Null for a separator.
  const char* text = nullptr;
  const char* statusTip = "";
  /// A key combination of Qt's, such as `Qt::CTRL | Qt::Key_S`; 0 for none.
  int shortcut = 0;
  /// Text and status tip pass through the translation of "MainWindow".
  bool translatedText = false;
  bool translatedTip = false;
  std::variant<std::monostate, oxaGuiCommand, MenuFunction> action = {};
  /// Asked when the menus are built; none for an entry that is always there.
  bool (*offered)() = nullptr;
  /// The entry changes the case or writes into its folder, so a case that may not be changed
  /// refuses it with its reason.
  bool changesCase = false;
};

/// The row of an entry that changes the case.
constexpr MenuRow changing(MenuRow row) {
  row.changesCase = true;
  return row;
}

/// Where the case may not be changed, tells the user why what `title` names is refused and answers
/// true: a damaged case, one open read-only or for viewing only, and a locked version unless
/// `inLockedVersion` is false.
bool refuseChangeOfCase(CTarveluneDoc& doc, const QString& title, bool inLockedVersion = true);

/// Every entry of every menu, menu after menu and in each menu's order. An entry whose feature the
/// program lacks has no row.
std::span<const MenuRow> menuRows();
