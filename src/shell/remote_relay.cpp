#include "shell/remote_relay.h"

#include <QUuid>

namespace {

WebAnswer refused() { return WebAnswer::error(403, "Forbidden"); }

QString queryValue(const WebRequest& request, const char* name) {
  return request.query.queryItemValue(name, QUrl::FullyDecoded);
}

}  // namespace

void RemoteRelay::serveOn(LocalWebHost& host) {
  host.route("/remote/sendData.php", [this](const WebRequest& request) { return send(request); });
  host.route("/remote/pollData.php", [this](const WebRequest& request) { return poll(request); });
}

QString RemoteRelay::openSession(const QString& firstUser, const QString& secondUser) {
  const QString id = QUuid::createUuid().toString(QUuid::Id128);
  m_sessions[id].members[0] = firstUser;
  m_sessions[id].members[1] = secondUser;
  return id;
}

bool RemoteRelay::isMember(const QString& sessionId, const QString& userId) const {
  const auto session = m_sessions.find(sessionId);
  if (session == m_sessions.end() || userId.isEmpty()) return false;
  return session->second.members[0] == userId || session->second.members[1] == userId;
}

int RemoteRelay::waitingLines(const QString& sessionId, const QString& userId) const {
  const auto session = m_sessions.find(sessionId);
  if (session == m_sessions.end()) return 0;
  const auto waiting = session->second.waiting.find(userId);
  return waiting == session->second.waiting.end() ? 0 : int(waiting->second.count("decode="));
}

WebAnswer RemoteRelay::send(const WebRequest& request) {
  const QString sessionId = queryValue(request, "session_id");
  const QString from = queryValue(request, "user_id");
  const QString to = queryValue(request, "to_id");
  // Only a member writes, and only to the other member.
  if (from == to || !isMember(sessionId, from) || !isMember(sessionId, to)) return refused();
  if (request.method != "POST" || !request.body.startsWith("data=")) {
    return WebAnswer::error(400, "Bad Request");
  }
  m_sessions[sessionId].waiting[to] += request.body.mid(5);
  return WebAnswer::text(kStored);
}

WebAnswer RemoteRelay::poll(const WebRequest& request) {
  const QString sessionId = queryValue(request, "session_id");
  const QString user = queryValue(request, "user_id");
  if (!isMember(sessionId, user)) return refused();
  QByteArray lines = std::exchange(m_sessions[sessionId].waiting[user], {});
  return WebAnswer::text(lines.isEmpty() ? QByteArray(kNothing) : lines);
}
