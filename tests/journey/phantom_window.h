#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <source_location>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/application.h"
#include "mainwindow/main_window.h"
#include "shell/local_account.h"
#include "shell/shell_server.h"
#include "support/commands/gui_command.h"
#include "support/prompts/dialog_prompts.h"
#include "tests/journey/window_driver.h"
#include "tools/phantom/phantom.h"

class CTarveluneDoc;
class QAction;
class TLVTKView;
class ToolButton;
class oxaPolyData;
class oxaDentalNotationWidget;

namespace journey {

/// The program's window on a new case from the phantom's CT, started as the shell starts it, with
/// a shell of its own. Its dialogs are real and answered by `dialogs`; what it leaves is in
/// `output`, a folder of the build named for the test.
class PhantomWindow : public testing::Test {
 protected:
  /// With `brick`, the phantom's CT holds the sample reference brick at its recorded place; along
  /// `canalStretches` its canals have no lining; with `bite`, it is the CT of the patient who
  /// bites, with its own stretches, its rows meeting as `rows` says.
  explicit PhantomWindow(const std::string& folder, bool brick = false,
                         std::vector<phantom::CanalStretch> canalStretches = {}, bool bite = false,
                         const phantom::Bite& rows = {});
  /// On the CT that these options make.
  PhantomWindow(const std::string& folder, const phantom::VolumeOptions& volume);

  static constexpr double kVoxel = 0.5;  ///< Of the phantom's CT, in millimetres.

  /// Writes the phantom's CT (into `output`/phantom/dicom) and opens the shell's end.
  void SetUp() override;

  /// Sets a member of the account's settings, which the shell hands the program at its start:
  /// `path` leads from "app_settings" to it, as {"features", "cf_665"}.
  void setAccountSetting(std::initializer_list<const char*> path, const std::string& value);

  /// Starts the program on the phantom's CT; its file choosers begin in `output`/phantom.
  void startNewCase();
  /// The series dialog of the start: a folder of one series takes it without asking.
  std::shared_ptr<bool> expectTheSeries();
  /// The first save, which makes the case for the lower jaw, or with `upperJaw` the upper one: by
  /// default a printed template, else the process of the form's radio button `process`. Returns
  /// the case's folder.
  QString saveNewCase(const QString& process = "printedTemplateRadioButton", bool upperJaw = false);

  /// The model step's import entry, whose chooser opens in `output`/phantom, there `file`: the
  /// case's model scan, or null.
  oxaPolyData* importScan(const std::string& file);
  /// The matching's entry: its scan view, in the mode that picks points, or null.
  TLVTKView* startMatching();
  /// Until the CT's bone surface shows in the 3-D view, as a user waits to pick on it.
  bool awaitBoneSurface();
  /// The scan view's match, then the fine fit's window accepted once it has finished; with
  /// `pictureFit` a picture of it first. True once the window is gone.
  bool matchAndAcceptTheFit(TLVTKView& scanView, bool pictureFit = false);

  /// The message that the template's calculation ends with: it must leave nothing out of the
  /// template, nor leave it open. True once it has come and been closed.
  std::shared_ptr<bool> expectTemplateCalculated();

  /// Turns the event loop until what the last step asked for is done: its views drawn, and any
  /// dialog it brought up met by `dialogs`; fails the test, saying where, if that does not come
  /// within the time left to wait.
  void settle(std::source_location where = std::source_location::current());

  /// A picture of the whole window, numbered in the order of the road; it fails the test if a
  /// label stays squeezed, a control is covered or cut, or a box came up that nobody expected.
  void picture(const QString& step);

  MainWindow& window() { return app->getMainWindow(); }
  CTarveluneDoc& doc() { return app->getDoc(); }

  template <class Widget = QWidget>
  Widget& named(const char* name) {
    auto* found = window().findChild<Widget*>(name ? QString(name) : QString());
    if (!found) throw std::runtime_error(std::string("no widget named ") + name);
    return *found;
  }

  /// The menu bar's entry, looked up anew each time: an entry's command may build the menus anew.
  /// Null if there is none.
  QAction* menuEntry(const QString& menuTitle, const QString& text);

  /// The text of the help window, empty while it is hidden.
  QString shownHelp();

  /// The sub-menu's button that shows `command` now.
  ToolButton& entry(oxaGuiCommand command);

  /// In the implants step: the insert entry's tooth chart along the arch, with the rings of these
  /// teeth clicked in the axial view. Null when the entry brought no chart. `chartsHelp` takes the
  /// help that the chart came with, before a ring was clicked.
  oxaDentalNotationWidget* markImplantTeeth(std::initializer_list<int> teeth,
                                            QString* chartsHelp = nullptr);
  /// The insert entry once more, on the marked teeth: the catalogue's dialog offers an implant,
  /// which is kept for all of them. True once the case holds `count` implants.
  bool insertImplantsOnMarkedTeeth(std::size_t count);

  const std::filesystem::path output;
  const bool withBrick;
  const std::vector<phantom::CanalStretch> canalStretches;
  const bool ofABite;
  const phantom::Bite rows;
  /// Of the phantom's CT.
  const phantom::VolumeOptions volumeOptions;
  int pictures = 0;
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
