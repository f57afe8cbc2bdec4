#include "shell/remote_sessions.h"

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
  return program->second.push(invitation) ? sessionId : QString();
}
