#pragma once

#include <QLocalSocket>
#include <QPointer>
#include <chrono>
#include <map>
#include <optional>

#include "comm/comm_log.h"
#include "comm/json_messages.h"
#include "comm/remote/remote_channel.h"
#include "comm/web_host.h"

class IShellClient;
class QProgressDialog;
class UserPrompts;
class WebUploads;

struct CommOptions {
  /// The value of "-p="; empty in a run without a shell.
  QString serverName = {};
  /// A daemon never connects a second time.
  bool daemon = false;
  std::chrono::milliseconds waitDialogAfter = std::chrono::seconds(10);
  std::chrono::milliseconds giveUpAfter = std::chrono::seconds(300);
  /// Takes the communication log to the web host at the end; none sends nothing.
  WebUploads* uploads = nullptr;
};

struct ShellReply {
  enum Outcome { Answered, PipeBroken, Cancelled, TimedOut };

  Outcome outcome = PipeBroken;
  /// Null unless answered; there also when the status is a failure.
  ShellJson answer = {};
  /// The status was "OK" or "OFF".
  bool succeeded = false;
};

/// The pipe to the shell: requests go out as UTF-16LE, answers and the shell's own commands come in
/// as UTF-8. For the GUI thread only. The event loop runs while a request waits, so timers and
/// further requests can nest inside it.
class CCommObject : public QObject {
  Q_OBJECT

 public:
  /// Connects, and greets the shell if there is one.
  CCommObject(CommOptions options, IShellClient& client, UserPrompts& prompts);
  ~CCommObject() override;

  bool ensureConnected();
  /// The shell answered the greeting.
  bool isShellConnected() const { return m_shellReady; }
  /// The last successful answer had the status "OFF".
  bool isShellOffline() const { return m_shellOffline; }

  /// Sends `command` with a new id and the members of the object `members`, and waits for its
  /// answer. User input is held back until the wait dialog shows.
  ShellReply executeJSON(const QString& command, const ShellJson& members);
  /// The same without waiting; true when it was written.
  bool sendJSON(const QString& command, const ShellJson& members);

  /// Enters a remote session; refused during another one unless forced.
  bool applyConnectionSettings(const QString& sessionId, const QString& userId,
                               const QString& partnerId, bool force);
  bool isSessionActive() const { return m_remote.isSessionActive(); }
  /// The partner has gone: the session's messages stop both ways.
  void clearSessionID() { m_remote.close(); }
  const RemoteSessionIds& remoteSession() const { return m_remote.ids(); }
  RemoteChannel& remoteChannel() { return m_remote; }

  /// Asks the shell for a session with `partnerId` on the case and enters it. False, changing
  /// nothing, when the shell grants none.
  bool startRemoteSession(const QString& userId, const QString& caseId, const QString& partnerId);
  /// Tells the partner and the shell that this side leaves, gives the message a second to go out,
  /// then closes the channel and drops what it did not send. Always true.
  bool endSession();

  /// Whether the statistics may hold what names the patient; the shell's rules say so.
  void setSharesPersonalTexts(bool shares) { m_sharesPersonalTexts = shares; }
  /// Posts the communication log to the web host's statistics, where a key for them is set and
  /// the host may be sent to. Always true.
  bool postCommStatistics();

  const CommLog& log() const { return m_commLog; }
  CommLog& log() { return m_commLog; }
  IShellClient& client() const { return m_client; }
  UserPrompts& prompts() const { return m_prompts; }

 private:
  void greet();
  bool write(const ShellJson& message);
  void reportBrokenPipe();
  ShellReply::Outcome waitForAnswer(const QString& command, const std::optional<ShellJson>& answer);
  void showWaitDialog(const QString& command);

  void pipeReadyRead();
  void noteUnreadable(std::size_t bytes, const std::string& reason);
  void enqueueAnswer(ShellJson answer);
  void runShellCommand(const ShellJson& message);
  void startSessionPlanning(const ShellJson& message);
  void writePipeAnswer(const ShellJson& message, bool echoIds);

  CommOptions m_options;
  IShellClient& m_client;
  UserPrompts& m_prompts;
  CommLog m_commLog;
  QPointer<QProgressDialog> m_progress;

  QLocalSocket m_pipe;
  JsonArraySplitter<char> m_splitter;
  /// A request is lost with its connection, even when a new one is made while it waits.
  int m_disconnections = 0;
  /// The requests that wait, by id, each with its answer once that is in.
  std::map<QString, std::optional<ShellJson>> m_awaited;
  bool m_shellReady = false;
  bool m_shellOffline = false;

  bool m_sharesPersonalTexts = false;

  ProxySettings m_proxy;
  RemoteChannel m_remote;
};
