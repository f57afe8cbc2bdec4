#pragma once

#include <QByteArray>
#include <QString>
#include <map>
#include <utility>

#include "shell/local_web_host.h"

/// The web host's side of remote sessions. Each session knows its two members; what one sends waits
/// for the other until that one polls, and is handed out once. The lines pass as they came. The
/// relay keeps its sessions while its web host is stopped and started again.
class RemoteRelay {
 public:
  /// The answer to a send that has been stored.
  static constexpr char kStored[] = "OK!";
  /// The answer to a poll when nothing waits.
  static constexpr char kNothing[] = "NO DATA";

  /// Serves "/remote/sendData.php" and "/remote/pollData.php" on `host`.
  void serveOn(LocalWebHost& host);

  /// A new session of these two users, with a random id of 128 bits.
  QString openSession(const QString& firstUser, const QString& secondUser);
  bool isMember(const QString& sessionId, const QString& userId) const;
  /// The lines that wait for `userId`.
  int waitingLines(const QString& sessionId, const QString& userId) const;

  /// Appends the lines of the body's "data=" to the queue of the recipient "to_id". Refused unless
  /// both "user_id" and "to_id" belong to the session.
  WebAnswer send(const WebRequest& request);
  /// The lines waiting for "user_id", or "NO DATA"; refused for anyone not in the session.
  WebAnswer poll(const WebRequest& request);

 private:
  struct Session {
    QString members[2];
    std::map<QString, QByteArray> waiting;
  };

  std::map<QString, Session> m_sessions;
};
