/*
 * Keeps posted replies in a set that the manager's `finished` signal empties; the last to leave
 * emits `allFinished`, which ends a waiting loop early.
 */
#include "comm/web_uploads.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QTimer>

WebUploads::WebUploads() {
  connect(&m_network, &QNetworkAccessManager::finished, this, [this](QNetworkReply* reply) {
    m_replies.remove(reply);
    // Deleted later, as the reply's own signal is still being handled.
    reply->deleteLater();
    if (m_replies.isEmpty()) emit allFinished();
  });
}

WebUploads::~WebUploads() {
  for (QNetworkReply* reply : std::as_const(m_replies)) reply->abort();
}

void WebUploads::post(const QNetworkRequest& request, const QByteArray& body) {
  m_replies.insert(m_network.post(request, body));
}

void WebUploads::waitForAll(std::chrono::milliseconds pass, int passes) {
  // By default this waits about 5 seconds at most, 10 passes of 500 ms.
  for (int i = 0; i < passes && !m_replies.isEmpty(); ++i) {
    QEventLoop loop;
    QTimer::singleShot(pass, &loop, &QEventLoop::quit);
    connect(this, &WebUploads::allFinished, &loop, &QEventLoop::quit);
    loop.exec();
  }
}
