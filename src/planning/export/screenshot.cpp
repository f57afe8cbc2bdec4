/*
 * Grabs the main window as a picture for the PrintScreen command, with the help windows hidden and
 * the logo shown while it is taken. The order matters: the windows must be hidden and the logo
 * painted before the grab, and the grab must come before the file chooser opens. PrintScreenState
 * carries what was hidden from the start of the command to its finish, which puts everything back.
 * The one image goes to the clipboard, beside the case file and to the path the user picks, and
 * the window settings keep the folder of the last chosen save.
 */
#include "planning/export/screenshot.h"

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QPixmap>
#include <QStandardPaths>

#include "planning/application_services.h"
#include "planning/case/case_session.h"
#include "planning/commands/command_router.h"
#include "planning/refresh_queue.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/window_interfaces.h"
#include "support/prompts/user_prompts.h"
#include "views/capture.h"
#include "views/render_widget.h"
#include "views/view.h"

namespace {

constexpr int kScreenshotWidth = 4096;

// The case's name and the moment, to the millisecond: "4711 2026Dec28-23-05-07-123.".
QString screenshotBaseName(const QString& caseName) {
  // A case named "0" counts as unnamed here, so its base name starts with the space before the
  // date. The result ends in a dot, so callers append just "png".
  const QString name = caseName == "0" ? QString() : caseName;
  return name + ' ' +
         QLocale::system().toString(QDateTime::currentDateTime(), "yyyyMMMdd-hh-mm-ss-zzz.");
}

// The chooser adds no ending to a typed name; one without a picture's ending is written as a PNG.
QString withImageEnding(const QString& name) {
  // Only the part after the last dot counts, in either case: "plan.JPG" stays, "plan" and "plan."
  // both become "plan.png", and "plan.v2" becomes "plan.v2.png".
  static const QStringList kEndings{"png", "jpg", "jpeg"};
  if (kEndings.contains(QFileInfo(name).suffix(), Qt::CaseInsensitive)) return name;
  return (name.endsWith('.') ? name : name + '.') + "png";
}

// Tells the user when the picture could not be written there.
bool savedAs(CTarveluneDoc& doc, const QImage& picture, const QString& path) {
  QString error;
  if (savePicture(picture, path, 0, &error)) return true;
  doc.prompts().critical(
      QCoreApplication::translate("Message", "The screenshot could not be saved as %1.")
          .arg(QDir::toNativeSeparators(path)),
      QCoreApplication::translate("Message", "Screenshot Image Failure"), error);
  return false;
}

}  // namespace

bool saveScreenshot(CTarveluneDoc& doc) {
  const QImage picture = doc.application().grabMainWindowImage(kScreenshotWidth, true);
  if (picture.isNull()) {
    doc.prompts().critical(
        QCoreApplication::translate(
            "Message",
            "Could not take the screenshot. Please scale down the windows and try again"),
        QCoreApplication::translate("Message", "Screenshot Image Failure"));
    return false;
  }
  if (QClipboard* clipboard = QGuiApplication::clipboard()) {
    clipboard->setPixmap(QPixmap::fromImage(picture));
  }

  const QString caseName = doc.application().getCaseFileName();
  const QString base = screenshotBaseName(caseName);
  // A case without a file path gets no such copy. A failed copy is reported by savedAs but does
  // not end the method: the user can still save elsewhere, and only that second save decides the
  // result.
  if (const QString caseFile = doc.session().getFilePath(); !caseFile.isEmpty()) {
    savedAs(doc, picture, QFileInfo(caseFile).path() + '/' + base + "png");
  }

  WindowSettings& settings = doc.window().settings();
  // The default folder fills the setting even if the user then cancels, but the settings are
  // written out only after a successful save.
  if (settings.scOpenDir.isEmpty()) {
    settings.scOpenDir = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  }
  const QString typed = doc.prompts().chooseFile({.kind = FileRequest::SaveFile,
                                                  .title = QObject::tr("Save Screenshot"),
                                                  .start = settings.scOpenDir + '/' + base + "png",
                                                  .filter = QObject::tr("Images (*.png *.jpg)"),
                                                  .parent = doc.window().widget()});
  if (typed.isEmpty()) return false;
  const QString chosen = withImageEnding(typed);

  // The pictures of one case gather in a folder of its name below the one chosen.
  const QFileInfo file(chosen);
  // With case 4711, choosing "/Pictures/a.png" gives "/Pictures/4711/a.png". The next chooser
  // starts in "/Pictures/4711", and the check on the ending keeps a second "4711" from being
  // nested inside it.
  QString folder = file.absolutePath();
  if (!caseName.isEmpty() && !folder.endsWith(caseName, Qt::CaseInsensitive))
    folder += '/' + caseName;
  // mkpath also succeeds when the folder already exists. If it cannot be created, the picture goes
  // exactly where the user chose.
  const QString target = QDir().mkpath(folder) ? folder + '/' + file.fileName() : chosen;
  if (!savedAs(doc, picture, target)) return false;
  settings.scOpenDir = QFileInfo(target).absolutePath();
  doc.window().writeSettings();
  return true;
}

// The view is looked up afresh on each call, so showing and hiding reach the same panel only while
// the modes of the views stay unchanged in between.
void showLogoOverlay(CTarveluneDoc& doc, bool show) {
  const SliceViews& views = doc.sliceViews();
  CTarveluneView* pictured = views.getVolumeView();
  // There is no early exit, so the last view in this list with a mode set wins, and the volume
  // view is the fallback when none has one.
  for (const ViewType type :
       {ViewType::Volume, ViewType::Coronal, ViewType::Axial, ViewType::Sagittal}) {
    if (CTarveluneView* view = views.getViewByType(type); view && view->getMode()) pictured = view;
  }
  if (!pictured) return;
  pictured->showLogoPanel(show);
  // The window's title names the patient only while no picture is being taken.
  if (!show) doc.ui().request(Refresh::Title);
  // repaint() paints before it returns, where update() would only queue the work and the grab that
  // follows could miss the logo.
  if (QWidget* window = doc.window().widget()) window->repaint();
  if (CTarveluneView* volume = views.getVolumeView()) volume->getRenderWidget()->repaint();
}

void PrintScreenState::finish() const {
  // The result is ignored on purpose of the clean-up: the logo, the help windows and the button
  // are restored whether the picture was saved, failed or cancelled.
  saveScreenshot(doc);
  showLogoOverlay(doc, false);
  if (helpWindowHidden) doc.help().setHelpWindowHidden(false);
  if (helpWindow2Hidden) doc.help().setInfoWindowHidden(false);
  doc.stepBar().setTopToolbarButtonState(command, false);
}

void addScreenshotCommand(CTarveluneDoc& doc) {
  doc.commands().add({oxaGuiCommand::PrintScreen, [&doc](Command&) {
                        doc.stepBar().setTopToolbarButtonState(oxaGuiCommand::PrintScreen, true);
                        // The initialisers run in the order written, so both help windows are
                        // dealt with before the logo is shown. Each flag keeps what its call
                        // returned, and finish() shows again only the windows whose flag is true.
                        const PrintScreenState state{
                            .doc = doc,
                            .helpWindowHidden = doc.help().setHelpWindowHidden(true),
                            .helpWindow2Hidden = doc.help().setInfoWindowHidden(true)};
                        showLogoOverlay(doc, true);
                        state.finish();
                        return Ending::Finish;
                      }});
}
