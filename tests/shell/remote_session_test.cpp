#include <gmock/gmock.h>

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <QDateTime>
#include <QDir>
#include <QSettings>
#include <map>

#include "comm/comm_object.h"
#include "comm/old_comm_object.h"
#include "comm/remote/remote_channel.h"
#include "comm/remote/remote_records.h"
#include "comm/web_host.h"
#include "shell/local_account.h"
#include "shell/local_web_host.h"
#include "shell/remote_relay.h"
#include "shell/remote_sessions.h"
#include "shell/shell_server.h"
#include "support/commands/application_event.h"
#include "support/files/platform.h"
#include "tests/support/event_waits.h"
#include "tests/support/fake_shell_client.h"
#include "tests/support/scripted_prompts.h"

namespace {

using Event = CTarveluneEvent::Number;

/// One side of a session: its channel and what it has posted.
struct Side {
  std::vector<std::unique_ptr<CTarveluneEvent>> events;
  RemoteChannel channel{
      [this](std::unique_ptr<CTarveluneEvent> event) { events.push_back(std::move(event)); }};

  /// The texts of the "Action=" messages received, in order.
  std::vector<std::string> actions() const {
    std::vector<std::string> texts;
    for (const auto& event : events) {
      if (event->number() != Event::RemoteAction) continue;
      texts.push_back(std::any_cast<const RemoteReceived<std::string>&>(event->payload()).record);
    }
    return texts;
  }
  std::vector<std::int64_t> counts(Event number) const {
    std::vector<std::int64_t> seconds;
    for (const auto& event : events) {
      if (event->number() == number) seconds.push_back(event->count());
    }
    return seconds;
  }
};

class RemoteSession : public testing::Test {
 protected:
  void SetUp() override {
    QString error;
    ASSERT_TRUE(host.listen(error)) << error.toStdString();
    relay.serveOn(host);
    host.route("/remote/pollData.php", [this](const WebRequest& request) {
      ++polls[request.query.queryItemValue("user_id", QUrl::FullyDecoded)];
      return relay.poll(request);
    });
    session = relay.openSession(kFirst, kSecond);
  }

  void openBoth() {
    ASSERT_TRUE(a.channel.open({session, kFirst, kSecond}, host.address()));
    ASSERT_TRUE(b.channel.open({session, kSecond, kFirst}, host.address()));
  }
  void queueActions(Side& side, int from, int to) {
    for (int i = from; i <= to; ++i)
      side.channel.queueRemoteMessage("Action=" + std::to_string(i), false);
  }
  static std::vector<std::string> actionsFrom(int from, int to) {
    std::vector<std::string> texts;
    for (int i = from; i <= to; ++i) texts.push_back(std::to_string(i));
    return texts;
  }
  bool waitForActions(const Side& side, std::size_t count) {
    return test::waitUntil([&] { return side.actions().size() >= count; });
  }
  /// Returns once two more polls of `user` have come: the first may have been on its way already,
  /// and the second comes only after the reply to the one before was taken in. Whatever the relay
  /// held for the user when called has arrived by then.
  bool awaitTwoPolls(const QString& user) {
    const int before = polls[user];
    return test::waitUntil([&] { return polls[user] >= before + 2; });
  }

  // Ids as the shell may give them: nothing in them may change the request.
  inline static const QString kFirst = "1001";
  inline static const QString kSecond = "10 02&to_id=1001";

  LocalWebHost host;
  RemoteRelay relay;
  QString session;
  Side a;
  Side b;
  /// The polls that reached the relay, by user.
  std::map<QString, int> polls;
};

TEST_F(RemoteSession, MessagesArriveOnceAndInOrderInBatchesOfFive) {
  openBoth();
  queueActions(a, 1, 7);
  ASSERT_TRUE(waitForActions(b, 7));
  EXPECT_EQ(b.actions(), actionsFrom(1, 7));
  // The partner may take in the second batch before the sender has read the relay's answer, and
  // the sender's counts come as posted events after that.
  ASSERT_TRUE(test::waitUntil([&] { return a.counts(Event::BytesSent).size() >= 2; }));
  ASSERT_TRUE(test::waitUntil([&] { return a.counts(Event::PendingCommands).size() >= 9; }));
  EXPECT_EQ(a.counts(Event::BytesSent), (std::vector<std::int64_t>{5, 2}));
  EXPECT_EQ(a.channel.queuedLines(), 0u);
  // The queue's length after each line and after each batch.
  EXPECT_EQ(a.counts(Event::PendingCommands).size(), 9u);
}

TEST_F(RemoteSession, ABatchWhoseAnswerWasLostComesAgainAndIsAppliedOnce) {
  bool lost = true;
  host.route("/remote/sendData.php", [&](const WebRequest& request) {
    const WebAnswer answer = relay.send(request);
    // Stored, but the answer is not the acknowledgement: the sender tries again.
    return std::exchange(lost, false) ? WebAnswer::text("OK") : answer;
  });
  openBoth();
  queueActions(a, 1, 2);
  ASSERT_TRUE(test::waitUntil([&] { return a.channel.queuedLines() == 0; }));
  queueActions(a, 3, 3);
  ASSERT_TRUE(waitForActions(b, 3));
  ASSERT_TRUE(awaitTwoPolls(kSecond));
  EXPECT_EQ(b.actions(), actionsFrom(1, 3));
}

TEST_F(RemoteSession, AProgramRestartedInTheSessionIsHeardFromItsFirstLine) {
  openBoth();
  queueActions(a, 1, 3);
  ASSERT_TRUE(waitForActions(b, 3));
  a.channel.close();
  // Its running numbers begin at 1 again.
  Side restarted;
  ASSERT_TRUE(restarted.channel.open({session, kFirst, kSecond}, host.address()));
  queueActions(restarted, 4, 5);
  ASSERT_TRUE(waitForActions(b, 5));
  EXPECT_EQ(b.actions(), actionsFrom(1, 5));
}

TEST_F(RemoteSession, AWebHostStoppedAndStartedAgainLosesNothing) {
  openBoth();
  queueActions(a, 1, 2);
  ASSERT_TRUE(waitForActions(b, 2));
  const quint16 port = host.port();
  host.close();
  // In the stopped host's place, a port that takes each connection and drops it unanswered, as a
  // host does that goes down: it counts the sends that fail so.
  QTcpServer stopped;
  int failedSends = 0;
  QObject::connect(&stopped, &QTcpServer::newConnection, [&] {
    while (QTcpSocket* socket = stopped.nextPendingConnection()) {
      QObject::connect(socket, &QTcpSocket::readyRead, [&failedSends, socket] {
        if (!socket->canReadLine()) return;
        failedSends += socket->readLine().contains("/sendData.php");
        socket->abort();
        socket->deleteLater();
      });
    }
  });
  ASSERT_TRUE(stopped.listen(QHostAddress::LocalHost, port)) << stopped.errorString().toStdString();
  queueActions(a, 3, 6);
  // The network layer asks once more by itself when a connection drops unanswered, so the third
  // request is at least the channel's second send, which it makes only once the first has failed.
  ASSERT_TRUE(test::waitUntil([&] { return failedSends >= 3; }));
  EXPECT_EQ(a.channel.queuedLines(), 4u);
  stopped.close();
  QString error;
  ASSERT_TRUE(host.listen(error, port)) << error.toStdString();
  queueActions(a, 7, 7);
  ASSERT_TRUE(waitForActions(b, 7));
  ASSERT_TRUE(awaitTwoPolls(kSecond));
  EXPECT_EQ(b.actions(), actionsFrom(1, 7));
}

TEST_F(RemoteSession, PollsBackOffWhileNothingArrives) {
  // Each poll comes after the interval that the reply before it has set.
  std::vector<int> intervals;
  host.route("/remote/pollData.php", [&](const WebRequest& request) {
    intervals.push_back(b.channel.pollInterval());
    return relay.poll(request);
  });
  ASSERT_TRUE(b.channel.open({session, kSecond, kFirst}, host.address()));
  ASSERT_TRUE(test::waitUntil([&] { return intervals.size() >= 5; }));
  EXPECT_EQ(intervals, (std::vector<int>{400, 800, 1600, 3200, 3200}));
  EXPECT_EQ(b.counts(Event::BytesRead).front(), 0);
}

TEST_F(RemoteSession, NothingArrivesOrGoesOutAfterTheSessionEnded) {
  openBoth();
  b.channel.close();
  queueActions(a, 1, 3);
  ASSERT_TRUE(test::waitUntil([&] { return a.channel.queuedLines() == 0; }));
  // A poll on its way when the channel closed ends unread, and none follows it.
  ASSERT_TRUE(test::waitUntil([&] { return !b.channel.isPolling(); }));
  EXPECT_TRUE(b.actions().empty());
  EXPECT_EQ(relay.waitingLines(session, kSecond), 3);

  a.channel.close();
  queueActions(a, 4, 4);
  // Only opening the channel again sends what waits.
  EXPECT_FALSE(a.channel.isSending());
  EXPECT_EQ(a.channel.queuedLines(), 1u);
  a.channel.dropQueue();
  EXPECT_EQ(a.channel.queuedLines(), 0u);
}

TEST_F(RemoteSession, AThrottledMessageWithinHalfASecondOfTheLastIsDropped) {
  QDateTime now = QDateTime::currentDateTimeUtc();
  a.channel.clock = [&now] { return now; };
  queueActions(a, 1, 1);
  a.channel.queueRemoteMessage("BiteSpline=drag", true);
  EXPECT_EQ(a.channel.queuedLines(), 1u);
  now = now.addMSecs(RemoteChannel::kThrottleMilliseconds + 1);
  a.channel.queueRemoteMessage("BiteSpline=drag", true);
  a.channel.queueRemoteMessage("BiteSpline=final", false);
  EXPECT_EQ(a.channel.queuedLines(), 3u);
}

TEST_F(RemoteSession, RefusesAHostThatIsNeitherHttpsNorThisComputer) {
  EXPECT_FALSE(a.channel.open({session, kFirst, kSecond}, "http://example.org"));
  EXPECT_FALSE(a.channel.isSessionActive());
  EXPECT_TRUE(a.channel.open({session, kFirst, kSecond}, "https://example.org"));
  a.channel.close();
}

TEST_F(RemoteSession, TheShellStartsASessionWithTheOtherUsersProgramAndEndsItAfterItsLines) {
  QDir(getDataRoot()).removeRecursively();
  LocalAccount account;
  QString error;
  ASSERT_TRUE(account.load(error)) << error.toStdString();
  RemoteSessionBroker broker(relay);
  ShellServer server(account);
  ASSERT_TRUE(server.listen(error)) << error.toStdString();
  server.joinRemoteSessions(broker);
  QStringList ended;
  broker.onSessionEnded([&](const QString& caseId, const QDateTime&) { ended << caseId; });
  std::vector<ShellJson> invitations;
  broker.attach("1002", [&](const ShellJson& command) {
    invitations.push_back(command);
    return true;
  });
  QSettings().setValue(kShellWebHost.key, host.address());

  FakeShellClient client;
  ScriptedPrompts prompts;
  auto connection =
      std::make_unique<CCommObject>(CommOptions{.serverName = server.pipeName()}, client, prompts);
  CCommObject& pipe = *connection;
  zarn::OldCommObject shell(std::move(connection));
  const QString user = client.userId;

  // Nobody starts a session in another's name, nor with a partner who has no program open.
  EXPECT_FALSE(shell.startRemoteSession("1003", "100001", "1002"));
  EXPECT_FALSE(shell.startRemoteSession(user, "100001", "1004"));
  EXPECT_FALSE(shell.isSessionActive());
  EXPECT_TRUE(invitations.empty());

  ASSERT_TRUE(shell.startRemoteSession(user, "100001", "1002"));
  ASSERT_EQ(invitations.size(), 1u);
  const QString id = answerText(invitations[0], "sessionID");
  EXPECT_EQ(id.size(), 32);
  EXPECT_EQ(answerText(invitations[0], "command"), "startSessionPlanning");
  EXPECT_EQ(answerText(invitations[0], "userID"), "1002");
  EXPECT_EQ(answerText(invitations[0], "remoteUserID"), user);
  EXPECT_EQ(answerText(invitations[0], "caseID"), "100001");
  EXPECT_EQ(shell.remoteSessionId(), id);
  EXPECT_EQ(shell.remotePartnerId(), "1002");
  EXPECT_TRUE(relay.isMember(id, "1002"));
  EXPECT_TRUE(std::ranges::any_of(client.events, [](const auto& event) {
    return event->number() == Event::ParticipateSession;
  }));

  ASSERT_TRUE(b.channel.open({id, "1002", user}, host.address()));
  shell.queueRemoteMessage("Action=1", false);
  ASSERT_TRUE(waitForActions(b, 1));
  // More than two batches just before the leave: the leave is still told.
  for (int i = 2; i <= 12; ++i) shell.queueRemoteMessage("Action=" + std::to_string(i), false);
  EXPECT_TRUE(shell.endSession());
  EXPECT_FALSE(shell.isSessionActive());
  EXPECT_FALSE(pipe.remoteChannel().isPolling());
  EXPECT_EQ(pipe.remoteChannel().queuedLines(), 0u);
  ASSERT_TRUE(test::waitUntil([&] {
    return std::ranges::any_of(
        b.events, [](const auto& event) { return event->number() == Event::LeaveSession; });
  }));
  EXPECT_EQ(b.actions(), actionsFrom(1, 12));
  ASSERT_TRUE(test::waitUntil([&] { return !ended.isEmpty(); }));
  EXPECT_EQ(ended, QStringList{"100001"});
}

}  // namespace
