/*
 * Sets up the connection to the shell application, stores it in the account and answers its
 * callbacks. connectShell() runs the steps in a fixed order: connect, fetch the service centers,
 * load the account, then apply its privacy setting. The other methods work on that stored
 * connection or serve what the shell asks for.
 */
#include "app/shell_link.h"

#include <QCoreApplication>

#include "app/application.h"
#include "comm/comm_object.h"
#include "comm/old_comm_object.h"
#include "planning/account_settings.h"
#include "planning/case/case_session.h"
#include "planning/storage/case_storage.h"
#include "planning/views/slice_views.h"
#include "planning/window_interfaces.h"
#include "storage/case_paths.h"
#include "support/commands/application_event.h"
#include "support/gui/waiting.h"
#include "views/view.h"

// The connection calls back into this object.
ShellLink::~ShellLink() {
  // Given up before the wait, so that the account no longer offers a connection while the uploads
  // finish. The connection was lent m_uploads by address.
  m_app.getDoc().account().shell.reset();
  m_uploads.waitForAll();
}

void ShellLink::connectShell() {
  const CommandLine& line = m_app.commandLine();
  // Without a pipe name the program runs without a shell, and account.shell is not set here.
  if (line.pipeName.isEmpty()) return;

  CTarveluneDoc& doc = m_app.getDoc();
  AccountSettings& account = doc.account();
  auto connection = std::make_unique<CCommObject>(
      CommOptions{.serverName = line.pipeName, .daemon = line.daemon, .uploads = &m_uploads}, *this,
      doc.prompts());
  // Taken before the move, which passes ownership on but leaves the object at its address.
  CCommObject& pipe = *connection;
  account.shell = std::make_shared<zarn::OldCommObject>(std::move(connection));
  m_interface->setCommObject(account.shell);
  // The pointer stays set even when the connection failed, so a non-null shell alone does not mean
  // a live one.
  if (!account.shell->isShellConnected()) return;

  if (!account.shell->getServiceCenters(getUserId(), getCaseId(), {}, account.serviceCentersText)) {
    doc.prompts().infoSlot("failed to get scc from shell!");
  }
  account.loadFromShell();
  // Comes after loadFromShell(), so that the setting is read once the account is loaded.
  pipe.setSharesPersonalTexts(account.phiDataControl().sendNameToServer);
}

void ShellLink::checkNewSave() {
  const CTarveluneDoc& doc = m_app.getDoc();
  if (doc.account().shell && doc.storage().isCaseOnServer() && !doc.storage().isCaseOfOtherUser()) {
    doc.account().shell->getHasNewerSafeForCaseAsync(getUserId(), getCaseId());
  }
}

bool ShellLink::isShellAlive() {
  // A copy of the shared pointer keeps the connection alive during the pauses, in which the GUI
  // goes on working.
  const auto shell = m_app.getDoc().account().shell;
  if (m_app.isDaemon()) return false;
  // Tries at once, then after 1200, then after 3000 more. Without a shell it goes straight to the
  // warning.
  for (const int pause : {0, 1200, 3000}) {
    if (!shell) break;
    if (pause > 0) keepGuiResponsive(pause);
    if (shell->ensureConnected()) return true;
  }
  m_app.getDoc().prompts().infoSlot(
      CTarveluneApp::tr("Critical Error: The required shell application is non-responsive."),
      CTarveluneApp::tr(
          "The connection to the shell application is non-functional.Please save the document as "
          "soon as possible, close this application,and restart the software"),
      true);
  return false;
}

QString ShellLink::getUserId() const { return m_app.getDoc().account().getUserId(); }

QString ShellLink::getCaseId() const {
  const QString& file = m_app.commandLine().caseFile;
  return file.isEmpty() ? m_app.getDoc().session().getCaseID() : getCaseFolderName(file);
}

void ShellLink::shellGreeted(const ShellGreeting& greeting) {
  AccountSettings& account = m_app.getDoc().account();
  // A value missing from the greeting leaves the present one as it was.
  account.userId = greeting.userId.value_or(account.userId);
  account.userDescription = greeting.userDescription.value_or(account.userDescription);
  if (greeting.language) m_app.loadTranslations(*greeting.language);
}

void ShellLink::postShellEvent(std::unique_ptr<CTarveluneEvent> event, int priority) {
  // Qt's queue takes ownership of the released event and deletes it after delivery.
  QCoreApplication::postEvent(qApp, event.release(), priority);
}

void ShellLink::setPendingSessionEntry() {
  // A case that is still being opened enters the session when it is on screen.
  CTarveluneDoc& doc = m_app.getDoc();
  if (doc.session().getFilePath().isEmpty() || !doc.account().shell) return;
  // Queued directly, so it goes out even with mirroring off. The closing zero byte ends the id for
  // senderOf().
  doc.account().shell->queueRemoteMessage(
      "enterSession=" + doc.account().getUserId().toStdString() + '\0', false);
}

QWidget* ShellLink::waitDialogParent() const { return m_app.getDoc().window().widget(); }

bool ShellLink::saveVolumeViewImage(const QString& path, int longerSide) {
  CTarveluneView* view = m_app.getDoc().sliceViews().getVolumeView();
  // False also when there is no volume view.
  return view && view->saveImage(path, longerSide);
}

bool ShellLink::saveMainWindowImage(const QString& path, int width) {
  return m_app.grabMainWindowImage(width, false).save(path, "PNG");
}
