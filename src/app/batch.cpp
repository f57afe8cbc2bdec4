#include "app/batch.h"

#include <QGuiApplication>
#include <chrono>
#include <future>
#include <iostream>
#include <memory>
#include <thread>
#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
#include <xcb/xcb.h>
#endif

#include "app/catalogue_services.h"
#include "app/command_line.h"
#include "app/start.h"
#include "app/translations.h"
#include "export/queries/case_queries.h"
#include "kernel/base/log.h"
#include "planning/account_settings.h"
#include "planning/export/planning_batch.h"
#include "support/gui/clipboard.h"
#include "support/prompts/dialog_prompts.h"

namespace {

bool begins(const QString& argument, const char* prefix) {
  return argument.startsWith(prefix, Qt::CaseInsensitive);
}

QString valueOf(const QString& request) {
  return request.mid(request.indexOf(QLatin1Char('=')) + 1);
}

QueryAnswer answer(const CommandLine& line, const CaseEnvironment& environment) {
  const QString& request = line.batchRequest;
  if (auto answer = answerCaseQuery(request, environment)) return *answer;
  const bool cad = begins(request, "-exportPlanningCAD=");
  if (cad || begins(request, "-exportPlanningSTL=")) {
    QueryAnswer written;
    const QFileInfo file =
        exportPlanningBatch(valueOf(request), line.userId,
                            cad ? line.format : QStringLiteral("stl"), environment, written.error);
    if (file.filePath().isEmpty() && written.error.isEmpty())
      written.error = "Nothing was written.";
    written.output = file.filePath().toStdString();
    return written;
  }
  if (begins(request, "-exportStentSTL=")) {
    QueryAnswer written;
    // One path, or one a line where each jaw's template has a file of its own.
    const QFileInfoList files =
        exportStentBatch(valueOf(request), environment, written.error, &written.warning);
    if (files.isEmpty() && written.error.isEmpty()) written.error = "Nothing was written.";
    QStringList paths;
    for (const QFileInfo& file : files) paths << file.filePath();
    written.output = paths.join('\n').toStdString();
    return written;
  }
  return {.error = "Nothing was written: this request is not known."};
}

// The desktop's platform, which Qt takes where nothing else is asked for.
#if defined(Q_OS_WIN)
constexpr char kDesktopPlatform[] = "windows";
#elif defined(Q_OS_MACOS)
constexpr char kDesktopPlatform[] = "cocoa";
#else
constexpr char kDesktopPlatform[] = "xcb";
#endif

bool namesDisplay() {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
  return true;
#else
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#endif
}

// How long a batch run waits for the display's server to greet it. A server that takes the
// connection and never answers (a stalled forwarded display) would keep the desktop's platform,
// and with it the run, waiting for ever.
constexpr std::chrono::seconds kDisplayGreeting{3};

// Whether the X display named greets a client in time. The waiting connection is left to itself:
// the run ends without it.
bool displayGreets() {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
  return true;
#else
  auto greeted = std::make_shared<std::promise<bool>>();
  std::future<bool> greeting = greeted->get_future();
  std::thread([greeted] {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    greeted->set_value(xcb_connection_has_error(connection) == 0);
    xcb_disconnect(connection);
  }).detach();
  return greeting.wait_for(kDisplayGreeting) == std::future_status::ready && greeting.get();
#endif
}

// A platform that draws nowhere has a clipboard of its own, which ends with the run.
bool hasDesktopClipboard() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
         !QStringList{"minimal", "offscreen"}.contains(QGuiApplication::platformName());
}

}  // namespace

std::unique_ptr<QCoreApplication> makeBatchApplication(int& argc, char** argv,
                                                       const QString& request) {
  if (!answersOnClipboard(request) || !namesDisplay())
    return std::make_unique<QCoreApplication>(argc, argv);
  // Qt ends a run whose platforms all fail; the last one here needs no display.
  QByteArray platforms = qgetenv("QT_QPA_PLATFORM");
  if (platforms.isEmpty()) platforms = kDesktopPlatform;
  if (platforms.startsWith("xcb") && !displayGreets())
    return std::make_unique<QCoreApplication>(argc, argv);
  qputenv("QT_QPA_PLATFORM", platforms + ";minimal");
  return std::make_unique<QGuiApplication>(argc, argv);
}

bool isBatchRequest(const QString& argument) {
  return isCaseQuery(argument) || begins(argument, "-exportStentSTL=") ||
         begins(argument, "-exportPlanningCAD=") || begins(argument, "-exportPlanningSTL=");
}

int runBatch(const CommandLine& line) {
  logfile::setDiagnosticStream(std::cerr);
  DialogPrompts prompts;
  prompts.setUnattended(true);
  Translations translations;
  if (!line.language.isEmpty()) translations.loadTranslations(line.language);

  AccountSettings account;
  account.edition = line.edition();
  const CatalogueServices services(account, prompts);
  const QueryAnswer result = answer(line, {prompts, &services.catalogue, account.edition});

  // What a failure got as far as would pass for an answer.
  if (result.error.isEmpty()) std::cout << result.output << std::flush;
  if (!result.warning.isEmpty()) std::cerr << result.warning.toStdString() << '\n';
  if (!result.error.isEmpty()) std::cerr << result.error.toStdString() << '\n';
  if (!std::cout) std::cerr << "The answer could not be written to standard output.\n";
  const bool answered = result.error.isEmpty() && std::cout;
  if (answered && !result.clipboard.empty() &&
      !(hasDesktopClipboard() && copyTextToClipboard(result.clipboard, true))) {
    std::cerr << "The answer is on standard output only: no clipboard of a desktop could be "
                 "reached.\n";
  }
  return answered ? kExitNormal : kExitFailure;
}
