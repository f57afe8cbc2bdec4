#pragma once

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class CTarveluneEvent;

/// The two ends of a session and where their messages meet.
struct RemoteSessionIds {
  QString sessionId;
  QString userId;
  QString partnerId;
};

/// The messages of a remote session, both ways, through the shell's web host: each message is
/// queued as one line, posted in batches of at most five, and the partner's lines are polled at an
/// interval that grows while nothing arrives. Every received message becomes an event, tagged with
/// the session that it was polled for. `queueRemoteMessage` may be called from any thread; all else
/// runs on the GUI thread.
class RemoteChannel : public QObject {
  Q_OBJECT

 public:
  using PostEvent = std::function<void(std::unique_ptr<CTarveluneEvent>)>;

  static constexpr int kFirstPollMilliseconds = 333;
  static constexpr int kSendMilliseconds = 521;
  static constexpr int kBusyPollMilliseconds = 300;
  static constexpr int kIdlePollMilliseconds = 3200;
  static constexpr int kBatchLines = 5;
  static constexpr int kThrottleMilliseconds = 500;

  explicit RemoteChannel(PostEvent post);
  ~RemoteChannel() override;

  /// The host's base address, such as "https://host"; plain http is taken for this computer alone.
  /// False, leaving the channel closed, for any other.
  bool open(const RemoteSessionIds& ids, const QString& webHost);
  /// Stops both timers and forgets the session; lines still queued stay until `dropQueue`.
  void close();
  /// Until the channel closes, each batch goes out as soon as the one before it is stored, not at
  /// the send timer's next tick: a side that leaves has a second to tell the partner.
  void hurry();
  void dropQueue();

  bool isSessionActive() const { return !m_ids.sessionId.isEmpty(); }
  const RemoteSessionIds& ids() const { return m_ids; }

  /// Queues the message unless `throttle` is set and the last one, of any kind, was queued at most
  /// 500 ms ago by `clock`.
  void queueRemoteMessage(const std::string& text, bool throttle);
  /// The moment a message is queued, which the throttle goes by; called from the queuing thread.
  /// Tests give their own.
  std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };
  std::size_t queuedLines() const;

  int pollInterval() const { return m_rcPollInterval; }
  bool isPolling() const { return m_triggerRCPoll.isActive() || m_pollReply; }
  /// Whether a batch is on its way or the send timer will send the next.
  bool isSending() const { return m_triggerRCSend.isActive() || m_sendReply; }

  /// Cuts a poll reply into its lines and posts an event for each message that is new from this
  /// session's partner; true when the reply held a line.
  bool decodeRemoteMessages(const std::string& reply);

 private:
  void rcSendTimer();
  void rcSendFinished();
  void rcPollTimer();
  void rcPollFinished();
  QUrl endpoint(const char* path, const std::vector<std::pair<const char*, QString>>& query) const;
  void postCount(int number, std::int64_t first, std::int64_t second);

  PostEvent m_post;
  QNetworkAccessManager m_network;
  QString m_rcBaseUrl;
  RemoteSessionIds m_ids;

  mutable std::mutex m_rcSendLock;
  std::deque<std::string> m_rcSendQueue;
  std::uint32_t m_rcMessageNumber = 0;
  QDateTime m_rcLastMessageTime = QDateTime::currentDateTimeUtc();
  int m_rcSendBatchCount = 0;
  std::int64_t m_rcSendBatchBytes = 0;

  int m_rcPollInterval = 400;
  const int m_rcPollIntervalMax = kIdlePollMilliseconds;
  QTimer m_triggerRCPoll;
  QTimer m_triggerRCSend;
  QPointer<QNetworkReply> m_sendReply;
  QPointer<QNetworkReply> m_pollReply;

  /// What has come of one sender's run of the program.
  struct ReceivedRun {
    std::int64_t last = 0;
    /// The running numbers and times of the latest lines.
    std::deque<std::pair<std::int64_t, std::int64_t>> recent;
  };
  /// False for a line that came before: a batch whose acknowledgement was lost comes again, the
  /// same lines with the same times. A lower number with a time not seen is the first of a
  /// restarted program, whose numbers begin at 1 again.
  static bool isNewLine(ReceivedRun& run, std::int64_t number, std::int64_t timeOfDay);

  /// By session and sender.
  std::map<std::pair<QString, QString>, ReceivedRun> m_received;
  bool m_hurry = false;
};
