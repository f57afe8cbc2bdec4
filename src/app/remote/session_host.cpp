/*
 * Gives the dialog for choosing a remote session its access to the program: shell, prompts, user,
 * open case, saving and opening. The methods pass each request on to the document and keep no
 * state; participate() leads by way of an event to RemoteReplay::beginSession().
 */
#include "app/remote/session_host.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

#include "comm/shell_interface.h"
#include "planning/account_settings.h"
#include "planning/case/case_session.h"
#include "planning/storage/case_storage.h"
#include "planning/tarvelune_doc.h"
#include "support/commands/application_event.h"
#include "support/files/case_folders.h"

// Borrowed from the account's shared pointer, so not to be stored; null without a shell.
zarn::ICommObject* RemoteSessionHost::shell() const { return m_doc.account().shell.get(); }

UserPrompts& RemoteSessionHost::prompts() const { return m_doc.prompts(); }

QString RemoteSessionHost::userId() const { return m_doc.account().getUserId(); }

QString RemoteSessionHost::openCaseId() const {
  return m_doc.session().getFilePath().isEmpty() ? QString() : m_doc.session().getCaseID();
}

QString RemoteSessionHost::openCaseOwner() const {
  return m_doc.session().getFilePath().isEmpty() ? QString() : m_doc.session().getUserID();
}

bool RemoteSessionHost::saveOpenCase() { return m_doc.storage().saveCase(false, true, true); }

bool RemoteSessionHost::openSessionCase(const QString& caseId) {
  // The id comes from the shell on behalf of another user: it may only name a folder of our own.
  static const QRegularExpression plainId("^[0-9A-Za-z_-]+$");
  // "case_12" passes, while "../x" fails on its dots and slash before any path is built.
  if (!plainId.match(caseId).hasMatch()) return false;
  const QString file = findCaseFileInFolder(getCasesFolder() + "/" + userId() + "/" + caseId);
  return !file.isEmpty() && m_doc.storage().openCase(file);
}

// postEvent takes ownership, and the session begins only when the event loop delivers it.
void RemoteSessionHost::participate() {
  QCoreApplication::postEvent(qApp, new CTarveluneEvent(CTarveluneEvent::ParticipateSession));
}
