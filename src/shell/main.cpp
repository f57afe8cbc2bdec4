// tarvelune-shell [DICOM_FOLDER]
#include <QApplication>
#include <iostream>
#include <string_view>

#include "controls/dialog_placement.h"
#include "shell/local_account.h"
#include "shell/program_launcher.h"
#include "shell/remote_relay.h"
#include "shell/remote_sessions.h"
#include "shell/service_pages.h"
#include "shell/shell_window.h"
#include "support/prompts/dialog_prompts.h"

namespace {

constexpr char kHelp[] =
    "Usage: tarvelune-shell [DICOM_FOLDER]\n"
    "\n"
    "The local shell: lists the cases of this user, keeps their store and starts the planning\n"
    "program, tarvelune, on them. With DICOM_FOLDER it begins a new case from the CT series in\n"
    "that folder at once. The cases and the settings live in ~/.local/share/Tarvelune, or in\n"
    "$TARVELUNE_DATA_ROOT when it is set.\n"
    "\n"
    "  --help, -h    show this text\n";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (const std::string_view argument = argv[i]; argument == "--help" || argument == "-h") {
      std::cout << kHelp;
      return 0;
    }
  }
  QCoreApplication::setOrganizationName("Tarvelune");
  QCoreApplication::setApplicationName("Tarvelune Shell");
  QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
  QApplication application(argc, argv);

  DialogPrompts prompts;
  LocalAccount account;
  if (QString error; !account.load(error)) {
    prompts.warn(error, "Tarvelune");
    return 1;
  }
  // The web service's pages, for the programs of this shell alone.
  LocalWebHost webHost;
  const ServicePages pages(webHost, account);
  // Remote sessions between the two users of this computer.
  RemoteRelay relay;
  relay.serveOn(webHost);
  RemoteSessionBroker sessions(relay);
  // After the sessions, which its programs leave when they end.
  ProgramLauncher launcher(QCoreApplication::applicationDirPath() + "/tarvelune", account, prompts);
  launcher.setRemoteSessions(sessions);
  if (QString error; webHost.listen(error)) launcher.setWebHost(webHost.address());
  ShellWindow window(account, launcher, prompts);
  prompts.setMainWindow(&window);

  // A program cannot save without its shell, so the shell stays until the last one has ended.
  QApplication::setQuitOnLastWindowClosed(false);
  const auto quitWhenIdle = [&] {
    if (!launcher.isBusy() && !window.isVisible()) QCoreApplication::quit();
  };
  QObject::connect(&application, &QApplication::lastWindowClosed, quitWhenIdle);
  QObject::connect(&launcher, &ProgramLauncher::programEnded, quitWhenIdle);

  placeInMiddleOfScreen(window);
  window.show();
  if (const QString folder = QCoreApplication::arguments().value(1); !folder.isEmpty()) {
    launcher.startNewCase(folder);
  }
  return QApplication::exec();
}
