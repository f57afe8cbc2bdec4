/*
 * Runs the downloader against a web host inside the test process and compares the file it writes
 * with the bytes served. The fixture's route notes the Range header of each GET and can drop
 * connections, while the downloader's signals fill the fields that the tests wait on and check. A
 * run ends when either a finished file or an error has been noted, so a test that starts another
 * transfer clears those fields first. The cases cover segmented and single requests, resuming,
 * retries, cancelling, wrong answers and an unwritable target.
 */
#include <gmock/gmock.h>

#include <QCryptographicHash>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTest>
#include <filesystem>
#include <functional>
#include <random>

#include "comm/chunked_downloader.h"
#include "shell/local_web_host.h"
#include "shell/service_pages.h"
#include "tests/support/event_waits.h"
#include "tests/support/test_files.h"

namespace {

// Both ends of a byte range are included, so a range from 0 to kSegmentSize, here 4194304, asks
// for 4194305 bytes.
constexpr qint64 kAsked = CChunkedDownloader::kSegmentSize + 1;
/// Three segments, the last short.
constexpr qint64 kFileSize = 2 * kAsked + 1000;

// Each test gets its own folder, host and downloader. The downloader is built from the network
// manager, so it must stay declared after it.
class SegmentedDownloader : public testing::Test {
 protected:
  void SetUp() override {
    QString error;
    ASSERT_TRUE(host.listen(error));
    // The fixed seed gives the same bytes on each run, and varied bytes make a segment written at
    // the wrong place show up in the hash.
    std::mt19937 random(39);
    served.resize(kFileSize);
    for (char& byte : served) byte = static_cast<char>(random());
    std::filesystem::create_directory(folder / "served");
    test::writeBytes(folder / "served" / "scan.bin", served.toStdString());
    serveFrom("/files/", true);
    QObject::connect(&downloader, &CChunkedDownloader::dlFinished,
                     [this](const QString& file) { finished = file; });
    QObject::connect(&downloader, &CChunkedDownloader::errorSignal,
                     [this](QNetworkReply::NetworkError code) { errors.push_back(code); });
    // The signal carries the bytes newly arrived, not a running total, hence the sum.
    QObject::connect(&downloader, &CChunkedDownloader::bytesDownloaded,
                     [this](qint64 bytes) { reported += bytes; });
  }

  /// Files of the folder, with the store's request ids or without; each GET's range is recorded.
  void serveFrom(const QString& prefix, bool requestIds) {
    host.route(prefix, [this, files = servedFiles(prefix, qPath("served"), requestIds)](
                           const WebRequest& request) {
      // Noted before the drop below, so a request that gets no answer counts too. A GET without a
      // Range header adds an empty string.
      if (request.method == "GET") ranges << QString::fromLatin1(request.header("range"));
      if (dropNext > 0 && request.method == "GET") {
        --dropNext;
        return WebAnswer{.dropConnection = true};
      }
      return files(request);
    });
  }

  QString qPath(const char* name) const { return QString::fromStdString((folder / name).string()); }
  QString target() const { return qPath("scan.bin"); }

  DownloadRequest transfer(const QString& prefix = "/files/") const {
    return {.url = QUrl(host.address() + prefix + "scan.bin"),
            .localFile = target(),
            .expectedSize = kFileSize,
            .parallelRequests = 2};
  }

  bool runToEnd() {
    // Ends at once if finished or errors still holds something from an earlier run.
    return test::waitUntil([&] { return !finished.isEmpty() || !errors.empty(); });
  }

  static QByteArray sha256(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
  }
  QByteArray received() const {
    return QByteArray::fromStdString(test::readBytes(folder / "scan.bin"));
  }

  test::ScratchFolder folder;
  QByteArray served;
  LocalWebHost host;
  QNetworkAccessManager network;
  CChunkedDownloader downloader{network};
  QStringList ranges;
  int dropNext = 0;
  QString finished;
  std::vector<QNetworkReply::NetworkError> errors;
  qint64 reported = 0;
};

TEST_F(SegmentedDownloader, FetchesAStoresFileInSegmentsTwoAtATime) {
  downloader.start(transfer());
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(finished, target());
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(ranges.mid(0, 2), QStringList({"bytes=0-4194304", "bytes=4194305-8388609"}));
  // The last range ends at 8389610, one past the last byte of the file; the server answers with
  // the 1000 bytes that are left.
  EXPECT_EQ(ranges.value(2), QString("bytes=8388610-%1").arg(kFileSize));
  EXPECT_EQ(ranges.size(), 3);
  EXPECT_EQ(sha256(received()), sha256(served));
  EXPECT_EQ(reported, kFileSize);
}

TEST_F(SegmentedDownloader, WithoutTheStoresHeadersItTakesOneRequest) {
  serveFrom("/plain/", false);
  downloader.start(transfer("/plain/"));
  ASSERT_TRUE(runToEnd());
  // One empty entry means a single GET for the whole file, with no range.
  EXPECT_EQ(ranges, QStringList{""});
  EXPECT_EQ(sha256(received()), sha256(served));

  // A size that the file no longer has leaves nothing of it behind.
  finished.clear();
  ranges.clear();
  DownloadRequest oversized = transfer("/plain/");
  // The target still holds the first run's file, and the size claimed is 4096 bytes too large. The
  // result must have the served length all the same.
  oversized.expectedSize = kFileSize + 4096;
  downloader.start(oversized);
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(sha256(received()), sha256(served));

  // Nor does it need the size.
  finished.clear();
  ranges.clear();
  DownloadRequest unsized = transfer("/files/");
  // The store's headers are there this time, but with a size of 0 the file is still fetched in one
  // request.
  unsized.expectedSize = 0;
  downloader.start(unsized);
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(ranges, QStringList{""});
  EXPECT_EQ(sha256(received()), sha256(served));
}

TEST_F(SegmentedDownloader, APartialFileIsContinuedOneSegmentAtATime) {
  // Exactly one full segment is in place, so the transfer goes on at byte 4194305.
  test::writeBytes(folder / "scan.bin", served.left(kAsked).toStdString());
  DownloadRequest continued = transfer();
  continued.resume = true;
  downloader.start(continued);
  ASSERT_TRUE(runToEnd());
  // The whole list is compared in order, although two parallel requests are allowed.
  EXPECT_EQ(ranges,
            QStringList({"bytes=4194305-8388609", QString("bytes=8388610-%1").arg(kFileSize)}));
  EXPECT_EQ(sha256(received()), sha256(served));
  EXPECT_EQ(reported, kFileSize - kAsked) << "the bytes that were there are not reported";
}

TEST_F(SegmentedDownloader, AFileAsLongAsTheServedOneIsFetchedAnew) {
  // The length of a transfer that was cut off before its bytes came.
  test::writeBytes(folder / "scan.bin", std::string(kFileSize, '\0'));
  DownloadRequest continued = transfer();
  continued.resume = true;
  downloader.start(continued);
  ASSERT_TRUE(runToEnd());
  // A full-length file gives no place to go on from, so despite resume the first range starts at 0
  // and the zeros are overwritten.
  EXPECT_EQ(ranges.value(0), "bytes=0-4194304");
  EXPECT_EQ(sha256(received()), sha256(served));
}

TEST_F(SegmentedDownloader, ADroppedConnectionIsAskedForAgainWhileRetriesLast) {
  dropNext = 2;
  downloader.start(transfer());
  ASSERT_TRUE(runToEnd());
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(sha256(received()), sha256(served));
  // Three segments plus one repeat for each of the two dropped requests.
  EXPECT_EQ(ranges.size(), 5);

  finished.clear();
  // More drops than the retries can use up, so the transfer has to fail.
  dropNext = 100;
  DownloadRequest few = transfer();
  few.retries = 1;
  downloader.start(few);
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(errors, std::vector{QNetworkReply::RemoteHostClosedError}) << "one signal, once";
  EXPECT_TRUE(finished.isEmpty());
  // The first run left a complete file here; the failed one takes it away.
  EXPECT_FALSE(QFile::exists(target()));
}

TEST_F(SegmentedDownloader, ACancelledRequestIsNotRetried) {
  downloader.start(transfer());
  // Waits until a GET has reached the host, so that there is a running reply to abort.
  ASSERT_TRUE(test::waitUntil([&] { return !ranges.isEmpty(); }));
  for (QNetworkReply* reply : network.findChildren<QNetworkReply*>()) {
    // Replies are children of the network manager. Aborting one can end others, so each is asked
    // whether it still runs.
    if (reply->isRunning()) reply->abort();
  }
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(errors, std::vector{QNetworkReply::OperationCanceledError});
  EXPECT_FALSE(QFile::exists(target()));
  // Cancelling when the transfer is already over succeeds, however often it is called.
  EXPECT_TRUE(downloader.cancelTransfer());
  EXPECT_TRUE(downloader.cancelTransfer());
}

TEST_F(SegmentedDownloader, ASegmentThatIsNotTheOneAskedForFailsTheTransfer) {
  // Each case spoils a partial answer in one way: a range of the right length that starts at 5
  // instead of 0, no range header at all, or a body one byte short. The first two change the last
  // header, so they depend on the range being the last one that servedFiles adds.
  const struct {
    const char* prefix;
    std::function<void(WebAnswer&)> spoil;
  } cases[] = {
      {"/shifted/",
       [](WebAnswer& answer) { answer.headers.back().second = "bytes 5-4194309/8389610"; }},
      {"/whole/", [](WebAnswer& answer) { answer.headers.pop_back(); }},
      {"/short/", [](WebAnswer& answer) { answer.body.chop(1); }},
  };
  for (const auto& [prefix, spoil] : cases) {
    finished.clear();
    errors.clear();
    host.route(prefix, [files = servedFiles(prefix, qPath("served"), true),
                        &spoil](const WebRequest& request) {
      WebAnswer answer = files(request);
      // Only partial answers to a GET are spoiled; other answers pass unchanged.
      if (request.method == "GET" && answer.status == 206) spoil(answer);
      return answer;
    });
    downloader.start(transfer(prefix));
    ASSERT_TRUE(runToEnd()) << prefix;
    // A wrong answer is reported as a protocol failure, once, even with two segments under way,
    // and no file is left.
    EXPECT_EQ(errors, std::vector{QNetworkReply::ProtocolFailure}) << prefix;
    EXPECT_TRUE(finished.isEmpty()) << prefix;
    EXPECT_FALSE(QFile::exists(target())) << prefix;
  }
}

TEST_F(SegmentedDownloader, ALocalFileThatCannotBeWrittenFailsAtOnce) {
  DownloadRequest nowhere = transfer();
  // The folder is never created, so the file cannot be opened for writing.
  nowhere.localFile = qPath("no-such-folder") + "/scan.bin";
  downloader.start(nowhere);
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_THAT(downloader.errorText().toStdString(), testing::HasSubstr("cannot be written"));
  // The failure comes before any GET is sent.
  EXPECT_TRUE(ranges.isEmpty());
}

}  // namespace
