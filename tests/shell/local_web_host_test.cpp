/*
 * Starts a local web host for each test and checks what it makes of sound, split and unreadable
 * requests. A test adds its routes and then sends either through `network` and `finish`, which
 * speak correct HTTP, or through `exchange`, which sends bytes written by hand. Handlers copy what
 * they receive into the test's locals, so both ends of a request can be compared. The last test
 * calls the relay's handlers directly and sends nothing over a socket.
 */
#include <gmock/gmock.h>

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTest>

#include "shell/local_web_host.h"
#include "shell/remote_relay.h"
#include "tests/support/event_waits.h"

namespace {

struct Fetched {
  // Stays 0 when no HTTP answer came, because an absent status attribute converts to 0.
  int status = 0;
  QByteArray body;
  QByteArray contentLength;
};

// The fixture bears the name of the class under test, so the member further down has to say
// `::LocalWebHost`; the plain name would mean the fixture itself.
class LocalWebHost : public testing::Test {
 protected:
  void SetUp() override {
    QString error;
    ASSERT_TRUE(host.listen(error)) << error.toStdString();
  }

  // `path` is appended as it stands, so a query in it must be percent-encoded already.
  QNetworkRequest requestFor(const QString& path) const {
    QNetworkRequest request(QUrl(host.address() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    return request;
  }

  // Takes over the reply: its data is copied out and it is then deleted, so a caller must not use
  // it again.
  Fetched finish(QNetworkReply* reply) {
    EXPECT_TRUE(test::waitUntil([reply] { return reply->isFinished(); }));
    Fetched fetched{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                    reply->readAll(), reply->rawHeader("Content-Length")};
    reply->deleteLater();
    return fetched;
  }

  /// What the host answers to bytes written by hand.
  QByteArray exchange(const QByteArray& bytes) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, host.port());
    EXPECT_TRUE(test::waitUntil([&] { return socket.state() == QTcpSocket::ConnectedState; }));
    socket.write(bytes);
    // The host's closing of the connection marks the end of the answer; an answer that left it
    // open would fail here.
    EXPECT_TRUE(test::waitUntil([&] { return socket.state() == QTcpSocket::UnconnectedState; }));
    return socket.readAll();
  }

  ::LocalWebHost host;
  QNetworkAccessManager network;
};

TEST_F(LocalWebHost, HandsEachPathToItsHandlerWithQueryHeadersAndBody) {
  WebRequest seen;
  host.route("/orders/echo", [&](const WebRequest& request) {
    seen = request;
    return WebAnswer::text("got " + request.body);
  });
  // A route that ends in a slash takes the paths beneath it, and the longer of two that fit wins:
  // `/files/deeper/two.bin` goes to the route added next. `/orders/echo` does not end in a slash,
  // so `/orders/echo/more` finds no handler.
  host.route("/files/",
             [](const WebRequest& request) { return WebAnswer::text(request.path.toUtf8()); });
  host.route("/files/deeper/", [](const WebRequest&) { return WebAnswer::text("deeper"); });

  QNetworkRequest request = requestFor("/orders/echo?a=1&b=%C3%B6");
  request.setRawHeader("X-Test", "value");
  const Fetched posted = finish(network.post(request, "_username=a%2Bb&x=y+z"));
  EXPECT_EQ(posted.status, 200);
  EXPECT_EQ(posted.body, "got _username=a%2Bb&x=y+z");
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.path, "/orders/echo");
  EXPECT_EQ(seen.query.queryItemValue("b", QUrl::FullyDecoded), QString::fromUtf8("ö"));
  EXPECT_EQ(seen.header("x-TEST"), "value");
  // As the service reads a form: "+" is a blank, "%2B" a plus.
  const QList<QPair<QString, QString>> fields{{"_username", "a+b"}, {"x", "y z"}};
  EXPECT_EQ(seen.formFields(), fields);

  EXPECT_EQ(finish(network.get(requestFor("/files/case/one.bin"))).body, "/files/case/one.bin");
  EXPECT_EQ(finish(network.get(requestFor("/files/deeper/two.bin"))).body, "deeper");
  EXPECT_EQ(finish(network.get(requestFor("/elsewhere"))).status, 404);
  EXPECT_EQ(finish(network.get(requestFor("/orders/echo/more"))).status, 404);

  const Fetched head = finish(network.head(requestFor("/files/abc")));
  EXPECT_EQ(head.status, 200);
  EXPECT_TRUE(head.body.isEmpty());
  // HEAD still tells the length of the body it leaves out: `/files/abc` has 10 characters.
  EXPECT_EQ(head.contentLength, "10");
  // One POST, four GETs and one HEAD; the two 404 answers count as well.
  EXPECT_EQ(host.answeredCount(), 6);
}

TEST_F(LocalWebHost, ABodyThatArrivesInPiecesIsReadWhole) {
  QByteArray seen;
  host.route("/stat", [&](const WebRequest& request) {
    seen = request.body;
    return WebAnswer::text("OK!");
  });
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, host.port());
  ASSERT_TRUE(socket.waitForConnected(test::kHungMs));
  // Only five of the ten announced bytes go out, so the handler must not run yet.
  socket.write("POST /stat HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\n01234");
  socket.flush();
  // A whole request on a later connection: once it is answered, the host has read what the first
  // one had sent before it.
  host.route("/later", [](const WebRequest&) { return WebAnswer::text("OK!"); });
  EXPECT_TRUE(exchange("GET /later HTTP/1.1\r\nHost: x\r\n\r\n").endsWith("OK!"));
  EXPECT_TRUE(seen.isEmpty());
  socket.write("56789");
  ASSERT_TRUE(test::waitUntil([&] { return socket.state() == QTcpSocket::UnconnectedState; }));
  EXPECT_EQ(seen, "0123456789");
  EXPECT_TRUE(socket.readAll().endsWith("\r\n\r\nOK!"));
}

TEST_F(LocalWebHost, RefusesWhatItCannotRead) {
  bool called = false;
  host.route("/x", [&](const WebRequest&) {
    called = true;
    return WebAnswer::text("no");
  });
  const struct {
    const char* bytes;
    const char* status;
  } cases[] = {
      {"garbage\r\n\r\n", "400"},
      {"GET x HTTP/1.1\r\n\r\n", "400"},
      {"GET /x HTTP/1.1\r\nno colon\r\n\r\n", "400"},
      {"POST /x HTTP/1.1\r\nContent-Length: -4\r\n\r\n", "400"},
      {"POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", "411"},
      {"POST /x HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n", "413"},
      {"DELETE /x HTTP/1.1\r\n\r\n", "405"},
  };
  for (const auto& [bytes, status] : cases) {
    EXPECT_TRUE(exchange(bytes).startsWith(QByteArray("HTTP/1.1 ") + status)) << bytes;
  }
  // No line ever ends here, so the host has to give up by size instead of waiting for the rest of
  // the header.
  EXPECT_TRUE(exchange(QByteArray(70 * 1024, 'a')).startsWith("HTTP/1.1 431"));
  EXPECT_FALSE(called);
}

TEST_F(LocalWebHost, CannotBeReachedFromAnotherAddress) {
  EXPECT_TRUE(host.address().startsWith("http://127.0.0.1:"));
  EXPECT_EQ(host.serverAddress(), QHostAddress(QHostAddress::LocalHost));
  // Another address of the loopback range reaches this computer, but not the host.
  QTcpSocket socket;
  socket.connectToHost(QHostAddress("127.0.0.2"), host.port());
  EXPECT_FALSE(socket.waitForConnected(2000));
}

TEST_F(LocalWebHost, RelaysASessionsLinesOnlyBetweenItsMembers) {
  RemoteRelay relay;
  relay.serveOn(host);
  const QString session = relay.openSession("1001", "1002");
  // The relay gets the request without the host between, so path and headers can stay empty; the
  // ids in the query decide.
  const auto request = [&](const QByteArray& method, const QString& user, const QString& to) {
    WebRequest made{
        .method = method, .path = {}, .query = {}, .headers = {}, .body = "data=decode=1 0 YQ.."};
    made.query.addQueryItem("session_id", session);
    made.query.addQueryItem("user_id", user);
    made.query.addQueryItem("to_id", to);
    return made;
  };
  // In turn: a sender from outside, a receiver from outside, and a member sending to itself.
  EXPECT_EQ(relay.send(request("POST", "1003", "1002")).status, 403);
  EXPECT_EQ(relay.send(request("POST", "1001", "1003")).status, 403);
  EXPECT_EQ(relay.send(request("POST", "1001", "1001")).status, 403);
  EXPECT_EQ(relay.poll(request("GET", "1003", {})).status, 403);

  EXPECT_EQ(relay.send(request("POST", "1001", "1002")).body, "OK!");
  EXPECT_EQ(relay.poll(request("GET", "1001", {})).body, "NO DATA");
  // The line comes back without the `data=` it was posted under, and a second poll no longer finds
  // it.
  EXPECT_EQ(relay.poll(request("GET", "1002", {})).body, "decode=1 0 YQ..");
  EXPECT_EQ(relay.poll(request("GET", "1002", {})).body, "NO DATA");
}

}  // namespace
