#include "shell/local_web_host.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QUrl>
#include <algorithm>
#include <optional>

namespace {

constexpr int kMaxHeaderBytes = 64 * 1024;

QByteArray lowerCase(const QByteArray& text) { return text.toLower(); }

/// "+" is a blank in a form, and only there.
QString decodeFormPart(QByteArray part) {
  part.replace('+', ' ');
  return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}

struct RequestHead {
  WebRequest request;
  qint64 contentLength = 0;
  /// Empty while the head is sound.
  QByteArray refusal;
  int refusalStatus = 400;
};

/// Reads the request line and the headers, the text before the blank line.
RequestHead parseHead(const QByteArray& head) {
  RequestHead result;
  WebRequest& request = result.request;
  const QList<QByteArray> lines = head.split('\n');
  const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
  if (first.size() != 3 || !first[2].startsWith("HTTP/1.") || !first[1].startsWith('/')) {
    result.refusal = "Bad Request";
    return result;
  }
  request.method = first[0];
  const QUrl target(QString::fromLatin1(first[1]), QUrl::StrictMode);
  if (!target.isValid()) {
    result.refusal = "Bad Request";
    return result;
  }
  request.path = target.path(QUrl::FullyDecoded);
  request.query = QUrlQuery(target.query(QUrl::FullyEncoded));

  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    if (line.isEmpty()) continue;
    const int colon = line.indexOf(':');
    if (colon <= 0) {
      result.refusal = "Bad Request";
      return result;
    }
    const QByteArray name = lowerCase(line.left(colon).trimmed());
    if (request.header(name).isNull())
      request.headers.emplace_back(name, line.mid(colon + 1).trimmed());
  }

  if (!request.header("transfer-encoding").isEmpty()) {
    result.refusal = "Length Required";
    result.refusalStatus = 411;
    return result;
  }
  if (const QByteArray length = request.header("content-length"); !length.isEmpty()) {
    bool ok = false;
    result.contentLength = length.toLongLong(&ok);
    if (!ok || result.contentLength < 0) {
      result.refusal = "Bad Request";
    } else if (result.contentLength > LocalWebHost::kMaxRequestBytes) {
      result.refusal = "Payload Too Large";
      result.refusalStatus = 413;
    }
  }
  return result;
}

QByteArray answerBytes(const WebAnswer& answer, bool withBody) {
  QByteArray bytes = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + answer.reason + "\r\n";
  bytes += "Content-Type: " + answer.contentType + "\r\n";
  bool lengthGiven = false;
  for (const auto& [name, value] : answer.headers) {
    lengthGiven |= lowerCase(name) == "content-length";
    bytes += name + ": " + value + "\r\n";
  }
  if (!lengthGiven) bytes += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
  bytes += "Connection: close\r\n\r\n";
  if (withBody) bytes += answer.body;
  return bytes;
}

}  // namespace

QByteArray WebRequest::header(const QByteArray& name) const {
  const QByteArray wanted = lowerCase(name);
  const auto found = std::ranges::find(headers, wanted, &std::pair<QByteArray, QByteArray>::first);
  return found == headers.end() ? QByteArray() : found->second;
}

QList<QPair<QString, QString>> WebRequest::formFields() const {
  QList<QPair<QString, QString>> fields;
  for (const QByteArray& pair : body.split('&')) {
    if (pair.isEmpty()) continue;
    const int equals = pair.indexOf('=');
    if (equals < 0) {
      fields.append({decodeFormPart(pair), {}});
    } else {
      fields.append({decodeFormPart(pair.left(equals)), decodeFormPart(pair.mid(equals + 1))});
    }
  }
  return fields;
}

std::pair<QString, bool> WebRequest::formField(const QString& name) const {
  for (const auto& [key, value] : formFields()) {
    if (key == name) return {value, true};
  }
  return {{}, false};
}

/// Reads one request from its socket, answers it and closes; it lives as long as the socket.
class LocalWebHost::Connection : public QObject {
 public:
  Connection(LocalWebHost& host, QTcpSocket& socket)
      : QObject(&socket), m_host(host), m_socket(socket) {
    connect(&socket, &QTcpSocket::readyRead, this, &Connection::read);
    connect(&socket, &QTcpSocket::disconnected, &socket, &QObject::deleteLater);
  }

 private:
  void read() {
    if (m_done) {
      m_socket.readAll();
      return;
    }
    m_buffer += m_socket.readAll();
    if (!m_head) {
      const int end = m_buffer.indexOf("\r\n\r\n");
      if (end < 0) {
        if (m_buffer.size() > kMaxHeaderBytes) refuse(431, "Request Header Fields Too Large");
        return;
      }
      m_head = parseHead(m_buffer.left(end));
      m_buffer.remove(0, end + 4);
      if (!m_head->refusal.isEmpty()) {
        refuse(m_head->refusalStatus, m_head->refusal);
        return;
      }
    }
    if (m_buffer.size() < m_head->contentLength) return;
    WebRequest& request = m_head->request;
    request.body = m_buffer.left(m_head->contentLength);
    const WebAnswer answer = m_host.answer(request);
    if (answer.dropConnection) {
      m_done = true;
      m_socket.abort();
      return;
    }
    send(answer, request.method != "HEAD");
    m_host.noteAnswered(request.path, answer.status);
  }

  void refuse(int status, const QByteArray& reason) {
    send(WebAnswer::error(status, reason), true);
  }

  void send(const WebAnswer& answer, bool withBody) {
    m_done = true;
    m_buffer.clear();
    m_socket.write(answerBytes(answer, withBody));
    m_socket.disconnectFromHost();
  }

  LocalWebHost& m_host;
  QTcpSocket& m_socket;
  QByteArray m_buffer;
  std::optional<RequestHead> m_head;
  bool m_done = false;
};

LocalWebHost::LocalWebHost() {
  connect(&m_server, &QTcpServer::newConnection, this, &LocalWebHost::acceptConnections);
}

LocalWebHost::~LocalWebHost() = default;

bool LocalWebHost::listen(QString& error, quint16 port) {
  // Patients' data and logins pass through here: nobody but this computer may reach it.
  if (m_server.listen(QHostAddress::LocalHost, port)) return true;
  error = m_server.errorString();
  return false;
}

QString LocalWebHost::address() const {
  return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

void LocalWebHost::route(const QString& path, Handler handler) {
  m_routes[path] = std::move(handler);
}

void LocalWebHost::acceptConnections() {
  while (QTcpSocket* socket = m_server.nextPendingConnection()) new Connection(*this, *socket);
}

WebAnswer LocalWebHost::answer(const WebRequest& request) const {
  if (request.method != "GET" && request.method != "HEAD" && request.method != "POST") {
    return WebAnswer::error(405, "Method Not Allowed");
  }
  if (const auto exact = m_routes.find(request.path); exact != m_routes.end()) {
    return exact->second(request);
  }
  // The longest prefix sorts last among those that the path begins with.
  const Handler* below = nullptr;
  for (const auto& [path, handler] : m_routes) {
    if (path.endsWith('/') && request.path.startsWith(path)) below = &handler;
  }
  return below ? (*below)(request) : WebAnswer::error(404, "Not Found");
}

void LocalWebHost::noteAnswered(const QString& path, int status) {
  ++m_answered;
  emit answered(path, status);
}
