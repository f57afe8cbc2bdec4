/*
 * Drives the program's side of the shell connection over real local sockets, against a scripted
 * shell in the same thread. A call on `shell` sends its request and waits in an event loop; that
 * loop lets the fixture's read() decode the request into `request` and run `onRequest`, which
 * writes the answer. The script therefore has to be in place before the call that needs it. A peer
 * in Python repeats the exchange with independent decoders, and the last tests cover the restart
 * of the program and the reading of the shell's settings.
 */
#include <gmock/gmock.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QProcess>
#include <QProgressDialog>
#include <QTest>
#include <QTextCodec>
#include <QTimer>

#include "comm/comm_object.h"
#include "comm/old_comm_object.h"
#include "comm/phi_data_control.h"
#include "comm/process_utils.h"
#include "comm/shell_settings.h"
#include "kernel/base/log.h"
#include "support/files/files.h"
#include "support/settings/version.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/event_waits.h"
#include "tests/support/fake_shell_client.h"
#include "tests/support/python.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/test_files.h"

namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

/// A shell that decodes with Qt's own codec and JSON reader and answers with scripted bytes.
class Comm : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.listen((folder / "pipe").c_str()));
    QObject::connect(&server, &QLocalServer::newConnection, [this] {
      // The server owns the socket. Each new connection replaces the pointer, so scripts write to
      // the latest one.
      socket = server.nextPendingConnection();
      QObject::connect(socket, &QLocalSocket::readyRead, [this] { read(); });
    });
  }

  // Connects and logs in. The constructor already sends the first request and waits for it, so the
  // answer is scripted beforehand; it stays in force for later requests until a test replaces it.
  void start(CommOptions options = {}) {
    options.serverName = server.fullServerName();
    answerWith(
        R"("status":"OK","parameters":{"userID":"42","proxyUser":"gate","proxyPassword":"hush"})");
    auto connection = std::make_unique<CCommObject>(options, client, prompts);
    // The bare pointer is taken before ownership moves into the wrapper, to reach members that the
    // wrapper's interface does not offer.
    pipe = connection.get();
    shell = std::make_unique<zarn::OldCommObject>(std::move(connection));
    ASSERT_TRUE(shell->isShellConnected());
  }

  // Takes the ID from the latest request, so it must be called after that request has come. An
  // answer with another ID is not accepted by the waiting call.
  QByteArray answerText(const QByteArray& members) const {
    return R"([{"commandID":")" + request["commandID"].toString().toUtf8() + "\"," + members + "}]";
  }
  void answerWith(const QByteArray& members) {
    // The members are copied into the script, but the answer is put together at each request, so
    // one script serves several requests with their own IDs.
    onRequest = [this, members] { socket->write(answerText(members)); };
  }
  QJsonObject parameters() const { return request["parameters"].toObject(); }

  test::ScratchFolder folder;
  QLocalServer server;
  QLocalSocket* socket = nullptr;
  QByteArray wire;
  QJsonObject request;
  std::function<void()> onRequest;

  FakeShellClient client;
  ScriptedPrompts prompts;
  // Does not own the connection and is valid only as long as `shell` holds it. Tests that build
  // `shell` without start() leave it null.
  CCommObject* pipe = nullptr;
  // Declared after the server, client and prompts, so it is destroyed before them and can still
  // use them on its way out.
  std::unique_ptr<zarn::ICommObject> shell;

 private:
  void read() {
    // Replaces the bytes of the request before, so `wire` and `request` describe the latest one
    // only.
    wire = socket->readAll();
    const QString text = QTextCodec::codecForName("UTF-16LE")->toUnicode(wire);
    request = QJsonDocument::fromJson(text.toUtf8()).array().at(0).toObject();
    onRequest();
  }
};

TEST_F(Comm, RequestsAreBareUtf16WithRunningIds) {
  start();
  EXPECT_EQ(client.userId, "42");
  // Skips the three characters of "ID_". The first number is read, not assumed, and the next
  // request must carry the number after it.
  const int firstId = request["commandID"].toString().mid(3).toInt();

  // This status still counts as success and delivers the case, but it marks the shell as offline,
  // which is checked below.
  answerWith(R"("status":"OFF","parameters":{"caseID":"7","filePath":"/c/7"})");
  QString id, path;
  ASSERT_TRUE(shell->createCase(
      {.patientName = "Jörg \"🦷\"", .saveServer = true, .jawType = "LJ"}, id, path));
  EXPECT_EQ(id + path, "7/c/7");
  // The first and last two bytes are the brackets in little-endian order. So there is neither a
  // byte order mark before the request nor a terminator after it.
  EXPECT_EQ(wire.left(2) + wire.right(2), QByteArray("[\0]\0", 4));
  EXPECT_EQ(request["commandID"].toString(), "ID_" + QString::number(firstId + 1));
  // The flags travel as the texts "true" and "false", not as JSON booleans, and unset texts are
  // sent empty. The user ID comes from the answer at the login.
  EXPECT_EQ(parameters(),
            QJsonDocument::fromJson(R"({"userID":"42","patientName":"Jörg \"🦷\"","jawType":"LJ",
      "ownerDescription":"","alias":"","comment":"","birthDate":"","saveServer":"true","shareServiceCenter":"false"})")
                .object());
  EXPECT_TRUE(pipe->isShellOffline());

  // The shell is told that a picture exists, not where.
  ASSERT_TRUE(shell->createCase({.screenshotPath = "/tmp/view.png"}, id, path));
  EXPECT_EQ(parameters()["screenshot"], true);
  EXPECT_FALSE(QJsonDocument(parameters()).toJson().contains("view.png"));
}

TEST_F(Comm, ASaveListsItsFilesByBareName) {
  start();
  // Only this file exists, with five bytes, so its size is reported as "5". The other listed files
  // with a size do not exist and report "0".
  test::writeBytes(folder / "a-vol.oxa", "12345");
  ASSERT_TRUE(shell->saveCase({.volumeFile = (folder / "a-vol.oxa").c_str(),
                               .geometryFile = "/x/a-geo.oxa",
                               .geometryMd5 = "d1",
                               .sideFiles = {"s-sgeo.oxa"},
                               .surgicalPlanFile = "/x/plan.pdf"}));
  // The folder comes from the volume file and ends with a separator. Files from other folders are
  // listed by name alone.
  EXPECT_EQ(parameters()["path"].toString(), (folder / "").c_str());
  EXPECT_EQ(parameters()["filelist"].toArray(), QJsonDocument::fromJson(R"([
      {"path":"a-vol.oxa","type":"oxa volume file","file_size":"5","file_name":"a-vol.oxa"},
      {"path":"a-geo.oxa","type":"oxa geom file","localGeoMD5":"d1","file_size":"0","file_name":"a-geo.oxa"},
      {"path":"s-sgeo.oxa","type":"oxa sgeom file","file_size":"0","file_name":"s-sgeo.oxa"},
      {"path":"plan.pdf","type":"SD"}])")
                                                    .array());
}

TEST_F(Comm, AnAnswerArrivesWholeHoweverItIsCut) {
  start();
  // Brackets, an escaped quote and a backslash inside a text would mislead a reader that merely
  // counts brackets. The double space must survive too.
  const QByteArray members = R"("status":"OK","name":"Müller  ]}[ \"🦷\" \\")";
  const std::function<void()> deliveries[] = {
      [&] {
        // Around the real answer lie loose text, an array without an object, and a complete answer
        // to another ID, which must not be taken for this one.
        socket->write("junk] [7] [{\"commandID\":\"ID_0\",\"name\":\"stale\"}]" +
                      answerText(members) + " tail");
      },
      [&] {
        // Handling events after each byte makes the program read the pieces separately, so even a
        // single character arrives in parts.
        for (const char byte : answerText(members)) {
          socket->putChar(byte);
          socket->flush();
          QCoreApplication::processEvents();
        }
      }};
  for (const auto& delivery : deliveries) {
    onRequest = delivery;
    QString name;
    EXPECT_TRUE(shell->getUserName("42", name));
    EXPECT_EQ(name, "Müller  ]}[ \"🦷\" \\");
  }
}

TEST_F(Comm, AFailureOrAWrongTypeLeavesTheCallersDefault) {
  start();
  // Three ways to fail: a status in lower case, no status at all, and a good status with a number
  // where a text is expected. In each case the caller's value must stay untouched.
  for (const char* members :
       {R"("status":"ok","IsOnline":"1")", R"("IsOnline":"1")", R"("status":"OK","IsOnline":1)"}) {
    answerWith(members);
    QString online = "default";
    EXPECT_FALSE(shell->getIsOnline("42", "7", "", online)) << members;
    EXPECT_EQ(online, "default");
  }
  // The text "yes" is no boolean, so the first call fails. Of the partners, the number, the uid
  // "Null" and the one with mere viewing rights drop out, which leaves "6".
  answerWith(
      R"("status":"OK","has_newer":"yes","partnerList":[3,{"uid":"Null"},{"uid":"5","perms":"view"},{"uid":"6","perms":"canEdit"}])");
  bool newer = false;
  CSaveInfo save;
  EXPECT_FALSE(shell->getHasNewerSafeForCase("42", "7", newer, save));
  std::vector<SharePartner> partners;
  EXPECT_TRUE(shell->getListOfOnlineSharePartners("42", "7", partners, false));
  EXPECT_THAT(partners, testing::ElementsAre(testing::Field(&SharePartner::uid, "6")));
}

TEST_F(Comm, ANestedRequestGetsItsOwnAnswer) {
  start();
  QString outer, inner;
  onRequest = [&] {
    // Has to be built now, because the nested request overwrites `request` and with it the ID of
    // the outer one. The timer's function keeps a copy, as this local is gone when it runs.
    const QByteArray outerAnswer = answerText(R"("status":"OK","name":"outer")");
    // The timer fires while the outer call still waits in its event loop, so the second call
    // starts inside the first.
    QTimer::singleShot(0, [&, outerAnswer] {
      onRequest = [&] {
        // Both answers come in one write, the outer one first. The inner call must pass over it
        // without losing it, since the outer call resumes only after the inner one has returned.
        socket->write(outerAnswer + answerText(R"("status":"OK","name":"inner")"));
      };
      shell->getUserName("2", inner);
    });
  };
  shell->getUserName("1", outer);
  EXPECT_EQ(outer + inner, "outerinner");
}

TEST_F(Comm, AShellThatDiesEndsTheWaitWithAMessage) {
  // Long enough that a wait for the time-out would show its own message instead.
  start({.giveUpAfter = 30s});
  // Closing the server as well as the link makes a new attempt to connect fail, so the calls below
  // have to give up at once.
  onRequest = [&] {
    socket->abort();
    server.close();
  };
  EXPECT_FALSE(shell->saveCase({}));
  EXPECT_EQ(prompts.text(), "communication failed. (broken pipe?)");
  EXPECT_TRUE(test::waitUntil([&] { return client.disconnections == 1; }));
  EXPECT_FALSE(shell->ensureConnected());
  EXPECT_FALSE(shell->sendCaseCommand("goodbye", false));
}

TEST_F(Comm, WithoutAShellNothingWaits) {
  for (const bool daemon : {false, true}) {
    // The prompts add up over the runs, so the text of the first would spoil the check in the
    // second.
    prompts.shown.clear();
    const CommOptions options{
        .serverName = server.fullServerName() + "-absent", .daemon = daemon, .giveUpAfter = 30s};
    zarn::OldCommObject absent(std::make_unique<CCommObject>(options, client, prompts));
    EXPECT_FALSE(absent.isShellConnected());
    // A mere query fails silently and keeps the caller's value. The message below therefore comes
    // from the attempt to create a case alone.
    QString online = "default", id, path;
    EXPECT_FALSE(absent.getIsOnline("1", "2", "3", online));
    EXPECT_EQ(online, "default");
    EXPECT_EQ(prompts.text(), "");
    // Creating a case cannot go on without the shell, so the user learns why.
    EXPECT_FALSE(absent.createCase({}, id, path));
    EXPECT_EQ(prompts.text(), "communication failed. (broken pipe?)");
  }
  // A shell that comes late is found, except by a daemon.
  for (const bool daemon : {false, true}) {
    const QString name = (folder / ("late" + std::to_string(daemon))).c_str();
    // Created before its server listens, so the first attempt fails. Only the explicit request
    // afterwards can find the server, and for a daemon it must not.
    zarn::OldCommObject late(
        std::make_unique<CCommObject>(CommOptions{name, daemon}, client, prompts));
    QLocalServer lateServer;
    ASSERT_TRUE(lateServer.listen(name));
    EXPECT_EQ(late.ensureConnected(), !daemon);
  }
}

// A refused connection at start must not leave the pipe unread for the rest of the run: every
// request would then wait five minutes for an answer that has come.
TEST_F(Comm, AShellThatRefusedAtFirstIsHeardLater) {
  const QString name = server.fullServerName();
  server.close();
  // Bound but never told to listen: the socket file exists, yet connecting to it is refused. That
  // differs from a name that does not exist.
  const int refusing = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{.sun_family = AF_UNIX, .sun_path = {}};
  name.toStdString().copy(address.sun_path, sizeof(address.sun_path) - 1);
  ASSERT_EQ(::bind(refusing, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);

  shell = std::make_unique<zarn::OldCommObject>(std::make_unique<CCommObject>(
      CommOptions{.serverName = name, .giveUpAfter = 30s}, client, prompts));
  EXPECT_FALSE(shell->isShellConnected());
  ::close(refusing);
  // Closing a bound socket leaves its file behind, and the server could not listen under the name
  // while it is there.
  QFile::remove(name);

  ASSERT_TRUE(server.listen(name));
  answerWith(R"("status":"OK","name":"later")");
  QString answer;
  // The call connects by itself before it sends. Nothing in this test asks for a new connection.
  EXPECT_TRUE(shell->getUserName("1", answer));
  EXPECT_EQ(answer, "later");
}

TEST_F(Comm, TheLogRecordsEachRequestAndItsOutcome) {
  start();
  // The characters in this name have a meaning in XML, so the script below gets it back only if
  // the log escapes them.
  answerWith(R"("status":"OK","name":"a & <b>")");
  QString name;
  ASSERT_TRUE(shell->getUserName("42", name));
  // Sent without waiting for an answer, so its log entry has neither a duration nor an answer,
  // unlike the two before it.
  ASSERT_TRUE(shell->sendCaseCommand("upLoadToServer", false));
  test::writeBytes(folder / "log.xml", pipe->log().text());

  // Read with Python's own XML and JSON readers.
  EXPECT_EQ(test::runPython(folder.path(), R"(
import json, re, xml.etree.ElementTree as tree
text = open("log.xml", encoding="utf-8").read()
assert re.match(r'<\?xml version="1.0" encoding="UTF-8"\?>\s*<\?xml-stylesheet type="text/xsl" href="tarvelune-comm-log.xslt"\?>', text)
root = tree.fromstring(text.encode("utf-8"))
assert root.tag == "CommLog" and [child.tag for child in root] == ["Commands"]
numbers = []
for command in root[0]:
    numbers.append(int(command.get("cmdID").removeprefix("ID_")))
    request = json.loads(command.find("request").text)
    assert request[0]["commandID"] == command.get("cmdID")
    assert re.fullmatch(r"\d{4}-\w+-\d\d \d\d:\d\d:\d\d\.\d{3}", command.find("startDate").text)
    answer = command.find("answer")
    print(command.find("command").text, [child.tag for child in command][3:],
          answer is not None and json.loads(answer.text).get("name"))
assert numbers == list(range(numbers[0], numbers[0] + len(numbers)))
)"),
            "ready ['duration', 'answer'] None\n"
            "getUserName ['duration', 'answer'] a & <b>\n"
            "upLoadToServer [] False\n");
}

TEST_F(Comm, TheFarewellGoesOutWhileTheLinkLasts) {
  start();
  onRequest = [] {};
  zarn::PtToShellInterface farewell;
  // Takes the link out of the fixture, so that this pointer is its only owner and resetting it
  // below really ends the connection.
  std::shared_ptr<zarn::ICommObject> link = std::move(shell);
  farewell.setCommObject(link);
  farewell.sendReopenCase();
  // The command does not wait for an answer, and the scripted shell runs in this very thread.
  // Without handling events here the request would never be read.
  ASSERT_TRUE(test::waitUntil([&] { return request["command"] == "reOpenCase"; }));
  EXPECT_EQ(parameters(), QJsonDocument::fromJson(R"({"userID":"42","caseID":""})").object());

  // The farewell does not keep the link: once it is gone, nothing can go out.
  const std::weak_ptr<zarn::ICommObject> watched = link;
  link.reset();
  EXPECT_TRUE(watched.expired());
  farewell.sendGoodbye();
  QCoreApplication::processEvents();
  // Still the request from before: the goodbye has not reached the shell.
  EXPECT_EQ(request["command"], "reOpenCase");
}

TEST_F(Comm, ASilentShellCanBeCancelledOrTimesOut) {
  // With no delay the dialog is already open when the request arrives, so the script can find and
  // cancel it. The short limit keeps the second half of the test quick.
  start({.waitDialogAfter = 0ms, .giveUpAfter = 1500ms});
  onRequest = [] {
    auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->labelText().endsWith("(Request:811)"));
    dialog->cancel();
  };
  EXPECT_FALSE(shell->saveCase({}));
  // A cancelled wait is recorded in the log but shows no message, as the user ended it. The
  // time-out below does show one.
  EXPECT_THAT(pipe->log().text(), HasSubstr("<cancel_after>"));
  EXPECT_EQ(prompts.text(), "");

  // Nobody answers or cancels now, so the call ends only when the limit of 1.5 seconds is reached,
  // and its dialog must be gone by then.
  onRequest = [] {};
  EXPECT_FALSE(shell->saveCase({}));
  EXPECT_THAT(prompts.text(), HasSubstr("Timeout in saveCase!"));
  EXPECT_FALSE(QApplication::activeModalWidget());
}

TEST_F(Comm, NoPasswordReachesTheLog) {
  logfile::setDebugFolder(folder.path());
  // Folder and variable are set before the log is opened, and the log before the connection, so
  // that the login with its proxy password falls within what is checked.
  qputenv("ITORV_LOGGING", "1");
  logfile::open("comm.log", "");
  ASSERT_TRUE(logfile::isLogging());
  const test::CapturedDiagnostics diagnostics;
  start();
  answerWith(R"("status":"OK","list":[{"user":"ann","pass":"sesame"}])");
  QString user, password;
  ASSERT_TRUE(shell->getCredentials(user, password));
  // The caller still receives the password; it is left out of the logs alone.
  EXPECT_EQ(password, "sesame");

  const std::string debugLog = test::readBytes(folder / "comm.log");
  // Shows that the debug log was really written. An empty file would pass the checks for absent
  // passwords. The user names looked for below serve the same purpose for the connection's log.
  EXPECT_THAT(debugLog, HasSubstr("working on command="));
  for (const std::string& text : {pipe->log().text(), debugLog, diagnostics.text()}) {
    EXPECT_THAT(text, AllOf(Not(HasSubstr("sesame")), Not(HasSubstr("hush"))));
  }
  EXPECT_THAT(pipe->log().text(), AllOf(HasSubstr("ann"), HasSubstr("gate")));
}

TEST_F(Comm, TheShellsOwnCommandsBecomeEventsAndAnswers) {
  start();
  client.caseId = "7";
  // The script from start() would otherwise write an answer to the message that the program sends
  // here by itself.
  onRequest = [] {};
  socket->write(R"([{"command":"hasNewerSaveOnServer","owner":"Bo"}]
      [{"command":"startSessionPlanning","caseID":"8"}]
      [{"command":"startSessionPlanning","caseID":"7","sessionID":"s","remoteUserID":")" +
                QByteArray(90, 'x') + R"("}]
      [{"command":"openCase","commandID":5,"parameters":{"caseID":9}}])");
  // The last of the four messages carries an ID, and its answer returns it as the number 5, not as
  // a text. Once it is there, the messages before it in the same write have been read.
  ASSERT_TRUE(test::waitUntil([&] { return request["commandID"] == 5; }));
  EXPECT_EQ(parameters(), QJsonDocument::fromJson(R"({"caseID":9,"userID":null})").object());
  ASSERT_EQ(client.events.size(), 3u);
  EXPECT_EQ(client.events[0]->object().at("owner"), "Bo");
  EXPECT_EQ(client.events[1]->number(), 1014);
  EXPECT_EQ(client.events[2]->number(), 1001);
  EXPECT_TRUE(client.pendingSessionEntry && shell->isSessionActive());
  // A session is active by now, so settings for another one are refused.
  EXPECT_FALSE(shell->applyConnectionSettings("other", "1", "2", false));
}

TEST_F(Comm, ASecondSessionOnTheOpenCaseIsOfferedAndTheRunningOneKept) {
  start();
  client.caseId = "7";
  // Sets up the running session first. The command below names the open case, so the running
  // session is the only reason not to enter the new one.
  ASSERT_TRUE(shell->applyConnectionSettings("running", "1", "2", true));
  socket->write(R"([{"command":"startSessionPlanning","caseID":"7","sessionID":"s"}])");
  ASSERT_TRUE(test::waitUntil([&] { return !client.events.empty(); }));
  ASSERT_EQ(client.events.size(), 1u);
  EXPECT_EQ(client.events[0]->number(), CTarveluneEvent::InviteToRemoteAssistance);
  // No entry is prepared and the session ID stays, so the invitation alone changes nothing about
  // the running session.
  EXPECT_FALSE(client.pendingSessionEntry);
  EXPECT_EQ(shell->remoteSessionId(), "running");
}

using PipeResync = Comm;

// Each damage comes before the answer that the program waits for, whole or cut into single bytes;
// without a mend each would hold the pipe until the wait gives up.
TEST_F(PipeResync, AnUnreadableMessageIsSkippedLoggedAndTheNextOneAnswered) {
  start({.giveUpAfter = 5s});
  // The damages differ in what gives them away: a missing end, stray text between brackets, bytes
  // that are no UTF-8, a control character, a wrong closing bracket and, last, a message ten units
  // above the permitted length.
  const QByteArray damages[] = {
      "[",
      R"([{"commandID":"ID_0","name":"no end)",
      R"([{"commandID":"ID_0","name":"a"} junk)",
      "[\xff\xfe",
      "[{\x01}]",
      R"([{"commandID":"ID_0"]])",
      "[" + QByteArray(JsonArraySplitter<char>::kMaxMessageUnits + 10, '1'),
  };
  for (const bool bytewise : {false, true}) {
    for (const QByteArray& damage : damages) {
      SCOPED_TRACE(damage.left(40).toStdString() + (bytewise ? " bytewise" : ""));
      onRequest = [&] {
        const QByteArray bytes = damage + answerText(R"("status":"OK","name":"Eve")");
        // The overlong message is written whole in both rounds. Handling events after each of its
        // bytes would take too long.
        if (!bytewise || bytes.size() > 1000) {
          socket->write(bytes);
          return;
        }
        for (const char byte : bytes) {
          socket->putChar(byte);
          socket->flush();
          QCoreApplication::processEvents();
        }
      };
      QString name;
      EXPECT_TRUE(shell->getUserName("42", name));
      EXPECT_EQ(name, "Eve");
    }
  }
  // Each skipped message leaves its reason in the log, while the user sees no prompt, as the calls
  // themselves succeeded.
  const std::string log = pipe->log().text();
  EXPECT_THAT(log, HasSubstr("<reason>it is no JSON</reason>"));
  EXPECT_THAT(log, HasSubstr("<reason>it is longer than"));
  EXPECT_EQ(prompts.text(), "");
}

using SaveLeftovers = Comm;

// A message cut where a value or a key comes next takes the next one in as JSON: that one must be
// answered at once, not when a third message shows the cut.
TEST_F(SaveLeftovers, AMessageCutAfterAColonOrACommaHoldsNoLaterOne) {
  start({.giveUpAfter = 5s});
  // After the first cut, the answer that follows reads as the value of "name", so the brackets
  // alone show nothing wrong. It still has to be recognised as a message of its own.
  const QByteArray cuts[] = {
      R"([{"commandID":"ID_0","name":)",
      R"([{"commandID":"ID_0","name":"a",)",
      R"([{"commandID":"ID_0","parameters":{"a":[1,)",
      R"([{"commandID":"ID_0","parameters":{"a":)",
      R"([{"commandID":"ID_0","parameters":{)",
  };
  for (const QByteArray& cut : cuts) {
    SCOPED_TRACE(cut.toStdString());
    onRequest = [&] { socket->write(cut + answerText(R"("status":"OK","name":"Eve")")); };
    QString name;
    EXPECT_TRUE(shell->getUserName("42", name));
    EXPECT_EQ(name, "Eve");
  }
  // A value that is an array of objects is no message of its own.
  onRequest = [&] {
    // The opposite case: these inner arrays belong to the answer. Splitting at them would tear a
    // good message apart.
    socket->write(answerText(R"("status":"OK","name":"Eve","list":[{"a":1}],"more":[[2]])"));
  };
  QString name;
  EXPECT_TRUE(shell->getUserName("42", name));
  EXPECT_EQ(name, "Eve");
  EXPECT_EQ(prompts.text(), "");
}

// The peer decodes with Python's own UTF-16 and JSON readers and cuts its UTF-8 answers inside
// characters, between arrays and inside arrays.
TEST(CommWire, AnIndependentShellReadsTheRequestsAndItsAnswersArriveWhole) {
  const test::ScratchFolder folder;
  const QString socketPath = (folder / "pipe").c_str();
  QProcess peer;
  // The peer gets the path to listen on and the file to record requests in. The options keep
  // Python from writing bytecode files and make it use UTF-8 whatever the locale.
  peer.start("/usr/bin/python3",
             {"-B", "-X", "utf8", test::sourcePath("tests/comm/wire_shell.py").c_str(), socketPath,
              (folder / "requests").c_str()});
  // The line may come in more than one read.
  while (!peer.canReadLine()) ASSERT_TRUE(peer.waitForReadyRead(test::kHungMs));
  // The peer has to listen before the connection is made, as the constructor's attempt would fail
  // otherwise.
  ASSERT_EQ(peer.readLine(), "listening\n");

  FakeShellClient client;
  ScriptedPrompts prompts;
  {
    // The inner block destroys the connection before the wait for the peer's exit, so the peer
    // sees the link end first.
    zarn::OldCommObject shell(std::make_unique<CCommObject>(
        CommOptions{.serverName = socketPath, .giveUpAfter = 20s}, client, prompts));
    ASSERT_TRUE(shell.isShellConnected());
    EXPECT_EQ(client.userId, "42");
    EXPECT_EQ(client.userDescription, "Dr.  Jörg ]}[ \"🦷\" \\");

    QString name, id, path, alias = "default";
    EXPECT_TRUE(shell.getUserName("42", name));
    EXPECT_EQ(name, "Björk  [x]");
    // The caller has escaped the quotes once more, as the shell expects.
    ASSERT_TRUE(shell.createCase(
        {.patientName = "Jörg \\\"🦷\\\" ]", .comment = "a\tb", .jawType = "UJ"}, id, path));
    EXPECT_EQ(id + " " + path, "100001 /Cases/42/ö]");
    // The two empty arguments are left out of this request, as the recorded text below shows,
    // whereas creating a case sends its empty texts.
    EXPECT_FALSE(shell.getCaseAlias("42", "", "", alias));
    EXPECT_EQ(alias, "default");
  }
  ASSERT_TRUE(peer.waitForFinished(test::kHungMs));
  EXPECT_EQ(peer.exitCode(), 0) << peer.readAllStandardError().toStdString();

  ASSERT_EQ(client.events.size(), 2u);
  EXPECT_EQ(client.events[0]->object().at("owner"), "Ann ]");
  EXPECT_EQ(client.events[1]->object().at("saveDate"), "2026-12-01");

  const std::string requests = test::readBytes(folder / "requests");
  // Number conversion stops at the quote after the digits. The other IDs are expected to follow
  // this one without a gap.
  const int first = std::stoi(requests.substr(requests.find("ID_") + 3));
  const auto id = [&](int offset) { return "ID_" + std::to_string(first + offset); };
  // The comparison covers the whole text, so it also fixes the order of the members and the number
  // of requests.
  EXPECT_EQ(
      requests,
      R"({"command": "ready", "commandID": ")" + id(0) + R"(", "parameters": {"appVersion": ")" +
          getVersionString() + R"("}}
{"command": "getUserName", "commandID": ")" +
          id(1) + R"(", "parameters": {"userID": "42"}}
{"command": "createCase", "commandID": ")" +
          id(2) +
          R"(", "parameters": {"userID": "42", "patientName": "Jörg \\\"🦷\\\" ]", "jawType": "UJ", )"
          R"("ownerDescription": "", "alias": "", "comment": "a\tb", "birthDate": "", )"
          R"("saveServer": "false", "shareServiceCenter": "false"}}
{"command": "getCaseAlias", "commandID": ")" +
          id(3) + R"(", "parameters": {"userID": "42"}}
)");
}

// The restarted program, started by the test below, writes down how it was started.
TEST(ProcessRestart, RestartedProgram) {
  const QString record = qEnvironmentVariable("TARVELUNE_TEST_RESTART_RECORD");
  // In an ordinary run the variable is not set and there is nothing to record, so the case steps
  // aside.
  if (record.isEmpty()) GTEST_SKIP() << "runs only as the restarted program";
  // The addition binds more tightly than the stream operator, so the folder is appended as one
  // last line after the arguments.
  const QStringList lines = QCoreApplication::arguments() << "in " + QDir::currentPath();
  ASSERT_TRUE(replaceFile(record, lines.join('\n').toUtf8()));
}

TEST(ProcessRestart, TheProgramsOwnPathDoesNotBecomeACaseFile) {
  const test::ScratchFolder folder;
  const QString record = (folder / "record").c_str();
  // The new process inherits the variable, which tells it to write the record. It is removed right
  // after the start, so that this process does not pass for the restarted one.
  qputenv("TARVELUNE_TEST_RESTART_RECORD", record.toUtf8());
  zarn::ProcessUtils().restartWithArguments(
      {"--gtest_filter=ProcessRestart.RestartedProgram", "-openMode=2"});
  qunsetenv("TARVELUNE_TEST_RESTART_RECORD");
  // The new process runs on its own, so its record is the only sign of it. The content is compared
  // as soon as the file exists, so it must appear there complete.
  ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(record); }));

  // Google Test takes its own arguments out of both lists.
  EXPECT_EQ(test::readBytes(record.toStdString()),
            QCoreApplication::applicationFilePath().toStdString() + "\n-openMode=2\nin " +
                QCoreApplication::applicationDirPath().toStdString());
}

TEST(ShellSettings, EveryPositionCountsAndFeaturesOnlyInAGroup) {
  ShellSettings settings;
  // A feature at the top level, like cf_665 here, stays unset, while cf_602 inside the group
  // counts. The number 1 is no colour and is ignored. In the list of implants the later entry
  // replaces the company only, so "C" joins the earlier series "B".
  settings.read(
      ShellJson::parse(R"({"app_settings":[{"menuOptions":"5","UserType":"lab","cf_665":"1",
      "group":{"cf_602":"1","count":3},"colorsModelWaxup":"{\"colorLowerJawModel\":\"#ff0000\",\"colorUpperJawModel\":1}",
      "predefined_implants":"[{\"company\":\"A\",\"series\":\"B\"},{\"company\":\"C\"},4]",
      "PHIDataControl":{"sendNameToServer":false}}]})"));
  // A second reading with a text in place of the array must leave what the first one set.
  settings.read(ShellJson::parse(R"({"app_settings":"none"})"));
  EXPECT_EQ(settings.menuOptions, 5u);
  EXPECT_EQ(settings.value("UserType"), "lab");
  EXPECT_EQ(settings.cf602Flag, true);
  EXPECT_EQ(settings.cf665Flag, std::nullopt);
  EXPECT_EQ(settings.lowerJawModelColor + settings.upperJawModelColor, "#ff0000");
  EXPECT_EQ(*settings.predefinedCompany + *settings.predefinedSeries, "CB");
  // The members before it are missing, which must not send the name after all.
  EXPECT_FALSE(
      zarn::CPHIDataControl(settings.value("PHIDataControl").toStdString()).sendNameToServer);
}

}  // namespace

namespace {

// One row of the table below: the text to read and what must come of it. `flags` has one digit per
// member in the order given, which flagsOf() has to follow.
struct PhiCase {
  const char* text;
  /// showPatientID, add3LetterInitials, aliasReadOnly, sendNameToServer, notificationCheckBox
  const char* flags;
  const char* shortText;
  // True if reading must report a problem. The members may still have their right values then, as
  // each keeps its default when it cannot be read.
  bool complains;
};

std::string flagsOf(const zarn::CPHIDataControl& phi) {
  std::string flags;
  for (const bool flag : {phi.showPatientID, phi.add3LetterInitials, phi.aliasReadOnly,
                          phi.sendNameToServer, phi.notificationCheckBox}) {
    flags += flag ? '1' : '0';
  }
  return flags;
}

}  // namespace

TEST(PhiDataControl, ReadsEveryMemberOnItsOwn) {
  // The defaults read "11010". In the fifth row the text "yes" leaves aliasReadOnly at 0, while
  // sendNameToServer still turns to 0, which gives "11000". Missing members are reported in the
  // sixth row, but not for an empty text or object. The unknown member in the last row is passed
  // over silently.
  const PhiCase cases[] = {
      {"", "11010", "", false},
      {"{}", "11010", "", false},
      {"[true]", "11010", "", true},
      {"{not json", "11010", "", true},
      // A member of the wrong type or a missing one must not cost the members after it: the
      // name would go to the server against the user's wish.
      {R"({"aliasReadOnly":"yes","sendNameToServer":false})", "11000", "", true},
      {R"({"aliasReadOnly":true})", "11110", "", true},
      {R"({"showPatientID":false,"add3LetterInitials":false,"aliasReadOnly":true,
           "sendNameToServer":false,"PHINotificationCheckBox":true,"PHINotificationShortText":"Kurz",
           "PHINotificationLongText":"Lang","other":1})",
       "00101", "Kurz", false},
  };
  for (const PhiCase& entry : cases) {
    // Fresh for each row and in place before the text is read, so that a report from one row
    // cannot count for the next.
    const test::CapturedDiagnostics diagnostics;
    zarn::CPHIDataControl phi(entry.text);
    EXPECT_EQ(flagsOf(phi), entry.flags) << entry.text;
    EXPECT_EQ(phi.notificationShortText, entry.shortText) << entry.text;
    // Position 0 means that the report is the very first output. With no report the search gives a
    // different value, so the comparison is false.
    EXPECT_EQ(diagnostics.text().find("exception found parsing string=") == 0, entry.complains)
        << entry.text;
  }
  zarn::CPHIDataControl phi;
  // The setter hands back the text it replaces, which is empty at first.
  EXPECT_EQ(phi.setPHINotificationLongText("new"), "");
  EXPECT_EQ(phi.setPHINotificationLongText("newer"), "new");
}
