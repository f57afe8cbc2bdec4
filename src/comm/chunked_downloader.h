#pragma once

#include <QFile>
#include <QMap>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QUrl>

class QNetworkAccessManager;

/// One file to fetch.
struct DownloadRequest {
  QUrl url;
  QString localFile;
  /// The file's size where it is known; 0 fetches it with one request.
  qint64 expectedSize = 0;
  /// Segments asked for at once; at least 1.
  int parallelRequests = 2;
  /// Failed requests that may be sent again, for the whole transfer.
  int retries = 3;
  /// An existing partial local file is continued.
  bool resume = false;
};

/// Downloads one file into a local file. Where the probe's headers show a store that honours byte
/// ranges, the file comes in segments of 4194305 bytes, several at a time, each written where its
/// answer says, which must be the range that was asked; a partial file can be continued. Otherwise
/// it comes with one request. Transient network errors are retried; anything else, a segment that
/// does not answer its range, or a local file that cannot be written, fails the transfer and
/// deletes the file.
class CChunkedDownloader : public QObject {
  Q_OBJECT

 public:
  static constexpr qint64 kSegmentSize = 4194304;
  /// Marks single-request mode.
  static constexpr qint64 kSingleRequest = 2147483646;

  explicit CChunkedDownloader(QNetworkAccessManager& network, QObject* parent = nullptr);

  /// Sends the probe; the transfer follows from its answer.
  void start(const DownloadRequest& request);
  /// Stops every request and deletes the local file; emits nothing. Always true.
  bool cancelTransfer();
  /// Why the transfer failed, for the user.
  const QString& errorText() const { return m_errorText; }

 signals:
  void dlFinished(const QString& localFile);
  /// What one request received since its last report.
  void bytesDownloaded(qint64 bytes);
  void errorSignal(QNetworkReply::NetworkError code);

 private slots:
  void updateDataReadProgress(qint64 received, qint64 expected);
  void headFinished();
  void errorHandler(QNetworkReply::NetworkError code);
  void segmentFinished();

 private:
  void requestSegment(qint64 start);
  void startRequest(const QNetworkRequest& request);
  void abortAllReplies();
  bool closeLocalFile();
  bool openLocalFile();
  /// Writes a segment's body where the request asked for it; false when the answer is not that.
  bool writeSegment(QNetworkReply& reply, const QByteArray& body);
  void fail(QNetworkReply::NetworkError code, const QString& reason);

  QMap<QNetworkReply*, qint64> replyProgress;
  QNetworkAccessManager* networkManager;
  qint32 parallelRequests = 1;
  qint64 expectedSize = 0;
  qint64 nextStart = 0;
  qint64 bytesDone = 0;
  qint64 totalSize = 0;
  QFile localFile;
  bool segmented = false;
  bool resume = false;
  bool cancelled = false;
  QNetworkRequest request;
  qint64 segmentSize = kSingleRequest;
  qint32 retriesLeft = 0;
  bool errorReported = false;
  QString m_errorText;
};
