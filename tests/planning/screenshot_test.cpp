#include "planning/export/screenshot.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include "planning/application_services.h"
#include "planning/window_interfaces.h"
#include "tests/planning/planning_fixture.h"
#include "tests/support/test_files.h"

namespace {

struct Application : IApplicationServices {
  QString getCaseFileName() const override { return "4711"; }
  QImage grabMainWindowImage(int width, bool fromScreen) override {
    asked = {width, fromScreen};
    return picture;
  }
  QImage picture;
  std::pair<int, bool> asked;
};

struct Help : IHelpPresenter {
  bool setHelpWindowHidden(bool hide) override { return change(helpShown, hide); }
  bool setInfoWindowHidden(bool hide) override { return change(infoShown, hide); }
  // Returns true only if the window's state really changed, which tells a caller whether it has
  // anything to put back. Hiding the shown help window (true, true) gives false and returns true;
  // hiding the info window, already away (false, true), returns false.
  static bool change(bool& shown, bool hide) {
    if (shown != hide) return false;
    shown = !hide;
    return true;
  }
  bool helpShown = true;
  bool infoShown = false;
};

struct Window : IWindowShell {
  // Copies the folder as it stands at the moment of saving, so a change made after the save would
  // not show here.
  void writeSettings() override { written = settings().scOpenDir; }
  QString written;
};

struct Buttons : IStepBar {
  void setTopToolbarButtonState(oxaGuiCommand command, bool on) override {
    states.emplace_back(command, on);
  }
  std::vector<std::pair<oxaGuiCommand, bool>> states;
};

class Screenshot : public PlanningTest {
 protected:
  Screenshot() {
    doc.surroundings() = {
        .application = &application, .window = &window, .stepBar = &buttons, .help = &help};
    // The odd size of 40 by 30 lets the tests recognise this picture in the files read back.
    application.picture = QImage(40, 30, QImage::Format_RGB32);
    application.picture.fill(Qt::magenta);
    QDir().mkpath(path("case"));
    session.setFilePath(path("case/4711-geo.oxa"));
  }
  QString path(const char* name) const { return QString::fromStdString((folder / name).string()); }
  // A folder that does not exist lists as empty, so this also serves to check that nothing was
  // written.
  QStringList filesIn(const char* name) const { return QDir(path(name)).entryList(QDir::Files); }

  const test::ScratchFolder folder;
  Application application;
  Help help;
  Window window;
  Buttons buttons;
};

TEST_F(Screenshot, ThePictureGoesToTheClipboardBesideTheCaseAndIntoTheCasesFolderChosen) {
  // One answer for the file prompt, holding one chosen file.
  prompts.files = {{path("shots/mine.png")}};
  doc.executeCommand(oxaGuiCommand::PrintScreen);

  EXPECT_EQ(application.asked, std::pair(4096, true));
  EXPECT_EQ(QGuiApplication::clipboard()->image().pixel(3, 3), QColor(Qt::magenta).rgb());
  // Beside the case under its name and the moment; where chosen, in a folder of the case's name.
  ASSERT_EQ(filesIn("case").filter(".png").size(), 1);
  // The whole name must match, and the month may contain plain letters only.
  EXPECT_THAT(
      filesIn("case").filter(".png").front().toStdString(),
      testing::MatchesRegex(R"(4711 [0-9]{4}[A-Za-z]+[0-9]{2}(-[0-9]{2}){3}-[0-9]{3}\.png)"));
  // The case's name is put in as a folder: shots/mine.png becomes shots/4711/mine.png.
  EXPECT_EQ(QImage(path("shots/4711/mine.png")).size(), QSize(40, 30));
  EXPECT_EQ(window.written, path("shots/4711"));
  EXPECT_EQ(prompts.fileRequests.back().kind, FileRequest::SaveFile);
  EXPECT_TRUE(prompts.fileRequests.back().start.endsWith("png"));

  // Out of the picture, the help window that was up comes back, the other stays away.
  EXPECT_TRUE(help.helpShown);
  EXPECT_FALSE(help.infoShown);
  using enum oxaGuiCommand;
  // The button is down while the picture is taken and up again afterwards, in this order and with
  // no further changes.
  EXPECT_THAT(buttons.states,
              testing::ElementsAre(std::pair(PrintScreen, true), std::pair(PrintScreen, false)));

  // The next picture starts in the folder of the last, which already bears the case's name.
  prompts.files = {{path("shots/4711/again.png")}};
  doc.executeCommand(PrintScreen);
  EXPECT_TRUE(QFile::exists(path("shots/4711/again.png")));
  // The space after the second 4711 matters: it shows a file name beginning with the case's name,
  // not another folder 4711 inside the first.
  EXPECT_TRUE(prompts.fileRequests.back().start.startsWith(path("shots/4711/4711 ")));
}

TEST_F(Screenshot, ANameWithoutAnImageEndingIsSavedAsAPng) {
  struct Case {
    const char* typed;
    const char* written;
    const char* format;
  };
  // An ending counts only if it names an image format: "v2.final" gets .png added, while "dotted."
  // gets no second dot. A known ending decides the format and keeps its capitals, as in
  // "upper.PNG".
  for (const Case& c : {Case{"shots/plain", "shots/4711/plain.png", "png"},
                        Case{"shots/dotted.", "shots/4711/dotted.png", "png"},
                        Case{"shots/v2.final", "shots/4711/v2.final.png", "png"},
                        Case{"shots/photo.jpg", "shots/4711/photo.jpg", "jpeg"},
                        Case{"shots/upper.PNG", "shots/4711/upper.PNG", "png"}}) {
    SCOPED_TRACE(c.typed);
    prompts.files = {{path(c.typed)}};
    EXPECT_TRUE(saveScreenshot(doc));
    QImageReader reader(path(c.written));
    EXPECT_EQ(reader.format(), c.format);
    EXPECT_EQ(reader.read().size(), QSize(40, 30));
  }
  // One file for each row and no leftovers under the typed names; the dated copies go to the
  // case's own folder.
  EXPECT_EQ(filesIn("shots/4711").size(), 5);
}

TEST_F(Screenshot, AFailedPictureIsReportedAndACancelledChoiceSavesOnlyTheCasesCopy) {
  // A null image stands for a grab that failed.
  application.picture = {};
  EXPECT_FALSE(saveScreenshot(doc));
  EXPECT_EQ(prompts.text(),
            "Could not take the screenshot. Please scale down the windows and try again");
  EXPECT_TRUE(filesIn("case").filter(".png").isEmpty());

  // Tests run side by side on one display, whose clipboard they share.
  application.picture = QImage(8, 8, QImage::Format_RGB32);
  application.picture.fill(Qt::magenta);
  // One answer without a file, which is how the prompt reports a cancelled choice.
  prompts.files = {{}};
  // The result speaks for the chosen file: it is false here although the copy beside the case was
  // written.
  EXPECT_FALSE(saveScreenshot(doc));
  EXPECT_EQ(filesIn("case").filter(".png").size(), 1);
  EXPECT_TRUE(window.written.isEmpty());
}

TEST_F(Screenshot, APictureThatCannotBeWrittenIsReportedAndNotTakenForSaved) {
  // A file stands where the chosen folder and the case's folder would go.
  QFile blocker(path("blocked"));
  // Opening for writing creates the file, which stays on disk, empty, after the close.
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  session.setFilePath(path("blocked/4711-geo.oxa"));
  prompts.files = {{path("blocked/mine.png")}};

  EXPECT_FALSE(saveScreenshot(doc));
  // The failed copy beside the case does not end the save: the chosen file is still tried, and
  // each failure gets its own message, in that order.
  ASSERT_EQ(prompts.shown.size(), 2u);
  EXPECT_THAT(
      prompts.shown[0].text.toStdString(),
      testing::MatchesRegex("The screenshot could not be saved as .*/blocked/4711 .*\\.png\\."));
  // The message names the path as the user chose it, without the case's folder put in.
  EXPECT_EQ(prompts.shown[1].text,
            "The screenshot could not be saved as " + path("blocked/mine.png") + '.');
  // With the system's reason, which was left out.
  for (const auto& shown : prompts.shown) EXPECT_EQ(shown.informativeText, "Not a directory");
  EXPECT_TRUE(window.written.isEmpty());
}

}  // namespace
