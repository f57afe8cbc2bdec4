// The menu bar as a new user meets it: a new account, the program started by its shell on a CT,
// as the demonstration starts it, and a case made from it. Nothing here sets the account's menus.
// The pictures of the dialogs that the entries open are in build/menu-reach.
#include <gmock/gmock.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <iostream>
#include <map>

#include <vtkTextActor.h>

#include "casefile/document/document.h"
#include "planning/case/case_session.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "tests/journey/phantom_window.h"
#include "tests/journey/window_driver.h"
#include "tests/support/python.h"
#include "views/view.h"
#include "volume/volume_data.h"

namespace {

namespace fs = std::filesystem;
using namespace journey;

const QStringList kBuiltMenus = {
    "&File", "&Edit", "&Projects", "&Stent", "&Beta functions", "&ZAZ Study Precision", "&STG"};

class MenuReach : public PhantomWindow {
 protected:
  MenuReach() : PhantomWindow("menu-reach") {}

  QStringList titles() {
    QStringList texts;
    for (const QAction* menu : window().menuBar()->actions()) texts << menu->text();
    return texts;
  }

  /// What the 3-D view's status line says.
  QString statusLine() {
    auto* status =
        vtkTextActor::SafeDownCast(doc().sliceViews().getVolumeView()->getStatusTextActor());
    return status && status->GetInput() ? QString::fromUtf8(status->GetInput()) : QString();
  }
  void setStatusLine(const QString& text) {
    doc().sliceViews().getVolumeView()->showStatusText(text);
  }
};

TEST_F(MenuReach, ANewAccountsCaseHasEveryBuiltMenuAndEachEntryAnswers) {
  const HangReporter hang(280s);
  expectTheSeries();
  startNewCase();
  saveNewCase();
  picture("case");
  ASSERT_EQ(titles(), kBuiltMenus);
  // Behind the kernel's logging, which is off.
  EXPECT_EQ(menuEntry("&Projects", "&fit Astra Scanbody"), nullptr);

  std::vector<std::pair<QString, QString>> all;
  for (const QAction* title : window().menuBar()->actions()) {
    for (const QAction* action : title->menu()->actions()) {
      if (!action->isSeparator()) all.emplace_back(title->text(), action->text());
    }
  }
  // A pop-up choice that an entry offers is left without a choice.
  QTimer popupCloser;
  int popups = 0;
  QObject::connect(&popupCloser, &QTimer::timeout, [&] {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      ++popups;
      popup->close();
    }
  });
  popupCloser.start(50);

  const fs::path exported = output / "volume-export";
  fs::create_directories(exported);
  const auto exportFolder = dialogs.expect(
      "volume-export-folder",
      [](QWidget& dialog) {
        auto* chooser = qobject_cast<QFileDialog*>(&dialog);
        return chooser && chooser->windowTitle() == "export dir";
      },
      [&](QWidget& dialog) {
        chooseInFileDialog(static_cast<QFileDialog&>(dialog), qPath(exported));
      });
  const auto exportName = dialogs.expect(
      "volume-export-name",
      [](QWidget& dialog) {
        auto* input = qobject_cast<QInputDialog*>(&dialog);
        return input && input->textValue().startsWith("Case Identification");
      },
      [](QWidget& dialog) { static_cast<QInputDialog&>(dialog).accept(); });

  const int jaw = doc().session().currentJaw();
  // The jaw's change asks first; it is made, and made back below.
  const auto toggled = dialogs.expectMessage("toggle-jaw", "Plan this case for the", "Yes");
  std::map<QString, QString> answers;
  for (const auto& [menuTitle, text] : all) {
    // It empties the window; last.
    if (text == "&New") continue;
    QAction* action = menuEntry(menuTitle, text);
    ASSERT_NE(action, nullptr) << text.toStdString();
    // A command's entry shows only while the program can run it.
    if (!action->isVisible()) continue;
    const std::size_t before = dialogs.log().size();
    const int popupsBefore = popups;
    // An entry that says its answer in the 3-D view's status line leaves no dialog.
    setStatusLine({});
    action->trigger();
    // What cannot work on a case of a CT alone says why.
    EXPECT_TRUE(waitUntil([&] {
      return dialogs.log().size() > before || popups > popupsBefore || !statusLine().isEmpty();
    })) << menuTitle.toStdString()
        << " / " << text.toStdString() << " answered nothing";
    answers[text] = dialogs.log().size() > before ? dialogs.log()[before]
                    : !statusLine().isEmpty()     ? statusLine()
                                                  : QString("(quiet)");
    if (text == "toggle Jaw") {
      EXPECT_NE(doc().session().currentJaw(), jaw);
      const auto back = dialogs.expectMessage("toggle-jaw-back", "Plan this case for the", "Yes");
      action->trigger();
      EXPECT_TRUE(waitUntil([&] { return *back; }));
      EXPECT_EQ(doc().session().currentJaw(), jaw);
    }
    ASSERT_TRUE(waitUntil([] { return !QApplication::activeModalWidget(); }))
        << text.toStdString() << " left a dialog open";
    dialogs.takeUnexpected();
  }
  popupCloser.stop();
  EXPECT_TRUE(*toggled) << "the jaw was changed without asking";
  for (const auto& [text, answer] : answers)
    std::cerr << text.toStdString() << ": " << answer.toStdString() << "\n";

  // The entries that are there for it say what they miss, in words of this program.
  EXPECT_THAT(answers["&Fit Implant to Dicom"].toStdString(), testing::HasSubstr("no implant"));
  EXPECT_THAT(answers["Kessat Results"].toStdString(), testing::HasSubstr("scan is missing"));
  EXPECT_THAT(answers["&Analyze I.Velk Study"].toStdString(),
              testing::HasSubstr("you have 0 implants now"));
  EXPECT_THAT(answers["FRS change scale"].toStdString(),
              testing::HasSubstr("no scaleable object found"));

  // The volume's export writes the CT as one DICOM file beside the folder of its surfaces, which
  // dicom3tools' validator passes and which files with the phantom's series.
  ASSERT_TRUE(*exportFolder && *exportName);
  std::vector<fs::path> dicom;
  for (const auto& file : fs::recursive_directory_iterator(exported)) {
    if (file.path().extension() == ".dcm") dicom.push_back(file.path());
  }
  ASSERT_EQ(dicom.size(), 1u);
  EXPECT_EQ(
      test::runCommand("dciodvfy '" + dicom[0].string() + "' 2>&1 | grep '^Error' || true").output,
      "");
  EXPECT_EQ(test::runPython(output, "exported = '" + dicom[0].string() + "'\n" + R"(
import glob, pydicom
s, e = pydicom.dcmread(sorted(glob.glob("phantom/dicom/*"))[0]), pydicom.dcmread(exported)
print(*(s.get(key) == e.get(key) for key in ("PatientID", "StudyInstanceUID", "FrameOfReferenceUID")))
)"),
            "True True True\n");

  // "&New" empties the window of the case, once the user lets unsaved changes go.
  QAction* emptying = menuEntry("&File", "&New");
  ASSERT_NE(emptying, nullptr);
  doc().session().SetModifiedFlag(true);
  const auto letGo = dialogs.expectMessage("new-unsaved", "not saved", "Yes");
  emptying->trigger();
  EXPECT_TRUE(waitUntil([&] { return *letGo && !getVolumeData(doc().session().model()); }));
  picture("emptied");
}

}  // namespace
