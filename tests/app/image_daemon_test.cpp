/*
 * Drives the image daemon over a real TCP connection and checks its replies, the picture files it
 * names and the callbacks it fires. The fixture loads a bead into the views, starts the daemon and
 * connects a client, so each test begins with an open connection. Requests go out through a helper
 * that gathers reply lines, while two counters record what the daemon asked of the program.
 */
#include <gmock/gmock.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

#include "app/image_daemon.h"
#include "support/files/platform.h"
#include "tests/support/event_waits.h"
#include "tests/support/python.h"
#include "tests/views/four_views.h"

namespace {

class ImageDaemon : public test::FourViews {
 protected:
  void SetUp() override {
    loadBead({0, 0, 0});
    ASSERT_TRUE(daemon.listenOnLoopback());
    // The port is known only once the daemon listens, so this must follow listenOnLoopback().
    client.connectToHost(QHostAddress::LocalHost, daemon.serverPort());
    ASSERT_TRUE(client.waitForConnected(test::kHungMs));
  }

  /// The reply lines to one request line.
  QList<QByteArray> ask(const QByteArray& line, int replies) {
    client.write(line + "\n");
    QList<QByteArray> lines;
    // A closed connection also ends the wait, so a request that gets fewer lines than expected
    // need not run to the timeout.
    EXPECT_TRUE(test::waitUntil([&] {
      while (client.canReadLine()) lines << client.readLine();
      return lines.size() >= replies || client.state() != QTcpSocket::ConnectedState;
    }));
    while (client.canReadLine()) lines << client.readLine();
    return lines;
  }

  static QString imageFileOf(const QByteArray& reply) {
    return QJsonDocument::fromJson(reply).object().value("imagefile").toString();
  }

  int resets = 0;
  int closes = 0;
  // The case id holds slashes on purpose: 100004/../x must become 100004_.._x in a file name, or
  // the path could leave the temp folder.
  oxaImageDaemon daemon{views,
                        {.caseId = [] { return QString("100004/../x"); },
                         .resetViewCameras = [this] { ++resets; },
                         .closeProgram = [this] { ++closes; }}};
  QTcpSocket client;
};

TEST_F(ImageDaemon, ALoopbackClientGetsAPictureOfTheViewItAskedFor) {
  const QByteArray line = R"({"cmd":"getImage","type":"axial","sliceNum":"200"})";
  const QList<QByteArray> replies = ask(line, 3);
  ASSERT_EQ(replies.size(), 3);
  const QString path = imageFileOf(replies[0]);
  EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(getTempFolder()).absoluteFilePath());
  EXPECT_THAT(QFileInfo(path).fileName().toStdString(),
              testing::MatchesRegex("100004_.._x_[0-9a-f]{32}\\.png"));
  EXPECT_EQ(replies[1], "done command:getImage\r\n");
  EXPECT_EQ(QJsonDocument::fromJson(replies[2]).object().value("command").toString(), line + "\n");
  EXPECT_EQ(axial.getImageViewer()->GetSlice(), axial.getImageViewer()->GetSliceMax());
  EXPECT_EQ(resets, 1);

  // A PNG starts with 8 signature bytes, then a 4-byte length and the IHDR tag; width and height
  // follow as big-endian numbers in bytes 16 to 23. The longer side is printed.
  const std::string size = test::runPython(".", R"(
import struct
with open(")" + path.toStdString() + R"(", "rb") as png:
    header = png.read(24)
assert header[:8] == b"\x89PNG\r\n\x1a\n" and header[12:16] == b"IHDR"
print(max(struct.unpack(">II", header[16:24])))
)");
  EXPECT_EQ(size, "768\n");

  EXPECT_EQ(imageFileOf(ask(line, 3).value(0)), path) << "the same line, the same name";
  EXPECT_EQ(imageFileOf(ask(R"({"cmd":"getImage","md5":"abc123"})", 3).value(0)),
            getTempFolder() + "/100004_.._x_abc123.png");
}

TEST_F(ImageDaemon, APictureThatCannotBeWrittenIsNotNamed) {
  const QString path = getTempFolder() + "/100004_.._x_unwritable.png";
  // A folder under the picture's exact name makes writing the file fail.
  ASSERT_TRUE(QDir().mkpath(path));
  const QList<QByteArray> replies =
      ask(R"({"cmd":"getImage","type":"axial","md5":"unwritable"})", 3);
  ASSERT_EQ(replies.size(), 3);
  EXPECT_EQ(imageFileOf(replies[0]), "");
  EXPECT_EQ(replies[1], "done command:getImage\r\n");
  QDir(path).removeRecursively();
}

TEST_F(ImageDaemon, QuitEndsTheProgramAsItsWindowWouldAndOtherCommandsAreAcknowledged) {
  // value(0) gives an empty line when no reply came, so the comparison fails instead of indexing
  // out of range.
  EXPECT_EQ(ask(R"({"cmd":""})", 2).value(0), "done command:\r\n");
  EXPECT_EQ(ask("no json", 2).value(0), "done command:\r\n");
  ask(R"({"cmd":"quit"})", 2);
  EXPECT_EQ(closes, 1);
}

TEST_F(ImageDaemon, NobodyElseReachesIt) {
  EXPECT_EQ(daemon.serverAddress(), QHostAddress(QHostAddress::LocalHost));
  QTcpSocket other;
  other.connectToHost(QHostAddress("127.0.0.2"), daemon.serverPort());
  EXPECT_FALSE(other.waitForConnected(2000));
}

}  // namespace
