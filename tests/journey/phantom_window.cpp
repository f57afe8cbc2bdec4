/*
 * Plays a user's road through the real program window on a synthetic CT: the CT is written to
 * disk, the shell's end listens, and the application runs in the test's own process. A step with a
 * dialog follows one pattern: its answer is armed with dialogs.expect before the click that brings
 * it up, and the shared flag is then polled in waitUntil, mostly with the state the step should
 * reach in the document. SetUp comes first, then changes of account settings, then startNewCase,
 * because window() and doc() go through app, which is null until then. Between steps, picture
 * settles the event loop, inspects the layout and saves a numbered image.
 */
#include "tests/journey/phantom_window.h"

#include <gmock/gmock.h>

#include <vtkActor.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <iostream>

#include <nlohmann/json.hpp>

#include "app/command_line.h"
#include "app/start.h"
#include "controls/help_window.h"
#include "controls/tool_button.h"
#include "dialogs/registration/fit_control_dialog.h"
#include "mainwindow/anchored_help_window.h"
#include "mainwindow/point_matching.h"
#include "mainwindow/steps/process_submenu.h"
#include "mainwindow/steps/submenu_entries.h"
#include "mainwindow/view_grid.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/implants/implant_planner.h"
#include "planning/objects/case_objects.h"
#include "planning/storage/case_storage.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/volume_view/bone_surface.h"
#include "planning/volume_view/volume_rendering.h"
#include "planning/workflow/workflow.h"
#include "support/files/platform.h"
#include "tests/journey/phantom_road.h"
#include "tests/support/covered_controls.h"
#include "tests/support/render_requests.h"
#include "tests/support/test_files.h"
#include "tools/phantom/phantom.h"
#include "views/frames/slice_frames.h"
#include "views/matching/mesh_view.h"

namespace journey {

namespace fs = std::filesystem;

namespace {

// Starts from the phantom's preset for a bite and overrides just the three values that a Bite
// carries, so whatever else the preset sets stays in force.
phantom::VolumeOptions biteOptions(double voxelSize, const phantom::Bite& rows) {
  phantom::VolumeOptions options = phantom::biteVolumeOptions(voxelSize);
  options.overbite = rows.overbite;
  options.curve = rows.curve;
  options.upperGap = rows.upperGap;
  return options;
}

}  // namespace

// The parameter canalStretches is moved from before volumeOptions is built, which is why the
// options read this->canalStretches. That relies on the member being declared before
// volumeOptions, as members are initialised in order of declaration. With bite, the volume comes
// from the preset and rows alone; brick and canalStretches are then kept in their members but do
// not shape it.
PhantomWindow::PhantomWindow(const std::string& folder, bool brick,
                             std::vector<phantom::CanalStretch> canalStretches, bool bite,
                             const phantom::Bite& rows)
    : output(test::buildPath(folder)),
      withBrick(brick),
      canalStretches(std::move(canalStretches)),
      ofABite(bite),
      rows(rows),
      volumeOptions(bite ? biteOptions(kVoxel, rows)
                         : phantom::VolumeOptions{.voxelSize = kVoxel,
                                                  .brick = brick,
                                                  .canalStretches = this->canalStretches}) {}

// The options are the single source here: the other members are read out of them, so they agree
// with the volume that SetUp writes.
PhantomWindow::PhantomWindow(const std::string& folder, const phantom::VolumeOptions& volume)
    : output(test::buildPath(folder)),
      withBrick(volume.brick),
      canalStretches(volume.canalStretches),
      ofABite(volume.bite),
      rows(volume.rows()),
      volumeOptions(volume) {}

// The asserts are fatal, so if the account does not load or the server does not listen, the test's
// body is not run.
void PhantomWindow::SetUp() {
  // Clears what an earlier run left, so that an old picture or case file cannot pass for a new
  // one. The steps folder has to exist before the first picture, as QImage::save creates no
  // folders.
  fs::remove_all(output);
  fs::create_directories(output / "steps");
  phantom::writeDicomSeries(phantom::makeVolume(volumeOptions), output / "phantom/dicom");
  // A new account, as in a process of its own: a road that changed its settings, such as the
  // menus it offers, would otherwise lay out the window of the next one differently.
  QDir(getDataRoot()).removeRecursively();
  QString error;
  ASSERT_TRUE(account.load(error)) << error.toStdString();
  ASSERT_TRUE(server.listen(error)) << error.toStdString();
}

// Edits the settings file on disk and then loads the account again, so that the account in memory
// agrees with it. The file must already exist, which is why this is called after SetUp. The value
// is stored as a JSON string even if it looks like a number: "1024" stays text.
void PhantomWindow::setAccountSetting(std::initializer_list<const char*> path,
                                      const std::string& value) {
  QFile file(LocalAccount::settingsPath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  nlohmann::json settings = nlohmann::json::parse(file.readAll().toStdString());
  file.close();
  // Each key goes one level deeper, and operator[] adds a member that is absent: {"features",
  // "cf_665"} ends at app_settings.features.cf_665, with features created if need be. A level that
  // holds plain text or a number instead of an object makes it throw.
  nlohmann::json* member = &settings["app_settings"];
  for (const char* key : path) member = &(*member)[key];
  *member = value;
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(QByteArray::fromStdString(settings.dump(2)));
  file.close();
  QString error;
  ASSERT_TRUE(account.load(error)) << error.toStdString();
}

void PhantomWindow::startNewCase() {
  // Where the shell was started from, and so where the program's file choosers begin. Qt keeps
  // the folder last chosen for the rest of the process: a program started after another in this
  // process begins there, as one in a process of its own does.
  QDir::setCurrent(qPath(output / "phantom"));
  QFileDialog().setDirectory(QDir::currentPath());
  // The pipe's name comes from the server that SetUp opened, and the DICOM folder is the one it
  // filled, so neither is ready earlier.
  const CommandLine line = CommandLine::parse(
      {"-p=" + server.pipeName(), "-dicomDir=" + qPath(output / "phantom/dicom")});
  setUpLibraries(line);
  app = std::make_unique<CTarveluneApp>(line, prompts);
  ASSERT_EQ(startUp(*app), std::nullopt);
  ASSERT_TRUE(waitUntil([&] { return window().isVisible(); }));
}

// Compares the class by its run-time name, which must match exactly. The answer does nothing to
// the dialog; the flag just tells that it came up, and a caller may ignore it.
std::shared_ptr<bool> PhantomWindow::expectTheSeries() {
  return dialogs.expect(
      "dicom-series",
      [](QWidget& dialog) { return QString(dialog.metaObject()->className()) == "DicomDlg"; },
      [](QWidget&) {});
}

// The non-fatal EXPECT is used because a fatal ASSERT needs a function that returns void. After a
// timeout the test is marked as failed, but the function still goes on to return a path.
QString PhantomWindow::saveNewCase(const QString& process, bool upperJaw) {
  const auto formFilled = dialogs.expect(
      "new-case-form",
      [](QWidget& dialog) { return dialog.objectName() == "DlgPlanningSettings_big"; },
      [process, upperJaw](QWidget& dialog) {
        // The series' patient ID is offered as the case's.
        EXPECT_EQ(dialog.findChild<QLineEdit*>("patientIDLineEdit")->text(), "PHANTOM-1");
        dialog.findChild<QRadioButton*>(process)->click();
        dialog.findChild<QRadioButton*>(upperJaw ? "upperJawRadioButton" : "lowerJawRadioButton")
            ->click();
        click(*findButton(dialog, "OK"));
      });
  click(named("btnSave"));
  // The form being answered is not enough: the case's folder is derived from the geometry file's
  // path, which is empty until the save has set it.
  EXPECT_TRUE(
      waitUntil([&] { return *formFilled && !doc().storage().getGeometryFilePath().isEmpty(); }));
  return QFileInfo(doc().storage().getGeometryFilePath()).absolutePath();
}

// Meant for a case without a model scan: the wait sees just whether there is a model, so one
// imported before would satisfy it at once and be returned if the new import brought none.
oxaPolyData* PhantomWindow::importScan(const std::string& file) {
  const auto scanChosen = dialogs.expect(
      "scan-import", [](QWidget& dialog) { return qobject_cast<QFileDialog*>(&dialog) != nullptr; },
      [this, file](QWidget& dialog) {
        auto& chooser = static_cast<QFileDialog&>(dialog);
        // The file is given relative to the folder where the chooser opens, so that folder is
        // checked before the name is entered. It is the one startNewCase set.
        EXPECT_EQ(fs::path(chooser.directory().absolutePath().toStdString()), output / "phantom");
        chooseInFileDialog(chooser, QString::fromStdString(file));
      });
  click(entry(oxaGuiCommand::PRCommonImport));
  if (!waitUntil([&] { return *scanChosen && doc().objects().getModel(); })) return nullptr;
  picture("scan-imported");
  return doc().objects().getModel();
}

// The scan view is looked up once, right after the click, so it must exist by then; its becoming
// visible may take longer and is waited for. Picking is switched on last, when the views have
// stopped turning.
TLVTKView* PhantomWindow::startMatching() {
  click(entry(oxaGuiCommand::PRCommonAlign));
  auto* scanView = window().findChild<TLVTKView*>();
  if (!scanView || !waitUntil([&] { return scanView->isVisible(); })) return nullptr;
  // As a user looks before the first click: in a CT of both jaws the views turn to the case's
  // teeth once the split is found.
  if (!waitUntil([&] { return !window().pointMatching().isLookingForTheOtherJaw(); }))
    return nullptr;
  click(*findButton(*scanView, "Pick point"));
  return scanView;
}

bool PhantomWindow::awaitBoneSurface() {
  const BoneSurface& bone = doc().volumeRendering().surface();
  // In a CT of both jaws the other jaw is cut away from it after.
  return waitUntil([&] {
    return !bone.isCalculating() && bone.getSurfaceActor() &&
           bone.getSurfaceActor()->GetVisibility() &&
           !window().pointMatching().isCuttingTheOtherJaw();
  });
}

// Returns false if the window does not go in time, leaving the caller to fail the test.
bool PhantomWindow::matchAndAcceptTheFit(TLVTKView& scanView, bool pictureFit) {
  const auto fitAccepted = dialogs.expect(
      "fine-fit", [](QWidget& dialog) { return qobject_cast<DlgFitControl*>(&dialog) != nullptr; },
      [this, pictureFit](QWidget& dialog) {
        auto& fit = static_cast<DlgFitControl&>(dialog);
        // The box stands clear of the window's controls, as it runs and once it has ended.
        EXPECT_THAT(test::controlsUnder(fit, window()), testing::IsEmpty());
        // This wait runs inside the dialog's answer. If it times out, the assert leaves just this
        // lambda, the fit is not accepted, and the outer wait below then fails as well.
        ASSERT_TRUE(waitUntil([&] { return fit.state() == DlgFitControl::State::Finished; }));
        EXPECT_THAT(test::controlsUnder(fit, window()), testing::IsEmpty());
        if (pictureFit) picture("fine-fit");
        click(*fit.findChild<QPushButton*>("acceptButton"));
      });
  click(*scanView.matchButton());
  // findChild also finds hidden children, so this waits until the fit's window is destroyed or
  // detached, not merely closed.
  if (!waitUntil([&] { return *fitAccepted && !window().findChild<DlgFitControl*>(); }))
    return false;
  picture("scan-registered");
  return true;
}

// The default argument is evaluated at the call, so a failure is reported at the caller's line. A
// first wait that fails does not end the function: the dialogs are still settled and the refreshes
// waited for again.
void PhantomWindow::settle(std::source_location where) {
  // Queued events are delivered before the question is asked, since one of them may itself request
  // a refresh.
  const auto delivered = [&] {
    QCoreApplication::sendPostedEvents();
    return !doc().ui().isPending();
  };
  if (!waitUntil(delivered, test::kHung, where))
    ADD_FAILURE_AT(where.file_name(), where.line()) << "the window's refreshes never ended";
  dialogs.settle(where);
  // A dialog's answer may have asked for more.
  if (!waitUntil(delivered, test::kHung, where))
    ADD_FAILURE_AT(where.file_name(), where.line()) << "the window's refreshes never ended";
}

// Arm this before the step that starts the calculation.
std::shared_ptr<bool> PhantomWindow::expectTemplateCalculated() {
  return dialogs.expect(
      "template-calculated",
      [](QWidget& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        return box && box->text().contains("The template was calculated");
      },
      [](QWidget& dialog) {
        auto& box = static_cast<QMessageBox&>(dialog);
        std::cerr << "template computation: " << box.text().toStdString() << "\n";
        EXPECT_THAT(box.text().toStdString(),
                    testing::Not(testing::AnyOf(testing::HasSubstr("left out"),
                                                testing::HasSubstr("not a closed body"))));
        // Closes the box even if its text failed the check above, so that a modal box does not
        // block the rest of the test.
        click(*box.buttons().front());
      });
}

namespace {

// Gives the size first, then the position: a rectangle 300 wide and 200 high at x 10, y 20 reads
// "300 x 200 at 10, 20".
std::string describeRect(const QRect& r) {
  return std::to_string(r.width()) + " x " + std::to_string(r.height()) + " at " +
         std::to_string(r.x()) + ", " + std::to_string(r.y());
}

}  // namespace

// The faults found here are non-fatal, so the picture is still saved and shows what the message
// complains of.
void PhantomWindow::picture(const QString& step) {
  settle();
  // A case that has just opened lays out its toolbars after the window shows: wait for them.
  if (!waitUntil([&] { return firstSqueezed(window()).isEmpty(); }, 10s)) {
    ADD_FAILURE() << "at " << step.toStdString()
                  << " squeezed: " << firstSqueezed(window()).toStdString();
  }
  // The help stands over the coronal view while the matching's scan view takes its place.
  std::vector<const QWidget*> outOfUse;
  if (std::ranges::any_of(window().findChildren<TLVTKView*>(),
                          [](const TLVTKView* view) { return view->isVisible(); }))
    outOfUse.push_back(&window().viewGrid().coronalView());
  // Checks the main window without the views listed as out of use; otherwise the coronal view
  // would be reported as covered all through the matching.
  for (const std::string& fault : test::coveredOrCutControls(window(), outOfUse))
    ADD_FAILURE() << "at " << step.toStdString() << ": " << fault;
  // The help and the info stand apart, each read whole.
  std::vector<const HelpWindow*> notes;
  for (const HelpWindow* note : window().findChildren<HelpWindow*>()) {
    if (note->isVisible()) notes.push_back(note);
  }
  // Starting at i + 1 compares each pair once and no window with itself: three notes give the
  // pairs 0-1, 0-2 and 1-2.
  for (std::size_t i = 0; i < notes.size(); ++i) {
    for (std::size_t j = i + 1; j < notes.size(); ++j) {
      if (notes[i]->frameGeometry().intersects(notes[j]->frameGeometry()))
        ADD_FAILURE() << "at " << step.toStdString() << " the help and the info overlap: "
                      << describeRect(notes[i]->frameGeometry()) << " and "
                      << describeRect(notes[j]->frameGeometry()) << " in a window of "
                      << describeRect(window().geometry());
    }
  }
  // The scan view is a window of its own, with buttons of its own.
  for (TLVTKView* scanView : window().findChildren<TLVTKView*>()) {
    if (!scanView->isVisible()) continue;
    for (const std::string& fault : test::coveredOrCutControls(*scanView))
      ADD_FAILURE() << "at " << step.toStdString() << " in the scan view: " << fault;
  }
  // grab renders a widget with its children but not separate top-level windows, so those are
  // painted in afterwards. Their pos is in screen coordinates and is mapped into the window's.
  // Scan views are painted before the notes, so that a note over a scan view stays on top.
  QImage image = window().grab().toImage();
  // The scan's view of the matching, and the help and info windows over it, stand over the views
  // as windows of their own.
  QPainter painter(&image);
  for (TLVTKView* scanView : window().findChildren<TLVTKView*>()) {
    if (scanView->isVisible())
      painter.drawPixmap(window().mapFromGlobal(scanView->pos()), scanView->grab());
  }
  for (HelpWindow* note : window().findChildren<HelpWindow*>()) {
    if (note->isVisible()) painter.drawPixmap(window().mapFromGlobal(note->pos()), note->grab());
  }
  // The painter has to let go of the image before it is saved.
  painter.end();
  // The number is padded to two digits so that the files sort in the order of the steps: the third
  // picture, of step "waxup", becomes 03-waxup.png.
  const QString name = QString("%1-%2.png").arg(++pictures, 2, 10, QChar('0')).arg(step);
  EXPECT_TRUE(image.save(qPath(output / "steps") + "/" + name)) << name.toStdString();
  for (const QString& unexpected : dialogs.takeUnexpected()) {
    ADD_FAILURE() << "at " << step.toStdString() << " came up: " << unexpected.toStdString();
  }
}

// Titles and texts are compared whole, including the ampersand that marks a shortcut, so "File"
// does not find "&File".
QAction* PhantomWindow::menuEntry(const QString& menuTitle, const QString& text) {
  for (const QAction* title : window().menuBar()->actions()) {
    if (title->text() != menuTitle) continue;
    for (QAction* action : title->menu()->actions()) {
      if (action->text() == text) return action;
    }
  }
  return nullptr;
}

// Which button shows a command depends on the current step and the case's process, so positions 1
// to kEntryCount are searched at each call and the first match is taken. A command that belongs to
// another step throws, so go to its step first.
ToolButton& PhantomWindow::entry(oxaGuiCommand command) {
  // A null name looks the widget up by its type alone.
  auto& submenu = named<processSubmenu>(nullptr);
  const int type = doc().workflow().processType();
  for (int at = 1; at <= kEntryCount; ++at) {
    if (getSubmenuEntryCommand({submenu.currentStep(), at}, type) == command) {
      return submenu.entryButton(at);
    }
  }
  throw std::runtime_error("no entry for the command");
}

// An empty result can also mean a visible help without text, or one that lacks the text field.
QString PhantomWindow::shownHelp() {
  const HelpWindow& help = window().helpWindow();
  const auto* text = help.findChild<QTextEdit*>("hilfe_text");
  return help.isVisible() && text ? text->toPlainText() : QString();
}

oxaDentalNotationWidget* PhantomWindow::markImplantTeeth(std::initializer_list<int> teeth,
                                                         QString* chartsHelp) {
  click(entry(oxaGuiCommand::ImplantInsert));
  // Read before the rings are clicked, as a click may change the help.
  if (chartsHelp) *chartsHelp = shownHelp();
  oxaDentalNotationWidget* chart = doc().anatomy().getDentalNotationWidget();
  if (chart) clickChartTeeth(*chart, *doc().sliceViews().getAxialView(), teeth);
  return chart;
}

// Call markImplantTeeth first: the same entry brings the chart there and the implant dialog here.
// The count is the case's total, not the number added: with 2 implants present and 3 teeth marked,
// pass 5. It is compared for equality, so too many implants also end in false.
bool PhantomWindow::insertImplantsOnMarkedTeeth(std::size_t count) {
  const auto implantChosen = dialogs.expect(
      "implant-dialog", [](QWidget& dialog) { return dialog.objectName() == "ImplantDlg"; },
      [](QWidget& dialog) { click(*findButton(dialog, "Ok")); });
  click(entry(oxaGuiCommand::ImplantInsert));
  return waitUntil(
      [&] { return *implantChosen && doc().implants().getImplants().size() == count; });
}

}  // namespace journey
