/*
 * Carries a session's messages over HTTP in two separate loops, one that posts and one that polls.
 * Messages are encoded when queued; the send loop posts copies of the queue's head and removes
 * them only once the host has answered "OK!". The poll loop hands each reply to the decoder, which
 * filters repeats and passes events to the callback given at construction. Each request carries
 * the session id it was made for, so a late reply can be told from a current one. The mutex guards
 * the queue, the message counter and the throttle time.
 */
#include "comm/remote/remote_channel.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QThread>
#include <QUrlQuery>
#include <algorithm>

#include "comm/remote/remote_envelope.h"
#include "kernel/base/log.h"
#include "support/commands/application_event.h"
#include "support/texts/strings.h"

namespace {

constexpr char kSessionProperty[] = "remoteSession";

// No name is looked up: text that is no address literal makes a null QHostAddress, which is not
// loopback. Another name for this computer therefore fails.
bool isThisComputer(const QUrl& url) {
  const QString host = url.host();
  return host == "localhost" || QHostAddress(host).isLoopback();
}

/// The UTC time of day in milliseconds, which keeps caches from answering a poll.
qint64 cacheValue() { return QDateTime::currentDateTimeUtc().time().msecsSinceStartOfDay(); }

}  // namespace

RemoteChannel::RemoteChannel(PostEvent post) : m_post(std::move(post)) {
  m_triggerRCPoll.setSingleShot(true);
  m_triggerRCSend.setInterval(kSendMilliseconds);
  connect(&m_triggerRCPoll, &QTimer::timeout, this, &RemoteChannel::rcPollTimer);
  connect(&m_triggerRCSend, &QTimer::timeout, this, &RemoteChannel::rcSendTimer);
}

RemoteChannel::~RemoteChannel() {
  // `abort` emits `finished` at once, so the finish slots still run here, while the members they
  // use exist.
  for (QNetworkReply* reply : {m_sendReply.data(), m_pollReply.data()}) {
    if (reply) reply->abort();
  }
}

bool RemoteChannel::open(const RemoteSessionIds& ids, const QString& webHost) {
  const QUrl host(webHost);
  const bool local = isThisComputer(host);
  if (!host.isValid() || host.host().isEmpty() ||
      (host.scheme() != "https" && !(local && host.scheme() == "http"))) {
    logfile::diagnostics() << "no remote session through " << webHost.toStdString()
                           << ": it is neither https nor this computer\n";
    close();
    return false;
  }
  // A proxy that is set for the service must not see what stays on this computer.
  m_network.setProxy(local ? QNetworkProxy(QNetworkProxy::NoProxy) : QNetworkProxy());
  m_rcBaseUrl = host.toString(QUrl::StripTrailingSlash) + "/remote";
  m_ids = ids;
  m_rcPollInterval = 400;
  m_triggerRCPoll.start(kFirstPollMilliseconds);
  m_triggerRCSend.start();
  return true;
}

void RemoteChannel::hurry() {
  if (!isSessionActive()) return;
  m_hurry = true;
  rcSendTimer();
}

void RemoteChannel::close() {
  m_hurry = false;
  m_triggerRCPoll.stop();
  m_triggerRCSend.stop();
  // Requests on their way are not aborted: the empty id makes their finish slots return without
  // starting a timer again. A batch acknowledged after this still leaves the queue.
  m_ids.sessionId.clear();
}

void RemoteChannel::dropQueue() {
  const std::lock_guard lock(m_rcSendLock);
  m_rcSendQueue.clear();
}

std::size_t RemoteChannel::queuedLines() const {
  const std::lock_guard lock(m_rcSendLock);
  return m_rcSendQueue.size();
}

void RemoteChannel::postCount(int number, std::int64_t first, std::int64_t second) {
  // From another thread the event is built here and posted there: the callback posts, never runs.
  m_post(CTarveluneEvent::withPayload(number, first, second));
}

void RemoteChannel::queueRemoteMessage(const std::string& text, bool throttle) {
  std::size_t length = 0;
  {
    const std::lock_guard lock(m_rcSendLock);
    const QDateTime now = clock();
    // A dropped message changes neither the counter nor the time, so it does not prolong the
    // pause: with the last line queued at 1000 ms, one at 1500 is dropped and one at 1501 is
    // queued.
    if (throttle && m_rcLastMessageTime.msecsTo(now) <= kThrottleMilliseconds) return;
    m_rcLastMessageTime = now;
    m_rcSendQueue.push_back(encodeRemoteMessage(text, ++m_rcMessageNumber, localTimeOfDay()));
    length = m_rcSendQueue.size();
  }
  // Posted after the lock is released, since the callback is foreign code and the mutex is not
  // recursive.
  postCount(CTarveluneEvent::PendingCommands, static_cast<std::int64_t>(length), 0);
}

QUrl RemoteChannel::endpoint(const char* path,
                             const std::vector<std::pair<const char*, QString>>& query) const {
  QUrl url(m_rcBaseUrl + path);
  QUrlQuery items;
  // Ids come from the shell and from the partner: encoded, none can add a parameter of its own.
  for (const auto& [name, value] : query) {
    items.addQueryItem(name, QString::fromLatin1(QUrl::toPercentEncoding(value)));
  }
  url.setQuery(items);
  return url;
}

void RemoteChannel::rcSendTimer() {
  QByteArray body = "data=";
  {
    const std::lock_guard lock(m_rcSendLock);
    // One batch travels at a time and its lines stay queued until acknowledged, which keeps their
    // order and lets a failed batch go again. An empty queue leaves the timer ticking.
    if (m_rcSendQueue.empty() || m_sendReply) return;
    m_rcSendBatchCount = static_cast<int>(std::min<std::size_t>(m_rcSendQueue.size(), kBatchLines));
    for (int i = 0; i < m_rcSendBatchCount; ++i)
      body += QByteArray::fromStdString(m_rcSendQueue[i]);
    m_rcSendBatchBytes = body.size();
  }
  m_triggerRCSend.stop();
  QNetworkRequest request(endpoint(
      "/sendData.php",
      {{"session_id", m_ids.sessionId}, {"user_id", m_ids.userId}, {"to_id", m_ids.partnerId}}));
  request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
  m_sendReply = m_network.post(request, body);
  m_sendReply->setProperty(kSessionProperty, m_ids.sessionId);
  connect(m_sendReply, &QNetworkReply::finished, this, &RemoteChannel::rcSendFinished);
}

void RemoteChannel::rcSendFinished() {
  auto* reply = qobject_cast<QNetworkReply*>(sender());
  if (!reply) return;
  reply->deleteLater();
  if (reply == m_sendReply) m_sendReply = nullptr;
  const QByteArray body = reply->readAll();
  // Any other body, such as an empty one after a network error, leaves the lines queued; they go
  // again with their old numbers and times.
  if (body == "OK!") {
    std::size_t length = 0;
    {
      const std::lock_guard lock(m_rcSendLock);
      const auto sent = std::min<std::size_t>(m_rcSendBatchCount, m_rcSendQueue.size());
      m_rcSendQueue.erase(m_rcSendQueue.begin(), m_rcSendQueue.begin() + sent);
      length = m_rcSendQueue.size();
    }
    postCount(CTarveluneEvent::BytesSent, m_rcSendBatchBytes, m_rcSendBatchCount);
    postCount(CTarveluneEvent::PendingCommands, static_cast<std::int64_t>(length), 0);
  } else {
    logfile::sstream() << "rcSendFinished not OK got reply='" << body.toStdString() << "'\n";
  }
  // A session that has ended sends no more.
  if (!isSessionActive() || reply->property(kSessionProperty).toString() != m_ids.sessionId) return;
  // A host that refuses is asked again at the timer's pace alone.
  if (m_hurry && body == "OK!") rcSendTimer();
  // The hurried call above may have posted a batch, whose finish restarts the timer. If the queue
  // was empty it posted none, and the timer must run to pick up new lines.
  if (!m_sendReply) m_triggerRCSend.start();
}

void RemoteChannel::rcPollTimer() {
  // A poll from an earlier session may still be out. Its finish starts the timer again, so
  // returning here does not end the polling.
  if (m_pollReply) return;
  QNetworkRequest request(endpoint("/pollData.php", {{"session_id", m_ids.sessionId},
                                                     {"user_id", m_ids.userId},
                                                     {"ck", QString::number(cacheValue())}}));
  request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
  m_pollReply = m_network.get(request);
  m_pollReply->setProperty(kSessionProperty, m_ids.sessionId);
  connect(m_pollReply, &QNetworkReply::finished, this, &RemoteChannel::rcPollFinished);
}

void RemoteChannel::rcPollFinished() {
  auto* reply = qobject_cast<QNetworkReply*>(sender());
  if (!reply) return;
  reply->deleteLater();
  if (reply == m_pollReply) m_pollReply = nullptr;
  const QString polledFor = reply->property(kSessionProperty).toString();
  const std::string body = reply->readAll().toStdString();
  if (!isSessionActive()) return;
  // What arrives for a session that another has replaced is dropped unread.
  if (polledFor == m_ids.sessionId) {
    const bool held = decodeRemoteMessages(body);
    // After a line the wait is 300 ms, then, while replies stay empty, 600, 1200, 2400 and,
    // clamped from 4800, 3200.
    m_rcPollInterval =
        held ? kBusyPollMilliseconds
             : std::clamp(2 * m_rcPollInterval, kBusyPollMilliseconds, m_rcPollIntervalMax);
  }
  m_triggerRCPoll.start(m_rcPollInterval);
}

bool RemoteChannel::isNewLine(ReceivedRun& run, std::int64_t number, std::int64_t timeOfDay) {
  // A resent batch is at most the queue's head, which lies among the latest lines.
  constexpr std::size_t kRemembered = 256;
  const std::pair line{number, timeOfDay};
  // With `last` at 7, a resent 6 is found in `recent` with its time and refused. A 1 with an
  // unknown time counts as a restart: the old pairs go and `last` falls to 1, so the new run's 2
  // is higher again.
  if (number <= run.last) {
    if (std::ranges::find(run.recent, line) != run.recent.end()) return false;
    run.recent.clear();
  }
  run.last = number;
  run.recent.push_back(line);
  if (run.recent.size() > kRemembered) run.recent.pop_front();
  return true;
}

bool RemoteChannel::decodeRemoteMessages(const std::string& reply) {
  // In an encoded line a blank follows only a digit, so a partner's text cannot produce this
  // phrase.
  if (reply.find("NO DATA") != std::string::npos) {
    postCount(CTarveluneEvent::BytesRead, static_cast<std::int64_t>(reply.size()), 0);
    return false;
  }
  const std::vector<std::string> lines = splitDecodeMessages(reply);
  if (lines.size() > 1) logfile::sstream() << "multidecode=" << lines.size() << '\n';
  postCount(CTarveluneEvent::BytesRead, static_cast<std::int64_t>(reply.size()),
            static_cast<std::int64_t>(lines.size()));

  // Made empty on first use and kept when the session closes, so reopening the same session with
  // the same partner still recognises old lines.
  ReceivedRun& run = m_received[{m_ids.sessionId, m_ids.partnerId}];
  for (const std::string& text : lines) {
    QThread::msleep(5);
    const RemoteLine line = decodeRemoteLine(text);
    if (line.number >= 0 && !isNewLine(run, line.number, line.timeOfDay)) {
      logfile::sstream() << "dropped the repeated remote message " << line.number << '\n';
      continue;
    }
    if (const std::size_t equals = line.message.find('='); equals != std::string::npos) {
      logfile::sstream() << "id =" << line.number << " command=" << line.message.substr(0, equals)
                         << '\n';
    }
    if (auto event = dispatchRemoteMessage(line.message, m_ids.sessionId)) m_post(std::move(event));
  }
  // Repeats count too, so a reply of nothing else still keeps the fast pace.
  return !lines.empty();
}
