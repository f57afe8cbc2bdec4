#pragma once

#include <QLocalServer>

#include "comm/json_messages.h"

class LocalAccount;
class RemoteSessionBroker;

/// The shell's end of the pipe. It answers from the local account, always as being offline, and
/// needs no window.
class ShellServer : public QObject {
  Q_OBJECT

 public:
  explicit ShellServer(LocalAccount& account);
  ~ShellServer() override;

  /// Listens on a new socket that only this user can open.
  bool listen(QString& error);
  /// The value for "-p=".
  QString pipeName() const { return m_server.fullServerName(); }

  /// Handles what the programs have sent and the event loop has not yet delivered.
  void readPending();

  /// Remote sessions start through `broker`, which reaches this user's program through this pipe.
  void joinRemoteSessions(RemoteSessionBroker& broker);
  /// Writes one of the shell's own commands to each program on this pipe; false when none took it.
  bool pushCommand(const ShellJson& command);

 signals:
  void caseCreated(const QString& caseId);
  void reopenRequested();
  /// A note, a comment or a status change that the program reported, once it is recorded.
  void caseCommentReceived(const QString& caseId, const QString& message);
  /// A message to the partner, with the case's identification, once it is recorded.
  void caseMessageSent(const QString& caseId, const QString& text);

 private:
  class Connection;

  void acceptConnections();
  /// The answer's members besides its id; null for a command that awaits none.
  ShellJson answer(const ShellJson& request);
  ShellJson createCase(const ShellJson& request);
  ShellJson startRemoteSession(const ShellJson& request);
  ShellJson sendEmailNotification(const ShellJson& request);

  LocalAccount& m_account;
  QLocalServer m_server;
  RemoteSessionBroker* m_broker = nullptr;
};
