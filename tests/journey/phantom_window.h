#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/application.h"
#include "mainwindow/main_window.h"
#include "shell/local_account.h"
#include "shell/shell_server.h"
#include "support/commands/gui_command.h"
#include "support/prompts/dialog_prompts.h"
#include "tests/journey/window_driver.h"

class CTarveluneDoc;
class ToolButton;

namespace journey {

/// The program's window on a new case from the phantom's CT, started as the shell starts it, with
/// a shell of its own. Its dialogs are real and answered by `dialogs`; what it leaves is in
/// `output`, a folder of the build named for the test.
class PhantomWindow : public testing::Test {
 protected:
  explicit PhantomWindow(const std::string& folder);

  static constexpr double kVoxel = 0.5;  ///< Of the phantom's CT, in millimetres.

  /// Writes the phantom's CT (into `output`/phantom/dicom) and opens the shell's end.
  void SetUp() override;

  /// Starts the program on the phantom's CT; its file choosers begin in `output`/phantom.
  void startNewCase();
  /// The first save, which makes the case: a printed template for the lower jaw. Returns the
  /// case's folder.
  QString saveNewCase();

  MainWindow& window() { return app->getMainWindow(); }
  CTarveluneDoc& doc() { return app->getDoc(); }

  template <class Widget = QWidget>
  Widget& named(const char* name) {
    auto* found = window().findChild<Widget*>(name ? QString(name) : QString());
    if (!found) throw std::runtime_error(std::string("no widget named ") + name);
    return *found;
  }

  /// The sub-menu's button that shows `command` now.
  ToolButton& entry(oxaGuiCommand command);

  const std::filesystem::path output;
  LocalAccount account;
  ShellServer server{account};
  DialogPrompts prompts;
  DialogWatcher dialogs{output / "steps"};
  std::unique_ptr<CTarveluneApp> app;
};

inline QString qPath(const std::filesystem::path& path) {
  return QString::fromStdString(path.string());
}

}  // namespace journey
