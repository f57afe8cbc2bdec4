#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <QUrlQuery>
#include <functional>
#include <map>
#include <utility>
#include <vector>

/// One request as the web host read it.
struct WebRequest {
  QByteArray method;
  /// Percent-decoded, without the query.
  QString path;
  QUrlQuery query;
  /// Names in lower case, in the order they came; a repeated name keeps its first value.
  std::vector<std::pair<QByteArray, QByteArray>> headers;
  QByteArray body;

  /// The value of that header, whatever the case of `name`; empty when there is none.
  QByteArray header(const QByteArray& name) const;
  /// The body as a form of "application/x-www-form-urlencoded", decoded as browsers decode it ("+"
  /// is a blank), in the order it was sent.
  QList<QPair<QString, QString>> formFields() const;
  /// The first field of that name, and whether there is one.
  std::pair<QString, bool> formField(const QString& name) const;
};

/// One answer. A HEAD request gets the same headers without the body.
struct WebAnswer {
  int status = 200;
  QByteArray reason = "OK";
  QByteArray contentType = "text/html; charset=utf-8";
  /// Headers beyond Content-Type, Content-Length and Connection.
  std::vector<std::pair<QByteArray, QByteArray>> headers = {};
  QByteArray body = {};
  /// Closes the connection without an answer, as a host that went away.
  bool dropConnection = false;

  static WebAnswer page(const QString& html) { return {.body = html.toUtf8()}; }
  static WebAnswer text(const QByteArray& text) {
    return {.contentType = "text/plain; charset=utf-8", .body = text};
  }
  static WebAnswer error(int status, const QByteArray& reason) {
    return {.status = status, .reason = reason, .contentType = "text/plain", .body = reason};
  }
};

/// A small HTTP/1.1 server that stands in for the shell's web host. It listens on 127.0.0.1 alone,
/// reads a request line, headers and a body of Content-Length, answers once and closes the
/// connection. Each path has its handler; the shell's features add theirs. For the GUI thread: it
/// answers from the event loop.
class LocalWebHost : public QObject {
  Q_OBJECT

 public:
  using Handler = std::function<WebAnswer(const WebRequest&)>;

  /// The largest request that is read; a larger one is refused.
  static constexpr qint64 kMaxRequestBytes = qint64{64} << 20;

  LocalWebHost();
  ~LocalWebHost() override;

  /// Listens on 127.0.0.1 at `port`, or at a free port for 0.
  bool listen(QString& error, quint16 port = 0);
  void close() { m_server.close(); }
  bool isListening() const { return m_server.isListening(); }
  quint16 port() const { return m_server.serverPort(); }
  QHostAddress serverAddress() const { return m_server.serverAddress(); }
  /// "http://127.0.0.1:port", the base address that the programs are given.
  QString address() const;

  /// `handler` answers requests for `path`. A path that ends in "/" takes every path below it that
  /// has no handler of its own, the longest such prefix first. A later handler replaces an earlier.
  void route(const QString& path, Handler handler);

  /// The requests answered so far.
  int answeredCount() const { return m_answered; }

 signals:
  void answered(const QString& path, int status);

 private:
  class Connection;

  void acceptConnections();
  WebAnswer answer(const WebRequest& request) const;
  void noteAnswered(const QString& path, int status);

  QTcpServer m_server;
  std::map<QString, Handler> m_routes;
  int m_answered = 0;
};
