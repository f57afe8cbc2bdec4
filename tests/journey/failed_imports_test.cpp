// Scan files that cannot be read, or cannot be a jaw's, chosen through the program's own import
// dialog: each is refused with its reason, and the program and the case go on as they were.
#include <gmock/gmock.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/command_line.h"
#include "app/start.h"
#include "casefile/document/document.h"
#include "controls/tool_button.h"
#include "dialogs/registration/fit_control_dialog.h"
#include "planning/case/case_session.h"
#include "planning/objects/case_objects.h"
#include "planning/storage/case_storage.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "tests/journey/phantom_road.h"
#include "tests/journey/phantom_window.h"
#include "tests/support/covered_controls.h"
#include "tests/support/pop_ups.h"
#include "tests/support/test_files.h"
#include "tools/phantom/phantom.h"
#include "views/matching/mesh_view.h"
#include "views/view.h"

namespace {

namespace fs = std::filesystem;
using namespace journey;
using enum oxaGuiCommand;

class FailedImports : public PhantomWindow {
 protected:
  // A folder of each test's own: ctest runs them side by side.
  FailedImports()
      : PhantomWindow(std::string("failed-imports-") +
                      testing::UnitTest::GetInstance()->current_test_info()->name()) {}

  /// Imports `name` from the phantom's folder through the model step's entry, or `start` when
  /// given; returns the text of the message that came up, empty if none did.
  QString importAndRead(const QString& name, const std::function<void()>& start = {}) {
    const auto chosen = dialogs.expect(
        "chooser-" + name,
        [](QWidget& dialog) { return qobject_cast<QFileDialog*>(&dialog) != nullptr; },
        [name](QWidget& dialog) { chooseInFileDialog(static_cast<QFileDialog&>(dialog), name); });
    QString told;
    const auto answered = dialogs.expect(
        "message-" + name,
        [](QWidget& dialog) { return qobject_cast<QMessageBox*>(&dialog) != nullptr; },
        [&told](QWidget& dialog) {
          auto& box = static_cast<QMessageBox&>(dialog);
          told = box.text();
          click(*box.buttons().front());
        });
    if (start) {
      start();
    } else {
      click(entry(PRCommonImport));
    }
    EXPECT_TRUE(waitUntil([&] { return *chosen && *answered; })) << name.toStdString();
    // The message's own event loop has ended; the program must go on turning its own.
    settle();
    return told;
  }
};

void writeBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

TEST_F(FailedImports, EachUnreadableScanIsToldAndLeavesTheCaseAsItWasAndSaving) {
  const HangReporter hang(240s);
  expectTheSeries();
  const fs::path folder = output / "phantom";
  const phantom::Scan scan = phantom::makeScan({.triangles = 2'000});
  phantom::writeStl(scan, folder / "whole.stl");
  // One triangle across the jaw, from its leftmost to its rightmost point and its front.
  const auto extreme = [&](int axis, bool most) {
    const auto at = std::ranges::minmax_element(
        scan.vertices, {}, [axis](const std::array<float, 3>& v) { return v[axis]; });
    return static_cast<int>((most ? at.max : at.min) - scan.vertices.begin());
  };
  phantom::writeStl({scan.vertices, {{extreme(0, false), extreme(0, true), extreme(1, false)}}},
                    folder / "triangle.stl");
  const std::string whole = test::readBytes(folder / "whole.stl");
  writeBytes(folder / "cut.stl", whole.substr(0, whole.size() / 2 + 7));
  writeBytes(folder / "empty.stl", "");
  writeBytes(folder / "broken.ply",
             "ply\nformat ascii 1.0\nelement vertex three\nproperty float x\n0 0 0\n");
  writeBytes(folder / "notes.txt", "A scan of the lower jaw, taken on Monday.\n");

  startNewCase();
  const QString caseFolder = saveNewCase();
  const QString geometry = doc().storage().getGeometryFilePath();
  ASSERT_FALSE(geometry.isEmpty());
  click(named("step model (common)"));
  dialogs.takeUnexpected();

  const oxaDocument& model = doc().session().model();
  const std::size_t objects = model.m_object_table.size();
  const bool modified = doc().session().isModified();
  const struct {
    const char* file;
    const char* reason;
  } cases[] = {
      {"cut.stl", "cut.stl could not be imported"},
      {"empty.stl", "empty.stl could not be imported"},
      {"broken.ply", "broken.ply could not be imported"},
      {"notes.txt", "only STL, PLY and POL files hold meshes"},
      {"triangle.stl", "it holds only 1 triangle, and a scan of teeth or gums holds thousands"},
  };
  for (const auto& [file, reason] : cases) {
    SCOPED_TRACE(file);
    EXPECT_THAT(importAndRead(file).toStdString(), testing::HasSubstr(reason));
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(doc().objects().getModel(), nullptr);
    EXPECT_EQ(model.m_object_table.size(), objects);
    EXPECT_EQ(doc().session().isModified(), modified);
    for (const QString& unexpected : dialogs.takeUnexpected())
      ADD_FAILURE() << "came up: " << unexpected.toStdString();
  }

  // The case still saves, and what it saved opens as it was.
  // Set back an hour, the case's time stamp moves on with the save however coarse the file
  // system's clock is.
  fs::last_write_time(geometry.toStdString(),
                      fs::last_write_time(geometry.toStdString()) - std::chrono::hours(1));
  const QDateTime before = QFileInfo(geometry).lastModified();
  doc().session().SetModifiedFlag(true);
  ASSERT_TRUE(test::chooseInPopUp([&] { click(named("btnSave")); }, "Save"));
  ASSERT_TRUE(waitUntil([&] { return QFileInfo(geometry).lastModified() > before; }));
  EXPECT_FALSE(doc().session().isModified());
  for (const QString& unexpected : dialogs.takeUnexpected())
    ADD_FAILURE() << "came up: " << unexpected.toStdString();
  EXPECT_TRUE(QFileInfo(caseFolder).isDir());
}

// The same files, and a scan of the jaw, chosen as the template through the menu's import. The
// scan came in as the case's template without a word, and only its export said that it cannot
// be printed.
TEST_F(FailedImports, EachFileThatHoldsNoTemplateIsTold) {
  const HangReporter hang(240s);
  expectTheSeries();
  const fs::path folder = output / "phantom";
  phantom::writeStl(phantom::makeScan({.triangles = 2'000}), folder / "scan.stl");
  const std::string whole = test::readBytes(folder / "scan.stl");
  writeBytes(folder / "cut.stl", whole.substr(0, whole.size() / 2 + 7));
  writeBytes(folder / "empty.stl", "");
  writeBytes(folder / "notes.txt", "A scan of the lower jaw, taken on Monday.\n");
  startNewCase();
  saveNewCase();
  dialogs.takeUnexpected();
  const struct {
    const char* file;
    std::vector<std::string> told;
  } cases[] = {
      {"cut.stl", {"cut.stl could not be imported: the STL file is cut short"}},
      {"empty.stl", {"empty.stl could not be imported: the file holds no STL facets"}},
      {"notes.txt", {"notes.txt could not be imported: only STL, PLY and POL files hold meshes"}},
      {"scan.stl",
       {"The template was imported, but its export writes no file of it: The template is not one "
        "closed solid in the coordinates of the file: ",
        " open edge(s). The template was read from a file"}},
  };
  for (const auto& [file, parts] : cases) {
    SCOPED_TRACE(file);
    const auto chosen = dialogs.expect(
        QString("chooser-template-") + file,
        [](QWidget& dialog) { return qobject_cast<QFileDialog*>(&dialog) != nullptr; },
        [file](QWidget& dialog) { chooseInFileDialog(static_cast<QFileDialog&>(dialog), file); });
    QAction* import = menuEntry("&File", "&Import Template STL");
    ASSERT_TRUE(import);
    import->trigger();
    ASSERT_TRUE(waitUntil([&] { return *chosen; }));
    settle();
    const std::vector<QString> told = dialogs.takeUnexpected();
    ASSERT_EQ(told.size(), 1u) << "no word, or more than one";
    for (const std::string& part : parts)
      EXPECT_THAT(told.front().toStdString(), testing::HasSubstr(part));
    picture(QString("template-") + file);
  }
}

// A scan of the upper jaw, matched by its molars and front teeth to the lower ones of the CT as a
// user mistakes them: the fit's window tells no optimized position, but why it has none and what
// to do, whole and beside buttons that work.
TEST_F(FailedImports, AScanOfTheOtherJawIsToldNotToFitInTheFitsWindow) {
  const HangReporter hang(240s);
  expectTheSeries();
  const fs::path folder = output / "phantom";
  const phantom::ScanOptions other{.triangles = 30'000, .bite = true, .upper = true};
  phantom::writeStl(phantom::makeScan(other), folder / "other.stl");
  phantom::writeTruth(other.scanToVolume, folder / "other.json", false, true);
  phantom::writeTruth(phantom::ScanOptions{}.scanToVolume, folder / "truth.json");
  const PhantomTruth ct = PhantomTruth::read(folder / "truth.json");
  const PhantomTruth theirs = PhantomTruth::read(folder / "other.json");
  startNewCase();
  saveNewCase();
  click(named("step model (common)"));
  ASSERT_TRUE(importScan("other.stl"));
  TLVTKView* scanView = startMatching();
  ASSERT_TRUE(scanView);
  const Pose toScan = Pose::fromJson(theirs.json["scanToVolume"]).inverse();
  for (const int fdi : {17, 11, 27})
    clickAt(*scanView->renderer(), *scanView->renderWidget(), toScan.apply(theirs.cusp(fdi)));
  ASSERT_TRUE(awaitBoneSurface());
  CTarveluneView& volume = *doc().sliceViews().getVolumeView();
  for (const int fdi : {47, 41, 37}) clickAt(volume, ct.cusp(fdi));
  QString told;
  bool acceptable = false;
  const auto finished = dialogs.expect(
      "fine-fit", [](QWidget& dialog) { return qobject_cast<DlgFitControl*>(&dialog) != nullptr; },
      [&](QWidget& dialog) {
        auto& fit = static_cast<DlgFitControl&>(dialog);
        ASSERT_TRUE(waitUntil([&] { return fit.state() == DlgFitControl::State::Finished; }));
        told = fit.resultText();
        EXPECT_EQ(firstSqueezed(fit).toStdString(), "");
        for (const std::string& fault : test::coveredOrCutControls(fit)) ADD_FAILURE() << fault;
        fit.grab().save(qPath(output / "steps") + "/misfit.png");
        auto* accept = fit.findChild<QPushButton*>("acceptButton");
        acceptable = accept && accept->isVisible() && accept->isEnabled();
        click(*fit.findChild<QPushButton*>("cancelButton"));
      });
  click(*scanView->matchButton());
  ASSERT_TRUE(waitUntil([&] { return *finished && !window().findChild<DlgFitControl*>(); }));
  // Whether or not it came to rest about the picks, it does not fit the CT there, which no other
  // level mends.
  EXPECT_THAT(told.toStdString(),
              testing::AllOf(testing::Not(testing::HasSubstr("optimized the position")),
                             testing::AnyOf(testing::HasSubstr("it does not fit the CT here"),
                                            testing::HasSubstr("the scan does not fit the CT")),
                             testing::HasSubstr("of the other jaw"),
                             testing::Not(testing::HasSubstr("change the level")),
                             testing::HasSubstr("Please")));
  EXPECT_TRUE(acceptable);
  picture("misfit-cancelled");
}

// The program started on a folder that holds no CT: two slices of the series, or a note. It says
// why it cannot take it and ends its start.
TEST_F(FailedImports, AFolderOfNoCtIsToldAndEndsTheStart) {
  const HangReporter hang(240s);
  const fs::path dicom = output / "phantom/dicom";
  const struct {
    const char* name;
    std::function<void()> make;
    const char* told;
  } cases[] = {
      {"two slices",
       [&] {
         for (const auto& file : fs::directory_iterator(dicom)) {
           const std::string name = file.path().filename().string();
           if (name != "slice0001.dcm" && name != "slice0002.dcm") fs::remove(file.path());
         }
       },
       "There are not enough slices to constitute a volume. Reading aborted."},
      {"note",
       [&] {
         fs::remove_all(dicom);
         fs::create_directories(dicom);
         writeBytes(dicom / "notes.txt", "The CT follows on Monday.\n");
       },
       "No DICOM files found in the directory. If DICOM data is not available, please ask your "
       "radiologist to export the CT/CBCT data in DICOM format."},
  };
  for (const auto& [name, make, part] : cases) {
    SCOPED_TRACE(name);
    make();
    QString told;
    const auto answered = dialogs.expect(
        QString("no-ct-") + name,
        [](QWidget& dialog) { return qobject_cast<QMessageBox*>(&dialog) != nullptr; },
        [&told](QWidget& dialog) {
          auto& box = static_cast<QMessageBox&>(dialog);
          told = box.text();
          click(*box.buttons().front());
        });
    // The series' list offers what the folder holds, and its Load Data tries it.
    dialogs.expect(
        QString("series-") + name,
        [](QWidget& dialog) { return QString(dialog.metaObject()->className()) == "DicomDlg"; },
        [](QWidget& dialog) {
          const QPointer<QAbstractButton> load = findButton(dialog, " Load Data ");
          if (!load) return;
          ASSERT_TRUE(waitUntil([&] { return !load || !load->isVisible() || load->isEnabled(); }));
          if (load && load->isVisible()) click(*load);
        });
    QDir::setCurrent(qPath(output / "phantom"));
    const CommandLine line =
        CommandLine::parse({"-p=" + server.pipeName(), "-dicomDir=" + qPath(dicom)});
    setUpLibraries(line);
    app = std::make_unique<CTarveluneApp>(line, prompts);
    const std::optional<ExitCode> ended = startUp(*app);
    settle();
    EXPECT_EQ(ended, kExitFailure) << "the start went on, or passed for one the user cancelled";
    EXPECT_THAT(told.toStdString(), testing::HasSubstr(part));
    for (const QString& unexpected : dialogs.takeUnexpected())
      ADD_FAILURE() << "came up: " << unexpected.toStdString();
    app.reset();
  }
}

}  // namespace
