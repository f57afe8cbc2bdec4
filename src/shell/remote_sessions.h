#pragma once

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

  /// The program of `userId` hears the shell through `push`, until it is detached.
  void attach(const QString& userId, Push push) { m_programs[userId] = std::move(push); }
  void detach(const QString& userId) { m_programs.erase(userId); }

  /// The new session's id; empty where the partner has no program that could be told.
  QString startSession(const QString& requester, const QString& partner, const QString& caseId);

 private:
  RemoteRelay& m_relay;
  std::map<QString, Push> m_programs;
};
