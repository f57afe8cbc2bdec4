/*
 * Talks with the shell over a local socket and keeps the remote session in step with it. A request
 * passes through makeRequest, the log and write; executeJSON then runs the event loop until
 * pipeReadyRead has put the answer with the same command id into the request's slot in m_awaited,
 * or until a deadline, a cancel or a lost connection ends the wait. Messages that hold a command
 * go to runShellCommand instead, which may answer on the pipe, post events to the client or open
 * the remote channel. Nested waits share m_awaited, the splitter and the wait dialog, so
 * everything has to stay on one thread.
 */
#include "comm/comm_object.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QTimer>
#include <QtEndian>
#include <climits>
#include <numeric>

#include <QNetworkRequest>

#include "comm/order_forms.h"
#include "comm/shell_client.h"
#include "comm/web_uploads.h"
#include "kernel/base/log.h"
#include "support/commands/application_event.h"
#include "support/prompts/user_prompts.h"
#include "support/settings/version.h"

namespace {

// Limits each wait for progress, not the whole write: a large message that keeps draining may take
// longer in sum.
constexpr int kWriteTimeoutMilliseconds = 5000;
// Qt delivers posted events of higher priority first, so an event queued with this one comes after
// the others that wait.
constexpr int kLowestPriority = INT_MIN;
/// How long a leaving side waits at most for the lines before its leave to be stored.
constexpr int kLeaveMilliseconds = 5000;

// The counter is shared by every instance in the process and is not atomic, which the single
// thread allows. `members` is merged at the top level, so a member named like one set here
// replaces it. The first request of a run gets "ID_1".
ShellJson makeRequest(const QString& command, const ShellJson& members) {
  static int nextCommandId = 1;
  ShellJson request = {{"command", command},
                       {"commandID", "ID_" + std::to_string(nextCommandId++)}};
  if (members.is_object()) request.update(members);
  return request;
}

/// Tells support staff which request is stuck.
int requestCode(const QString& command) {
  // Adds up the character codes and keeps the last three digits: "ready" gives 533, "endSession"
  // gives 1051 and so 51. Two commands can share a code.
  const QByteArray name = command.toLatin1();
  return std::accumulate(name.begin(), name.end(), 0) % 1000;
}

// Copies the member with its JSON type, so a numeric command id goes back as a number, where
// answerText would give an empty text.
ShellJson memberOrNull(const ShellJson& message, std::string_view key) {
  const ShellJson* member = findAnswerValue(message, key);
  return member ? *member : ShellJson();
}

}  // namespace

// The greeting waits for an answer, so the event loop can run before the constructor returns, and
// the client must be able to take events and calls by then.
CCommObject::CCommObject(CommOptions options, IShellClient& client, UserPrompts& prompts)
    : m_options(std::move(options)),
      m_client(client),
      m_prompts(prompts),
      m_remote([this](std::unique_ptr<CTarveluneEvent> event) {
        m_client.postShellEvent(std::move(event), Qt::NormalEventPriority);
      }) {
  // Connected before connectToServer, so that neither data nor the loss of the first connection
  // goes unseen.
  connect(&m_pipe, &QLocalSocket::readyRead, this, &CCommObject::pipeReadyRead);
  connect(&m_pipe, &QLocalSocket::disconnected, this, [this] {
    // A wait compares this count with the one it began with; the socket's state alone would hide a
    // loss that a new connection followed.
    ++m_disconnections;
    // The rest of a half-read message will not come any more and must not be joined to the first
    // bytes of a new connection.
    m_splitter = {};
    // Put off to the event loop, as the signal can arise inside a write that is still at work.
    // With `this` as context the call lapses if the object goes first.
    QTimer::singleShot(0, this, [this] { m_client.pipeDisconnected(); });
  });
  m_pipe.connectToServer(m_options.serverName);
  if (ensureConnected()) greet();
}

CCommObject::~CCommObject() {
  postCommStatistics();
  // The handler of the disconnect must not run during teardown, where it would schedule a call to
  // the client.
  m_pipe.disconnect(this);
  m_pipe.disconnectFromServer();
  // The parent window may have deleted the dialog already; the QPointer is null then, and the
  // delete does nothing.
  delete m_progress;
}

// True also when nothing was sent, so the result tells a caller nothing about the upload.
bool CCommObject::postCommStatistics() {
  const QString key = kCommStatisticsKey.value();
  if (!m_options.uploads || key.isEmpty()) return true;
  const QUrl target = webHostUrl(shellWebHost(), "/stat/postCommStat.php");
  if (QString reason; !mayPostLogin(target, reason)) {
    logfile::diagnostics() << "no statistics sent to " << target.host().toStdString()
                           << ": it is neither https nor this computer\n";
    return true;
  }
  QNetworkRequest request(target);
  request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
  const QString xml = QString::fromStdString(m_commLog.text(m_sharesPersonalTexts));
  m_options.uploads->post(request, encodeForm(commStatisticsForm(xml, key, m_client.getUserId())));
  return true;
}

// Starts an attempt only from the unconnected state. One still in progress counts as success here,
// while write insists on a connection that stands.
bool CCommObject::ensureConnected() {
  if (m_pipe.state() == QLocalSocket::UnconnectedState && !m_options.daemon) {
    m_pipe.connectToServer(m_options.serverName);
  }
  return m_pipe.state() != QLocalSocket::UnconnectedState;
}

void CCommObject::greet() {
  const ShellReply reply =
      executeJSON("ready", {{"parameters", {{"appVersion", getVersionString()}}}});
  // Without a successful greeting the proxy keeps its defaults, the client is not told and
  // isShellConnected stays false.
  if (!reply.succeeded) return;

  // Keeps a missing member apart from an empty one, which answerText cannot do: the first becomes
  // nullopt, the second an empty string.
  const auto text = [&](std::string_view key) -> std::optional<QString> {
    QString value;
    if (!readAnswerValue(reply.answer, key, value)) return std::nullopt;
    return value;
  };
  // Only stored here; applyConnectionSettings puts it to use when a session is entered.
  m_proxy = {answerText(reply.answer, "proxyHost"), answerText(reply.answer, "proxyPort"),
             answerText(reply.answer, "proxyUser"), answerText(reply.answer, "proxyPassword")};
  m_client.shellGreeted({text("userID"), text("userDescription"), text("language")});
  m_shellReady = true;
}

bool CCommObject::write(const ShellJson& message) {
  if (m_pipe.state() != QLocalSocket::ConnectedState) return false;
  const QString text = QString::fromStdString(messageText(message));
  // Each UTF-16 unit takes two bytes, so a text of 30 units makes 60, with no byte order mark or
  // terminator. The conversion fixes the byte order whatever the machine's own is.
  QByteArray bytes(2 * text.size(), Qt::Uninitialized);
  qToLittleEndian<quint16>(text.utf16(), text.size(), bytes.data());
  if (m_pipe.write(bytes) != bytes.size()) return false;

  // The program may end right after a command that awaits no answer, so nothing stays buffered.
  const int disconnections = m_disconnections;
  m_pipe.flush();
  while (m_pipe.bytesToWrite() > 0 && m_pipe.waitForBytesWritten(kWriteTimeoutMilliseconds)) {
  }
  // An empty buffer alone proves nothing, since a lost connection can empty it too; the count of
  // disconnections tells the two apart.
  return m_pipe.bytesToWrite() == 0 && disconnections == m_disconnections;
}

void CCommObject::reportBrokenPipe() { m_prompts.infoSlot("communication failed. (broken pipe?)"); }

// Makes no slot in m_awaited, so an answer that comes anyway is dropped by enqueueAnswer.
bool CCommObject::sendJSON(const QString& command, const ShellJson& members) {
  const ShellJson request = makeRequest(command, members);
  m_commLog.addRequest(request);
  const bool written = write(request);
  if (!written) reportBrokenPipe();
  return written;
}

ShellReply CCommObject::executeJSON(const QString& command, const ShellJson& members) {
  const ShellJson request = makeRequest(command, members);
  const CommLog::Entry entry = m_commLog.addRequest(request);
  QElapsedTimer watch;
  watch.start();

  ShellReply reply;
  // The slot must exist before the request goes out, as enqueueAnswer drops an answer whose id it
  // does not find. Nested requests may add and erase their own slots meanwhile; a std::map keeps
  // this iterator and the reference passed on valid.
  const auto slot = m_awaited.try_emplace(answerText(request, "commandID")).first;
  // A failed write leaves the outcome at its default, PipeBroken.
  if (write(request)) reply.outcome = waitForAnswer(command, slot->second);
  if (slot->second) reply.answer = std::move(*slot->second);
  m_awaited.erase(slot);

  if (reply.outcome == ShellReply::PipeBroken) reportBrokenPipe();
  if (reply.outcome == ShellReply::Cancelled) m_commLog.addCancel(entry, watch.elapsed());
  if (reply.outcome == ShellReply::Answered) {
    m_commLog.addAnswer(entry, reply.answer, watch.elapsed());
    const QString status = answerText(reply.answer, "status");
    reply.succeeded = status == "OK" || status == "OFF";
    // A failure status leaves the flag as the last success set it.
    if (reply.succeeded) m_shellOffline = status == "OFF";
  }
  return reply;
}

// `answer` refers to the slot in m_awaited, so it fills while processEvents runs pipeReadyRead;
// nothing in this method sets it.
ShellReply::Outcome CCommObject::waitForAnswer(const QString& command,
                                               const std::optional<ShellJson>& answer) {
  const QDeadlineTimer showDialog(m_options.waitDialogAfter);
  const QDeadlineTimer giveUp(m_options.giveUpAfter);
  const int disconnections = m_disconnections;
  // An answer wakes the loop by itself; this wakes it to look at the deadlines.
  QTimer tick;
  tick.start(50);

  bool cancelled = false;
  // Nested waits share one dialog, and a wait may hide it or heed its cancel only once its own
  // delay has passed. If an inner wait hides it, an outer one that is also past its delay shows it
  // again on its next pass.
  bool dialogIsOurs = false;
  while (!answer && disconnections == m_disconnections && !cancelled && !giveUp.hasExpired()) {
    QEventLoop::ProcessEventsFlags flags = QEventLoop::WaitForMoreEvents;
    if (showDialog.hasExpired()) {
      if (!m_progress || !m_progress->isVisible()) showWaitDialog(command);
      dialogIsOurs = true;
    } else {
      // Input stays queued in this phase, so the user cannot start something new in the middle of
      // a request.
      flags |= QEventLoop::ExcludeUserInputEvents;
    }
    QCoreApplication::processEvents(flags);
    cancelled = dialogIsOurs && m_progress && m_progress->wasCanceled();
  }
  if (dialogIsOurs && m_progress) m_progress->hide();

  // Tested first, so an answer that came in the same pass as a cancel or a disconnect still
  // counts.
  if (answer) return ShellReply::Answered;
  if (cancelled) return ShellReply::Cancelled;
  return disconnections == m_disconnections ? ShellReply::TimedOut : ShellReply::PipeBroken;
}

void CCommObject::showWaitDialog(const QString& command) {
  if (!m_progress) {
    m_progress =
        new QProgressDialog(m_client.waitDialogParent(), Qt::Dialog | Qt::CustomizeWindowHint);
    // Equal ends give a busy bar, since there is no progress to measure.
    m_progress->setRange(0, 0);
    m_progress->setWindowModality(Qt::WindowModal);
  }
  const QString label =
      QCoreApplication::translate("MessageProgress", "Please wait: System is updating ") +
      QString(" (Request:%1)").arg(requestCode(command));
  // Clears the cancelled state of an earlier wait, which would otherwise end this one on its first
  // pass.
  m_progress->reset();
  m_progress->setLabelText(label);
  m_progress->setMinimumWidth(m_progress->fontMetrics().horizontalAdvance(label) * 3 / 2);
  m_progress->show();
}

void CCommObject::pipeReadyRead() {
  // A read may end inside a message or even inside a character; the splitter holds the beginning
  // until the next call.
  const auto arrays = m_splitter.splitJsonArrays(m_pipe.readAll().toStdString());
  for (const SkippedMessage& skipped : m_splitter.takeSkipped()) {
    noteUnreadable(skipped.units, skipped.reason);
  }
  for (const std::string& array : arrays) {
    ShellJson message = firstObjectOf(array);
    if (!message.is_object()) {
      logfile::diagnostics() << "object type not resolved\n";
      noteUnreadable(array.size(), "it holds no object");
      continue;
    }
    logfile::sstream() << "working on command=" << withSecretsMasked(message).dump() << '\n';
    // The search goes to any depth, so a member of that name anywhere in the message makes it a
    // command and not an answer.
    if (findAnswerValue(message, "command")) {
      runShellCommand(message);
    } else {
      enqueueAnswer(std::move(message));
    }
  }
}

void CCommObject::noteUnreadable(std::size_t bytes, const std::string& reason) {
  logfile::diagnostics() << "skipped a message of " << bytes << " bytes from the shell: " << reason
                         << '\n';
  m_commLog.addUnreadable(bytes, reason);
}

void CCommObject::enqueueAnswer(ShellJson answer) {
  // An id without a slot belongs to a request that was sent without waiting, cancelled or timed
  // out, and its answer is dropped. A second answer to the same id does not replace the first.
  const auto slot = m_awaited.find(answerText(answer, "commandID"));
  if (slot != m_awaited.end() && !slot->second) slot->second.emplace(std::move(answer));
}

void CCommObject::runShellCommand(const ShellJson& message) {
  const QString command = answerText(message, "command");
  const auto post = [&](int number, int priority) {
    m_client.postShellEvent(std::make_unique<CTarveluneEvent>(number, message), priority);
  };
  logfile::diagnostics() << "operating on " << command.toStdString() << '\n';

  if (command == "hasNewerSaveOnServer") {
    post(CTarveluneEvent::NewerSaveOnServer, Qt::NormalEventPriority);
  } else if (command == "openCase") {
    writePipeAnswer(message, true);
  } else if (command == "startSessionPlanning") {
    startSessionPlanning(message);
  } else if (command == "rejectSessionPlanning") {
    // Answered before the event is posted, so the shell's "OK" does not depend on what the client
    // makes of it.
    writePipeAnswer(message, false);
    post(CTarveluneEvent::RejectRemoteAssistance, kLowestPriority);
  } else if (command == "acceptSessionPlanning") {
    writePipeAnswer(message, false);
    post(CTarveluneEvent::AcceptRemoteAssistance, kLowestPriority);
  }
}

// Writes no answer to the pipe. With case 7 open and no session running, an offer for case 7 is
// entered at once, while one for case 8 becomes an invitation.
void CCommObject::startSessionPlanning(const ShellJson& message) {
  if (answerText(message, "caseID") != m_client.getCaseId()) {
    logfile::diagnostics() << "operating on startRemoteAssistance\n";
    m_client.postShellEvent(
        std::make_unique<CTarveluneEvent>(CTarveluneEvent::InviteToRemoteAssistance, message),
        kLowestPriority);
    return;
  }
  if (isSessionActive()) {
    // The session that runs is not left unasked: the user chooses, as for another case.
    logfile::diagnostics() << "a session on the open case was offered during another one\n";
    m_client.postShellEvent(
        std::make_unique<CTarveluneEvent>(CTarveluneEvent::InviteToRemoteAssistance, message),
        kLowestPriority);
    return;
  }
  // Without a channel there is no session to take part in, and nothing to announce.
  if (!applyConnectionSettings(answerText(message, "sessionID"), answerText(message, "userID"),
                               answerText(message, "remoteUserID"), false))
    return;
  m_client.postShellEvent(std::make_unique<CTarveluneEvent>(CTarveluneEvent::ParticipateSession),
                          kLowestPriority);
  m_client.setPendingSessionEntry();
}

// Without `echoIds` both ids are sent as null and not left out, so the answer keeps one shape.
void CCommObject::writePipeAnswer(const ShellJson& message, bool echoIds) {
  const auto id = [&](std::string_view key) {
    return echoIds ? memberOrNull(message, key) : ShellJson();
  };
  const ShellJson answer = {{"commandID", memberOrNull(message, "commandID")},
                            {"status", "OK"},
                            {"parameters", {{"caseID", id("caseID")}, {"userID", id("userID")}}}};
  if (!write(answer)) logfile::diagnostics() << "WriteFile failed\n";
}

bool CCommObject::applyConnectionSettings(const QString& sessionId, const QString& userId,
                                          const QString& partnerId, bool force) {
  // Tested before anything changes, so a refusal leaves the proxy and the channel as they were.
  if (isSessionActive() && !force) return false;
  applyProxy(m_proxy);
  return m_remote.open({sessionId, userId, partnerId}, shellWebHost());
}

bool CCommObject::startRemoteSession(const QString& userId, const QString& caseId,
                                     const QString& partnerId) {
  if (!ensureConnected()) return false;
  // An explicit object, so that three empty arguments still send {} and not null.
  ShellJson parameters = ShellJson::object();
  for (const auto& [key, value] :
       {std::pair{"caseID", caseId}, {"userID", userId}, {"remoteUserID", partnerId}}) {
    if (!value.isEmpty()) parameters[key] = value;
  }
  const ShellReply reply = executeJSON("startRemoteSession", {{"parameters", parameters}});
  QString sessionId;
  // The session id decides, not the status: an answer without one as a string grants nothing.
  if (reply.outcome != ShellReply::Answered ||
      !readAnswerValue(reply.answer, "sessionID", sessionId))
    return false;
  if (!applyConnectionSettings(sessionId, userId, partnerId, true)) return false;
  m_client.postShellEvent(std::make_unique<CTarveluneEvent>(CTarveluneEvent::ParticipateSession),
                          Qt::NormalEventPriority);
  return true;
}

bool CCommObject::endSession() {
  // A copy, because events handled in the loop below may close the channel before the shell is
  // told the ids.
  const RemoteSessionIds ids = m_remote.ids();
  m_remote.queueRemoteMessage("leaveSession=" + m_client.getUserId().toStdString(), false);
  m_remote.hurry();
  // The leave comes last in the queue: lines that the second did not carry away are waited for a
  // little longer while the session runs, or the partner would wait for good.
  const QDeadlineTimer grace(1000);
  const QDeadlineTimer limit(kLeaveMilliseconds);
  // Lasts the full first second even with an empty queue. Lines gone after 0.3 s end it at 1 s,
  // lines gone after 2 s at about 2 s, and lines that never go at 5 s.
  while (!grace.hasExpired() ||
         (isSessionActive() && m_remote.queuedLines() > 0 && !limit.hasExpired())) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 125);
  }
  ShellJson parameters = {{"userID", m_client.getUserId()}, {"caseID", m_client.getCaseId()}};
  if (!ids.sessionId.isEmpty()) parameters["sessionID"] = ids.sessionId;
  if (!ids.partnerId.isEmpty()) parameters["toUserID"] = ids.partnerId;
  sendJSON("endSession", {{"parameters", parameters}});
  m_remote.close();
  // What did not go out in time must not reach a later session, perhaps on another case.
  m_remote.dropQueue();
  return true;
}
