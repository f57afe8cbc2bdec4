#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <map>

#include "comm/json_messages.h"

class RemoteRelay;

/// Starts remote sessions between the users of this computer: the relay learns the two members, and
/// the partner's program hears of the session on its own pipe.
class RemoteSessionBroker {
 public:
  /// Writes a command of the shell to one program; false when it could not be written.
  using Push = std::function<bool(const ShellJson& command)>;

  explicit RemoteSessionBroker(RemoteRelay& relay) : m_relay(relay) {}

  /// The program of `userId` hears the shell through `push`, until `owner` detaches it. A later
  /// program of the same user takes its place.
  void attach(const QString& userId, Push push, const void* owner = nullptr) {
    m_programs[userId] = {std::move(push), owner};
  }
  void detach(const QString& userId, const void* owner = nullptr) {
    if (const auto found = m_programs.find(userId);
        found != m_programs.end() && found->second.owner == owner)
      m_programs.erase(found);
  }

  /// The new session's id; empty where the partner has no program that could be told.
  QString startSession(const QString& requester, const QString& partner, const QString& caseId);
  /// A member has left: the session is over, and `ended` hears of it.
  void endSession(const QString& sessionId, const QString& userId);
  using Ended = std::function<void(const QString& caseId, const QDateTime& started)>;
  void onSessionEnded(Ended ended) { m_ended = std::move(ended); }

 private:
  struct Program {
    Push push;
    const void* owner = nullptr;
  };
  struct Session {
    QString members[2];
    QString caseId;
    QDateTime started;
  };

  RemoteRelay& m_relay;
  std::map<QString, Program> m_programs;
  std::map<QString, Session> m_sessions;
  Ended m_ended;
};
