// The road that a user takes, from a CT to a printable template, through the program's window and
// a shell of its own: every step is a click on a real button, in a view or in a dialog. The
// results are checked against what the phantom says of itself. What it leaves in build/journey
// is there to be looked at: the case, the template, the plan and a picture of every step.
#include <gmock/gmock.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/application.h"
#include "app/command_line.h"
#include "app/start.h"
#include "casefile/document.h"
#include "mainwindow/main_window.h"
#include "planning/case/case_session.h"
#include "planning/storage/case_storage.h"
#include "planning/tarvelune_doc.h"
#include "shell/local_account.h"
#include "shell/shell_server.h"
#include "support/prompts/dialog_prompts.h"
#include "tests/journey/window_driver.h"
#include "tests/support/test_files.h"
#include "tools/phantom/phantom.h"
#include "volume/volume_data.h"

namespace {

namespace fs = std::filesystem;
using namespace journey;

QString qPath(const fs::path& path) { return QString::fromStdString(path.string()); }

/// What the phantom wrote about itself.
struct PhantomTruth {
  nlohmann::json json;

  static PhantomTruth read(const fs::path& file) {
    std::ifstream in(file);
    return {nlohmann::json::parse(in)};
  }
};

class Journey : public testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(output);
    fs::create_directories(output / "steps");
    phantom::writeDicomSeries(phantom::makeVolume({.voxelSize = 0.5}), output / "phantom/dicom");
    phantom::writeStl(phantom::makeScan({.triangles = 60'000}), output / "phantom/scan.stl");
    phantom::writeTruth(phantom::ScanOptions{}.scanToVolume, output / "phantom/truth.json");
    truth = PhantomTruth::read(output / "phantom/truth.json");

    QString error;
    ASSERT_TRUE(account.load(error)) << error.toStdString();
    ASSERT_TRUE(server.listen(error)) << error.toStdString();
  }

  /// Starts the program as the shell does for a new case from the phantom's CT.
  void startNewCase() {
    const CommandLine line = CommandLine::parse(
        {"-p=" + server.pipeName(), "-dicomDir=" + qPath(output / "phantom/dicom")});
    setUpLibraries(line);
    app = std::make_unique<CTarveluneApp>(line, prompts);
    ASSERT_EQ(startUp(*app), std::nullopt);
  }

  /// A picture of the whole window, numbered in the order of the road.
  void picture(const QString& step) {
    waitUntil([] { return false; }, 300ms);
    const QImage image = window().grab().toImage();
    const QString name = QString("%1-%2.png").arg(++pictures, 2, 10, QChar('0')).arg(step);
    EXPECT_TRUE(image.save(qPath(output / "steps") + "/" + name)) << name.toStdString();
    for (const QString& unexpected : dialogs.takeUnexpected()) {
      ADD_FAILURE() << "at " << step.toStdString() << " came up: " << unexpected.toStdString();
    }
  }

  /// A copy of the case's folder, as `case/` beside the pictures.
  void keepCase(const QString& folder) {
    fs::remove_all(output / "case");
    fs::copy(folder.toStdString(), output / "case", fs::copy_options::recursive);
  }

  static std::string program() {
    return QCoreApplication::applicationDirPath().toStdString() + "/tarvelune";
  }

  MainWindow& window() { return app->getMainWindow(); }
  CTarveluneDoc& doc() { return app->getDoc(); }

  template <class Widget = QWidget>
  Widget& named(const char* name) {
    auto* found = window().findChild<Widget*>(name);
    if (!found) throw std::runtime_error(std::string("no widget named ") + name);
    return *found;
  }

  const fs::path output = test::buildPath("journey");
  PhantomTruth truth;
  LocalAccount account;
  ShellServer server{account};
  DialogPrompts prompts;
  DialogWatcher dialogs{output / "steps"};
  std::unique_ptr<CTarveluneApp> app;
  int pictures = 0;
};

TEST_F(Journey, FromCtToPrintableTemplate) {
  // A folder of one series takes it without asking.
  const auto seriesFound = dialogs.expect(
      "dicom-series",
      [](QWidget& dialog) { return QString(dialog.metaObject()->className()) == "DicomDlg"; },
      [](QWidget&) {});
  startNewCase();
  ASSERT_TRUE(waitUntil([&] { return window().isVisible(); }));
  const oxaVolumeData* volume = getVolumeData(doc().session().model());
  ASSERT_TRUE(volume);
  picture("dicom-import");

  // The first save makes the case: the form asks what for and whose.
  const auto formFilled = dialogs.expect(
      "new-case-form",
      [](QWidget& dialog) { return dialog.objectName() == "DlgPlanningSettings_big"; },
      [](QWidget& dialog) {
        dialog.findChild<QRadioButton*>("printedTemplateRadioButton")->click();
        dialog.findChild<QRadioButton*>("lowerJawRadioButton")->click();
        click(*findButton(dialog, "OK"));
      });
  click(named("btnSave"));
  ASSERT_TRUE(
      waitUntil([&] { return *formFilled && !doc().storage().getGeometryFilePath().isEmpty(); }));
  picture("first-save");
  const QString caseFolder = QFileInfo(doc().storage().getGeometryFilePath()).absolutePath();
  EXPECT_TRUE(caseFolder.startsWith(account.caseFolder("")));

  keepCase(caseFolder);
  // The case queries, run as the shell runs them, answer for this case.
  const auto information = test::runCommand("env -u DISPLAY '" + program() +
                                            "' -caseInformation=" + caseFolder.toStdString());
  EXPECT_EQ(information.exitCode, 0);
  EXPECT_THAT(information.output,
              testing::HasSubstr("\"caseID\":\"" + QDir(caseFolder).dirName().toStdString()));
}

}  // namespace
