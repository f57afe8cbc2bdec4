#pragma once

#include <QNetworkAccessManager>
#include <QSet>
#include <chrono>

class QNetworkReply;

/// Posts that the program sends on its way out and does not read the answer of. It keeps each
/// reply until it has finished, so that the program can wait for them before it ends.
class WebUploads : public QObject {
  Q_OBJECT

 public:
  WebUploads();
  ~WebUploads() override;

  void post(const QNetworkRequest& request, const QByteArray& body);
  int outstanding() const { return static_cast<int>(m_replies.size()); }
  /// Turns the event loop while uploads are outstanding, in passes of at most `pass`, at most
  /// `passes` times. Those that have not finished then are given up.
  void waitForAll(std::chrono::milliseconds pass = std::chrono::milliseconds(500), int passes = 10);

 signals:
  void allFinished();

 private:
  QNetworkAccessManager m_network;
  QSet<QNetworkReply*> m_replies;
};
