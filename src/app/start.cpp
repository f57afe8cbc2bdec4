#include "app/start.h"

#include <QVTKOpenGLNativeWidget.h>
#include <fcntl.h>
#include <itkObject.h>
#include <unistd.h>
#include <vtkMapper.h>

#include <cerrno>

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <iostream>

#include "app/application.h"
#include "app/batch.h"
#include "app/opengl_check.h"
#include "comm/web_host.h"
#include "controls/dialog_placement.h"
#include "controls/fonts.h"
#include "controls/group_box_style.h"
#include "kernel/base/allocator.h"
#include "kernel/base/log.h"
#include "kernel/base/stopwatch.h"
#include "mainwindow/main_window.h"
#include "mainwindow/window_shell.h"
#include "planning/account_settings.h"
#include "planning/case/case_loading.h"
#include "planning/case/case_session.h"
#include "planning/startup/startup_import.h"
#include "planning/storage/case_storage.h"
#include "planning/views/slice_views.h"
#include "planning/workflow/workflow.h"
#include "storage/cache_cleanup.h"
#include "storage/case_paths.h"
#include "support/files/case_folders.h"
#include "volume/vtk_threads.h"

namespace {

constexpr int kCacheDays = 30;
constexpr const char* kLogFile = "tarvelunelog.txt";

// A standard stream that the caller closed would take the number of the next file that the program
// opens, and what is meant for the stream would go into that file. Whether standard output was
// open before.
bool keepStandardStreamsOpen() {
  bool outputOpen = true;
  for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
    if (fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
    outputOpen = outputOpen && stream != STDOUT_FILENO;
    // The lowest free number is this one: the streams before it are open by now.
    open("/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  }
  return outputOpen;
}

QStringList argumentsOf(int argc, char* argv[]) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromUtf8(argv[i]);
  return arguments;
}

void showCritical(UserPrompts& prompts, const QString& title, const QString& text,
                  QMessageBox::StandardButton button = QMessageBox::Yes) {
  prompts.show({.text = text, .title = title, .icon = QMessageBox::Critical, .buttons = button});
}

/// `failure` as `importPrentixCase` gives it.
bool importVolume(CTarveluneApp& app, QString& failure) {
  const CommandLine& line = app.commandLine();
  CTarveluneDoc& doc = app.getDoc();
  return importPrentixCase(doc,
                           {line.mode, line.dicomDirectory, line.dicomSeriesId.toStdString(),
                            doc.account().hasFRSImport()},
                           &failure);
}

// A switch that found no file names what it was given and what it takes.
QString caseNotFoundText(const QString& namedBy) {
  const QString value = namedBy.section('=', 1);
  const bool byFolder = namedBy.startsWith("-caseImage=", Qt::CaseInsensitive);
  const QStringList stored = byFolder ? QStringList() : findStoredCaseFolders(value);
  const QString what =
      stored.size() > 1
          ? ambiguousCaseName(value, stored) + " Give the path of the case's file instead."
      : byFolder
          ? QString(
                "The folder '%1' holds no volume file (-vol.oxa): -caseImage= takes the folder "
                "of a case.")
                .arg(QDir::toNativeSeparators(value))
          : QString(
                "No case '%1' was found in the case store %2: -openCase= takes the id of a "
                "case, the name of its folder there.")
                .arg(value, QDir::toNativeSeparators(getCasesFolder()));
  return what + " Click \"Yes\" to exit the application.";
}

bool openCase(CTarveluneApp& app) {
  const CommandLine& line = app.commandLine();
  const QString& file = line.caseFile;
  CaseStorage& storage = app.getDoc().storage();
  if (!file.isEmpty() && storage.openCase(file)) return true;
  // The refusal named the program that holds the case; the file itself is sound.
  if (storage.wasHeldElsewhere()) return false;
  showCritical(app.getDoc().prompts(), "Critical Error: could not read the file.",
               file.isEmpty() && !line.caseNamedBy.isEmpty()
                   ? caseNotFoundText(line.caseNamedBy)
                   : QString("File error '%1'. Click \"Yes\" to exit the application.").arg(file));
  return false;
}

void startVolumeCompare(CTarveluneDoc& doc) {
  doc.session().setMode(kEditingMode, false, false);
  doc.workflow().setProcessType(kVolumeCompare, true);
  doc.executeCommand(oxaGuiCommand::VCSurfacesImport);
}

int runInteractive(const CommandLine& line, DialogPrompts& prompts) {
  setUpLibraries(line);
  if (line.daemon) logfile::diagnostics() << "starting in daemon mode\n";
  if (!line.pipeName.isEmpty() && line.caseFile.isEmpty() && line.dicomDirectory.isEmpty() &&
      !line.volumeCompare) {
    showCritical(
        prompts,
        QCoreApplication::translate("DO_NOT_TRANSLATE_Message",
                                    "Critical Error: the file name given from shell is empty!"),
        QCoreApplication::translate("DO_NOT_TRANSLATE_Message",
                                    "Press Yes to exit the application"));
    return line.namesCase ? kExitCaseUnreadable : kExitFailure;
  }
  if (!line.skipOpenGLCheck && !checkOpenGLRequirements(prompts)) return kExitFailure;

  CTarveluneApp app(line, prompts);
  if (const auto code = startUp(app)) return *code;
  return QApplication::exec();
}

}  // namespace

int reportingExceptions(const std::function<int()>& run, UserPrompts& prompts) {
  QString message = "Unknown exception";
  try {
    return run();
  } catch (const std::exception& error) {
    if (*error.what()) message = error.what();
  } catch (...) {
  }
  // The program's objects are gone by the time the message shows.
  showCritical(prompts, "caught an Error", message, QMessageBox::Ok);
  return kExitException;
}

void setUpLibraries(const CommandLine& line) {
  addPluginPaths();
  applyProxy({});

  vtkObject::SetGlobalWarningDisplay(line.console);
  itk::Object::SetGlobalWarningDisplay(line.console);
  vtkMapper::SetResolveCoincidentTopologyToPolygonOffset();
  registerApplicationFonts();
  FontController().applyApplicationFont();
  installGroupBoxTitleRoom();
}

void addPluginPaths() {
  // Never the working folder: whoever put the DICOM files there could have put code there too.
  const QString own =
      QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/tarvelune/plugins";
  QDir().mkpath(own);
  QCoreApplication::addLibraryPath(own);
  QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath() + "/../PlugIns");
}

std::optional<ExitCode> startUp(CTarveluneApp& app) {
  const CommandLine& line = app.commandLine();
  CTarveluneDoc& doc = app.getDoc();
  MainWindow& window = app.getMainWindow();
  if (line.showVersion) doc.executeCommand(oxaGuiCommand::About);

  // The views can take a case only once they have their graphics context, which showing gives them.
  window.shell().readSettings(false);
  window.show();
  app.showSplash();
  showCrashLocation(doc.prompts(), "SetSplash");
  app.showSplashMessage(QCoreApplication::translate("splash messages", "Loading data"));
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  showCrashLocation(doc.prompts(), "main:4");
  showCrashLocation(doc.prompts(), "main:6");

  if (line.volumeCompare) {
    app.finishSplash();
    startVolumeCompare(doc);
  } else if (line.namesCase || !line.caseFile.isEmpty()) {
    showCrashLocation(doc.prompts(), "!theApp->getQuitNext()");
    if (!openCase(app)) return kExitCaseUnreadable;
    showCrashLocation(doc.prompts(), "OnOpenDocument");
  } else {
    showCrashLocation(doc.prompts(), "getInitialFileName.Empty");
    if (!line.dicomDirectory.isEmpty()) {
      showCrashLocation(doc.prompts(), "OnFileImportdicomvolume");
      if (QString failure; !importVolume(app, failure)) {
        window.shell().writeSettings();
        // The user who cancelled chose to begin no case; one whose import failed did not.
        if (failure.isEmpty()) return kExitNormal;
        std::cerr << "tarvelune: no case was begun from "
                  << QDir::toNativeSeparators(line.dicomDirectory).toStdString() << ": "
                  << failure.toStdString() << '\n';
        return kExitFailure;
      }
    }
  }
  // Closed during one of those steps, before the event loop could hear of it.
  if (!window.isVisible()) return kExitNormal;

  app.showSplashMessage(QCoreApplication::translate("Splash", "start cleanup"));
  startCaseFolderCleanup(line.caseFile, kCacheDays);
  if (line.openMode == 0) doc.session().setMode(kReadOnlyMode, true, true);
  app.startTimers();
  app.finishSplash();
  doc.loading().onStarted();
  return std::nullopt;
}

int runProgram(int argc, char* argv[]) {
  const bool outputOpen = keepStandardStreamsOpen();
  if (asksForHelp(argumentsOf(argc, argv))) {
    std::cout << commandLineHelp().toStdString();
    return kExitNormal;
  }
  tuneAllocator();
  // Tells the length of the whole run when it ends, in batch runs on standard error.
  const StopUhr wholeRun;
  QCoreApplication::setOrganizationName("Tarvelune AG");
  QCoreApplication::setOrganizationDomain("tarvelune.example");
  QCoreApplication::setApplicationName("Tarvelune Implant Planing");
  // The name above selects the settings' store; windows and boxes without a title of their own
  // show this one.
  QGuiApplication::setApplicationDisplayName("Tarvelune");
  logfile::open(kLogFile, kLogFile);
  const CommandLine line = CommandLine::parse(argumentsOf(argc, argv));
  for (const QString& unknown : line.unknownSwitches) {
    std::cerr << "tarvelune: the switch " << unknown.toStdString()
              << " is not known and is ignored; tarvelune --help lists the switches\n";
  }
  for (const QString& refusal : line.refusals)
    std::cerr << "tarvelune: " << refusal.toStdString() << '\n';
  DialogPrompts prompts;
  if (!line.batchRequest.isEmpty()) logfile::setDiagnosticStream(std::cerr);
  startVtkThreads();
  // Asking for the log's path makes the debug folder, which only a run that logs should have.
  if (logfile::isLogging()) {
    logfile::diagnostics() << "using logfile=" << logfile::debugPath(kLogFile).string() << '\n';
  } else {
    logfile::diagnostics() << "NOT  loggin=" << kLogFile << '\n';
  }

  if (!line.batchRequest.isEmpty()) {
    if (!outputOpen) {
      std::cerr << "tarvelune: standard output is closed, and the answer would be lost; nothing "
                   "was done\n";
      return kExitFailure;
    }
    const auto qt = makeBatchApplication(argc, argv, line.batchRequest);
    prompts.setUnattended(true);
    return reportingExceptions([&] { return runBatch(line); }, prompts);
  }
  QSurfaceFormat::setDefaultFormat(QVTKOpenGLNativeWidget::defaultFormat());
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  const QApplication qt(argc, argv);
  keepDialogsOnScreen(*QCoreApplication::instance());
  prompts.setUnattended(line.daemon);
  return reportingExceptions([&] { return runInteractive(line, prompts); }, prompts);
}
