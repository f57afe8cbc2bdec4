/*
 * Fetches a file by a HEAD probe followed by one or several GET requests, all driven by Qt
 * signals. `headFinished` picks the mode and opens the file, then each finished segment is
 * checked, written and followed by a request for the next. A body is written only once its request
 * has finished without error, so a failed one leaves nothing in the file. `replyProgress` holds
 * the GET requests in flight, and `fail` ends the transfer through the same path as a cancel.
 */
#include "comm/chunked_downloader.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <algorithm>

#include "kernel/base/log.h"

namespace {

// Only these errors use up a retry; any other ends the transfer at once.
bool isTransient(QNetworkReply::NetworkError code) {
  return code == QNetworkReply::RemoteHostClosedError || code == QNetworkReply::TimeoutError ||
         code == QNetworkReply::TemporaryNetworkFailureError ||
         code == QNetworkReply::UnknownNetworkError;
}

/// The first position of the "Range" that a request asked for; 0 without one.
qint64 askedStart(const QNetworkRequest& request) {
  // "bytes=4194305-8388609" gives 4194305.
  static const QRegularExpression range(R"(^bytes=(\d+)-)");
  const auto match = range.match(QString::fromLatin1(request.rawHeader("Range")));
  return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

}  // namespace

CChunkedDownloader::CChunkedDownloader(QNetworkAccessManager& network, QObject* parent)
    : QObject(parent), networkManager(&network) {}

void CChunkedDownloader::start(const DownloadRequest& transfer) {
  // A fresh request also drops the Range header that an earlier segmented transfer left behind.
  request = QNetworkRequest(transfer.url);
  localFile.setFileName(transfer.localFile);
  expectedSize = transfer.expectedSize;
  parallelRequests = std::max(transfer.parallelRequests, 1);
  retriesLeft = transfer.retries;
  resume = transfer.resume;
  cancelled = errorReported = false;
  totalSize = 0;
  segmentSize = kSingleRequest;
  QNetworkReply* probe = networkManager->head(request);
  connect(probe, &QNetworkReply::finished, this, &CChunkedDownloader::headFinished);
}

void CChunkedDownloader::headFinished() {
  auto* reply = qobject_cast<QNetworkReply*>(sender());
  if (!reply) return;
  reply->deleteLater();
  // The probe is not in `replyProgress`, so a cancel cannot abort it; this flag stops its answer
  // from starting the transfer.
  if (cancelled) return;

  const auto present = [reply](const char* name) { return !reply->rawHeader(name).isEmpty(); };
  // x-amz-id-2 is enough alone, while X-Amz-Cf-Id counts only together with Accept-Ranges. The
  // probe's own error is not consulted: without these headers the file comes with one request.
  const bool ranges = present("x-amz-id-2") || (present("X-Amz-Cf-Id") && present("Accept-Ranges"));
  segmented = false;
  nextStart = bytesDone = 0;
  // Segments need a known size for their last range and for the completion test, so an unknown
  // size means one request even where ranges work.
  if (expectedSize != 0) {
    segmented = ranges;
    segmentSize = ranges ? kSegmentSize : kSingleRequest;
    totalSize = expectedSize;
  }
  if (!openLocalFile()) return;
  if (totalSize <= 0) {
    // A size of 1 lets the first `requestSegment` pass with start 0, and stops the others of the
    // loop below, whose start is then 2147483647.
    totalSize = 1;
    segmentSize = kSingleRequest;
  } else if (!resume && !localFile.resize(totalSize)) {
    fail(QNetworkReply::UnknownContentError,
         tr("%1 cannot be made %2 bytes long.").arg(localFile.fileName()).arg(totalSize));
    return;
  }
  for (int i = 0; i < parallelRequests; ++i) requestSegment(nextStart);
}

bool CChunkedDownloader::openLocalFile() {
  if (resume && segmented && QFileInfo(localFile).isReadable()) {
    // A partial file of 5000000 bytes out of 10000000 continues with bytes=5000000-9194304.
    nextStart = localFile.size();
    // A file of the whole length may be one that was sized before its bytes came: fetch it anew.
    if (nextStart >= totalSize) nextStart = 0;
  }
  bool opened;
  if (resume && segmented && nextStart > 0) {
    bytesDone = nextStart;
    // Append mode writes only at the end of the file, so the segments have to arrive one at a time
    // and in order.
    parallelRequests = 1;
    opened = localFile.open(QIODevice::WriteOnly | QIODevice::Append);
  } else {
    nextStart = 0;
    // Opening without Append truncates whatever the file held.
    opened = localFile.open(QIODevice::WriteOnly);
  }
  if (!opened) {
    logfile::diagnostics() << "failed to open file=" << localFile.fileName().toStdString()
                           << (bytesDone > 0 ? " for writing append \n" : " for writing \n");
    // Nothing could be kept of what arrives.
    fail(QNetworkReply::UnknownContentError,
         tr("%1 cannot be written: %2").arg(localFile.fileName(), localFile.errorString()));
  }
  return opened;
}

void CChunkedDownloader::requestSegment(qint64 start) {
  if (start >= totalSize) return;
  if (segmented) {
    const qint64 end = start + segmentSize;
    // Both ends of a range are inclusive, so a full segment has `segmentSize` + 1 bytes:
    // 0-4194304, then 4194305-8388609. The last range may end at `totalSize`, one past the final
    // byte, and HTTP servers cut such an end back to the final byte.
    request.setRawHeader("Range", QStringLiteral("bytes=%1-%2")
                                      .arg(start)
                                      .arg(end < totalSize ? end : totalSize)
                                      .toLocal8Bit());
  }
  startRequest(request);
  nextStart += segmentSize + 1;
}

void CChunkedDownloader::startRequest(const QNetworkRequest& segment) {
  QNetworkReply* reply = networkManager->get(segment);
  if (!reply) return;
  // Registers the request so that `abortAllReplies` can find it.
  replyProgress[reply] = 0;
  connect(reply, SIGNAL(finished()), this, SLOT(segmentFinished()));
  connect(reply, SIGNAL(error(QNetworkReply::NetworkError)), this,
          SLOT(errorHandler(QNetworkReply::NetworkError)));
  connect(reply, SIGNAL(downloadProgress(qint64, qint64)), this,
          SLOT(updateDataReadProgress(qint64, qint64)));
}

void CChunkedDownloader::segmentFinished() {
  auto* reply = qobject_cast<QNetworkReply*>(sender());
  if (!reply) return;
  replyProgress.remove(reply);
  reply->deleteLater();
  // Failed replies end here too, but `errorHandler` has already retried them or failed the
  // transfer.
  if (reply->error() != QNetworkReply::NoError || cancelled) return;

  const QByteArray body = reply->readAll();
  if (!writeSegment(*reply, body)) return;
  bytesDone += body.size();
  // Each finished segment asks for the next one, which keeps the number in flight at or below
  // `parallelRequests`. Beyond the end of the file `requestSegment` does nothing, and the last
  // segment to be written brings `bytesDone` up to `totalSize`.
  if (bytesDone == totalSize || !segmented) {
    localFile.close();
    emit dlFinished(localFile.fileName());
  } else {
    requestSegment(nextStart);
  }
}

bool CChunkedDownloader::writeSegment(QNetworkReply& reply, const QByteArray& body) {
  static const QRegularExpression pattern(R"(^bytes\s+(\d+)\s?-\s?(\d+)\s?/\s?(\d+)$)");
  const QByteArray range = reply.rawHeader("Content-Range");
  qint64 position = 0;
  // A single request may lack a Content-Range and then starts at 0; a segment must have one, so an
  // answer with the whole file is refused.
  if (segmented || !range.isEmpty()) {
    const auto match = pattern.match(QString::fromLatin1(range));
    const qint64 asked = askedStart(reply.request());
    // For 10000000 bytes the third segment starts at 8388610 and must end at 9999999, which makes
    // 1611390 bytes.
    const qint64 last = segmented ? std::min(asked + segmentSize, totalSize - 1) : asked;
    // A segment that is not the one asked for would leave a hole that counts as done.
    if (!match.hasMatch() || match.captured(1).toLongLong() != asked ||
        (segmented &&
         (match.captured(2).toLongLong() != last || match.captured(3).toLongLong() != totalSize ||
          body.size() != last - asked + 1))) {
      fail(QNetworkReply::ProtocolFailure,
           tr("The server did not answer the part of the file that was asked for (%1).")
               .arg(QString::fromLatin1(range.isEmpty() ? QByteArray("no range") : range)));
      return false;
    }
    position = asked;
  }
  if (!segmented) totalSize = body.size();
  const bool appending = localFile.openMode() & QIODevice::Append;
  // Seeking has no effect on where an appending file writes, so its present size must already
  // equal the position.
  const bool placed = appending ? localFile.size() == position : localFile.seek(position);
  // The file was sized for what was expected; one request brings the whole file, whatever its size.
  if (!placed || localFile.write(body) != body.size() ||
      (!segmented && !localFile.resize(body.size()))) {
    fail(QNetworkReply::UnknownContentError,
         tr("%1 cannot be written: %2").arg(localFile.fileName(), localFile.errorString()));
    return false;
  }
  return true;
}

void CChunkedDownloader::updateDataReadProgress(qint64 received, qint64) {
  if (cancelled) return;
  auto* reply = qobject_cast<QNetworkReply*>(sender());
  if (!reply) return;
  // Qt reports running totals per reply: 1000 and then 2500 is emitted as 1000 and 1500.
  emit bytesDownloaded(received - replyProgress.value(reply));
  replyProgress[reply] = received;
}

void CChunkedDownloader::errorHandler(QNetworkReply::NetworkError code) {
  logfile::diagnostics() << "\nerror handler called: code=" << static_cast<int>(code) << "\n";
  auto* reply = qobject_cast<QNetworkReply*>(sender());
  if (isTransient(code) && retriesLeft > 0 && reply) {
    --retriesLeft;
    // The copied request keeps its Range header, so the same bytes are asked for again and
    // `nextStart` stays as it is.
    startRequest(reply->request());
    return;
  }
  fail(code, reply ? reply->errorString() : QString());
}

void CChunkedDownloader::fail(QNetworkReply::NetworkError code, const QString& reason) {
  // Several segments can fail in one transfer, but only the first is reported.
  if (errorReported) return;
  errorReported = true;
  m_errorText = reason;
  // The file is deleted and the text set before the signal, so receivers see the final state.
  cancelTransfer();
  emit errorSignal(code);
}

bool CChunkedDownloader::cancelTransfer() {
  logfile::diagnostics() << "\nCChunkedDownloader::cancelTransfer() = "
                         << localFile.fileName().toStdString() << '\n';
  abortAllReplies();
  closeLocalFile();
  return true;
}

void CChunkedDownloader::abortAllReplies() {
  cancelled = true;
  for (QNetworkReply* reply : replyProgress.keys()) {
    if (!reply->isRunning()) continue;
    // Must come before `abort`, which makes the reply emit its error and finished signals and
    // would re-enter the slots here. `segmentFinished` then no longer runs for this reply, hence
    // the `deleteLater` below.
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
  }
  replyProgress.clear();
}

bool CChunkedDownloader::closeLocalFile() {
  localFile.close();
  logfile::diagnostics() << "\ncloseLocalFile on file = " << localFile.fileName().toStdString()
                         << '\n';
  // The name is empty when a cancel comes before the first `start`.
  if (!localFile.fileName().isEmpty()) localFile.remove();
  return true;
}
