#include "shell/remote_sessions.h"

#include <algorithm>

#include "shell/remote_relay.h"

QString RemoteSessionBroker::startSession(const QString& requester, const QString& partner,
                                          const QString& caseId) {
  const auto program = m_programs.find(partner);
  if (requester.isEmpty() || partner == requester || program == m_programs.end()) return {};
  const QString sessionId = m_relay.openSession(requester, partner);
  // The partner's program reads "userID" as its own id and "remoteUserID" as the one who asks.
  const ShellJson invitation = {{"command", "startSessionPlanning"},
                                {"commandID", "SHELL_" + sessionId.toStdString()},
                                {"parameters",
                                 {{"caseID", caseId},
                                  {"userID", partner},
                                  {"remoteUserID", requester},
                                  {"sessionID", sessionId}}}};
  if (!program->second.push(invitation)) return {};
  m_sessions[sessionId] = {{requester, partner}, caseId, QDateTime::currentDateTimeUtc()};
  return sessionId;
}

void RemoteSessionBroker::endSession(const QString& sessionId, const QString& userId) {
  const auto found = m_sessions.find(sessionId);
  if (found == m_sessions.end() ||
      std::ranges::find(found->second.members, userId) == std::end(found->second.members))
    return;
  const Session ended = found->second;
  m_sessions.erase(found);
  if (m_ended) m_ended(ended.caseId, ended.started);
}
