#include "shell/shell_server.h"

#include <QLocalSocket>
#include <algorithm>
#include <map>

#include "kernel/base/log.h"
#include "shell/local_account.h"
#include "shell/remote_sessions.h"
#include "shell/utf16_stream.h"
#include "support/files/files.h"
#include "support/files/platform.h"

namespace {

ShellJson success(const ShellJson& members = ShellJson::object()) {
  return {{"status", "OFF"}, {"parameters", members}};
}

ShellJson failure(const char* reason) { return {{"status", "ERROR"}, {"error", reason}}; }

/// The answers that never change, as there is no server.
const std::map<QString, ShellJson>& fixedAnswers() {
  static const std::map<QString, ShellJson> kAnswers = {
      {"getIsOnline", success({{"IsOnline", "0"}})},
      // Whatever else this said would overwrite what the user has entered in the case.
      {"getCaseInfo", success({{"is_onserver", "0"}})},
      {"getCaseAlias", success({{"alias", ""}})},
      {"getCaseIsInTransfer", success({{"transfer", "0"}})},
      {"getCasePermissions", success({{"perms", "canView,canEdit"}})},
      {"getServiceCenters", success({{"ServiceCenters", ""}})},
      {"getHasNewerSafeForCase", success({{"has_newer", false}})},
      {"getLastError", {{"status", "ZERO"}, {"ErrorInfo", {{"error", "No Error"}}}}},
      {"saveCase", success()},
      {"getHasNewerSafeForCaseAsync", nullptr},
      {"upLoadToServer", nullptr},
      {"shareSCC", nullptr},
      {"goodbye", nullptr},
  };
  return kAnswers;
}

}  // namespace

/// Reads one program's requests; it lives as long as its socket.
class ShellServer::Connection : public QObject {
 public:
  Connection(ShellServer& server, QLocalSocket& socket)
      : QObject(&socket), m_server(server), m_socket(socket) {
    connect(&socket, &QLocalSocket::readyRead, this, &Connection::read);
    connect(&socket, &QLocalSocket::disconnected, &socket, &QObject::deleteLater);
  }

 private:
  void read() {
    const QByteArray bytes = m_socket.readAll();
    bool realigned = false;
    const std::u16string text = m_stream.decode(bytes.toStdString(), realigned);
    if (realigned) m_splitter.abandon("its bytes were paired wrongly");
    const auto arrays = m_splitter.splitJsonArrays(text);
    for (const SkippedMessage& skipped : m_splitter.takeSkipped()) {
      noteUnreadable(skipped.units, skipped.reason);
    }
    for (const std::u16string& array : arrays) {
      const ShellJson request = firstObjectOf(QString::fromStdU16String(array).toStdString());
      if (!request.is_object()) noteUnreadable(array.size(), "it holds no object");
      if (!request.contains("command")) continue;
      ShellJson answer = m_server.answer(request);
      if (answer.is_null()) continue;
      answer["commandID"] = request.value("commandID", ShellJson());
      m_socket.write(QByteArray::fromStdString(messageText(answer)));
    }
  }

  static void noteUnreadable(std::size_t characters, const std::string& reason) {
    logfile::diagnostics() << "skipped a message of " << characters
                           << " characters from the program: " << reason << '\n';
  }

  ShellServer& m_server;
  QLocalSocket& m_socket;
  Utf16LeStream m_stream;
  JsonArraySplitter<char16_t> m_splitter;
};

ShellServer::ShellServer(LocalAccount& account) : m_account(account) {
  connect(&m_server, &QLocalServer::newConnection, this, &ShellServer::acceptConnections);
}

ShellServer::~ShellServer() {
  if (m_broker) m_broker->detach(m_account.userId(), this);
}

bool ShellServer::listen(QString& error) {
  m_server.setSocketOptions(QLocalServer::UserAccessOption);
  if (m_server.listen(makeTemporaryFileName(getTempFolder() + "/pipe-XXXXXX"))) return true;
  error = m_server.errorString();
  return false;
}

void ShellServer::acceptConnections() {
  while (QLocalSocket* socket = m_server.nextPendingConnection()) new Connection(*this, *socket);
}

void ShellServer::readPending() {
  m_server.waitForNewConnection(0);
  for (QLocalSocket* socket : m_server.findChildren<QLocalSocket*>()) {
    while (socket->state() == QLocalSocket::ConnectedState && socket->waitForReadyRead(0)) {
    }
  }
}

void ShellServer::joinRemoteSessions(RemoteSessionBroker& broker) {
  m_broker = &broker;
  broker.attach(
      m_account.userId(), [this](const ShellJson& command) { return pushCommand(command); }, this);
}

bool ShellServer::pushCommand(const ShellJson& command) {
  const QByteArray bytes = QByteArray::fromStdString(messageText(command));
  bool written = false;
  for (QLocalSocket* socket : m_server.findChildren<QLocalSocket*>()) {
    if (socket->state() == QLocalSocket::ConnectedState) written |= socket->write(bytes) > 0;
  }
  return written;
}

ShellJson ShellServer::answer(const ShellJson& request) {
  const QString command = answerText(request, "command");
  if (const auto fixed = fixedAnswers().find(command); fixed != fixedAnswers().end())
    return fixed->second;

  if (command == "ready") {
    return success({{"userID", m_account.userId()},
                    {"userDescription", m_account.userDescription()},
                    {"language", m_account.language()}});
  }
  if (command == "getUserName") {
    // The name of the user asked for: a case's owner or the partner is not always who asks.
    const QString id = answerText(request, "userID");
    if (id.isEmpty() || id == m_account.userId())
      return success({{"name", m_account.userDescription()}});
    const LocalPartner partner = m_account.partner();
    return id == partner.userId ? success({{"name", partner.name}})
                                : failure("This computer knows no user of that id.");
  }
  if (command == "getCredentials")
    return success({{"user", m_account.loginName()}, {"pass", m_account.password()}});
  if (command == "getListOfOnlineSharePartners") {
    const LocalPartner partner = m_account.partner();
    ShellJson list = ShellJson::array();
    if (!partner.userId.isEmpty()) {
      list.push_back({{"uid", partner.userId},
                      {"name", partner.name},
                      {"perms", "canView,canEdit"},
                      {"isOnline", "true"}});
    }
    return success({{"partnerList", list}});
  }
  if (command == "getCaseOwnerDescription") {
    // The case's owner, not the one who asks: the partner's program opens the user's case.
    const QString owner = m_account.caseOwner(answerText(request, "caseID"));
    return owner.isEmpty() ? failure("This user has no case of that id.")
                           : success({{"owner", owner}});
  }
  if (command == "getSettings")
    return success({{"app_settings", ShellJson::array({m_account.appSettings()})}});
  if (command == "createCase") return createCase(request);
  if (command == "startRemoteSession") return startRemoteSession(request);
  if (command == "endSession") {
    if (m_broker) m_broker->endSession(answerText(request, "sessionID"), m_account.userId());
    return nullptr;
  }
  if (command == "predefined_implants") {
    const auto text = [&](const char* key) -> QString {
      return answerText(request, key).replace("%26", "&");
    };
    return m_account.setPredefinedImplant(text("company"), text("series"))
               ? success()
               : failure("The settings file cannot be updated.");
  }
  if (command == "sendCaseComments") {
    const QString caseId = answerText(request, "caseID");
    QString message = answerText(request, "message");
    while (message.endsWith(QChar(0))) message.chop(1);
    if (!m_account.recordCaseComment(caseId, message))
      return failure("The comment cannot be recorded for this case.");
    emit caseCommentReceived(caseId, message);
    return success();
  }
  if (command == "sendEmailNotification") return sendEmailNotification(request);
  if (command == "reOpenCase") {
    emit reopenRequested();
    return nullptr;
  }
  return failure("The local shell does not offer this.");
}

ShellJson ShellServer::createCase(const ShellJson& request) {
  QString patient = answerText(request, "patientName");
  if (patient.isEmpty()) patient = answerText(request, "alias");
  // The program escapes quotes once more than JSON does.
  const QString id = m_account.createCase(patient.replace("\\\"", "\""));
  if (id.isEmpty()) return failure("The case folder cannot be created.");
  emit caseCreated(id);
  return success({{"caseID", id}, {"filePath", m_account.caseFolder(id)}});
}

ShellJson ShellServer::startRemoteSession(const ShellJson& request) {
  // This pipe serves one user: a request in another's name is not taken.
  if (answerText(request, "userID") != m_account.userId())
    return failure("A session is started in the name of the user of this program alone.");
  if (!m_broker) return failure("The local shell does not offer this.");
  const QString sessionId = m_broker->startSession(
      m_account.userId(), answerText(request, "remoteUserID"), answerText(request, "caseID"));
  if (sessionId.isEmpty()) return failure("The partner has no program open.");
  return success({{"sessionID", sessionId}});
}

ShellJson ShellServer::sendEmailNotification(const ShellJson& request) {
  const QString caseId = answerText(request, "caseID");
  const ShellJson* recipients = findAnswerValue(request, "recipients");
  if (!recipients || !recipients->is_array() || recipients->empty())
    return failure("The message names no recipient.");
  QStringList uids;
  for (const ShellJson& recipient : *recipients) uids << answerText(recipient, "recipientUID");
  // Nobody gets it unless everybody can.
  if (std::ranges::any_of(uids,
                          [&](const QString& uid) { return uid != m_account.partner().userId; }))
    return failure("The message names somebody with whom the case is not shared.");
  const QString text = answerText(request, "caseInfo") + "\n\n" + answerText(request, "message");
  for (const QString& uid : uids) {
    if (!m_account.recordCaseMessage(caseId, uid, text))
      return failure("The message cannot be recorded for this case.");
  }
  emit caseMessageSent(caseId, text);
  return success();
}
