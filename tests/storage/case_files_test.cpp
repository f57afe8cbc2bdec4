/*
 * Runs the storage code against real files in scratch folders and checks what is left on disk. Two
 * tests fork a child that saves under a file size limit, raise that limit round by round until a
 * save survives, and have the parent read the file back after each round, so the file carries the
 * result from one process to the other. The remaining tests cover path naming, temporary copies,
 * the deletion of old caches and the pausing of a timer.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vtkImageData.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QTimer>
#include <numeric>
#include <thread>

#include "storage/cache_cleanup.h"
#include "storage/case_environment.h"
#include "storage/case_paths.h"
#include "storage/case_reading.h"
#include "storage/case_writing.h"
#include "storage/timer_suspension.h"
#include "storage/volume_file.h"
#include "support/files/case_folders.h"
#include "support/files/temporary_files.h"
#include "tests/casefile/samples.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/thread_starts.h"
#include "volume/volume_data.h"
#include "volume/volume_record.h"

namespace {

using namespace test;
namespace fs = std::filesystem;

TEST(CasePaths, OnlyTheFilesOwnNameMakesTheGeometryFile) {
  // Just the last marker of the file's name is replaced, so A-vol-vol.oxa becomes A-vol-geo.oxa.
  // Folders do not count: -vol in a folder stays, and the dot in /c.d/plain is no file ending,
  // which leaves the result empty.
  const std::pair<const char*, const char*> cases[] = {{"/c/A-vol.oxa", "/c/A-geo.oxa"},
                                                       {"A-vol-vol.oxa", "A-vol-geo.oxa"},
                                                       {"x.y.oxa", "x.y-geo.oxa"},
                                                       {"/my-vol/A.oxa", "/my-vol/A-geo.oxa"},
                                                       {"/c/A-geo.oxa", "/c/A-geo.oxa"},
                                                       {"/c.d/plain", ""},
                                                       {"", ""}};
  for (const auto& [file, geometry] : cases) EXPECT_EQ(toGeometryFilePath(file), geometry);
}

TEST(TemporaryFiles, OnlyAPathBeyondAsciiGetsACopyWhichGoesAgain) {
  const ScratchFolder folder;
  writeBytes(folder / "Zähne.stl", "solid");
  QString copy;
  {
    // The copy lives as long as this object. The block ends that life, and the path is kept
    // outside it so that the file's absence can be checked afterwards.
    const CLocalFileCopy local(qPath(folder / "Zähne.stl"));
    copy = local.getPath();
    EXPECT_THAT(copy.toStdString(), testing::MatchesRegex(".*/[A-Y]{12}\\.stl"));
    EXPECT_EQ(readBytes(copy.toStdString()), "solid");
  }
  EXPECT_FALSE(QFile::exists(copy));
  EXPECT_EQ(CLocalFileCopy("/a/teeth.stl").getPath(), "/a/teeth.stl");
}

/// The writer's own output goes nowhere: written to a log file of the run, which is past the limit
/// already, it would kill the writer after its case was written.
void dropOutput() {
  const int nowhere = open("/dev/null", O_WRONLY);
  dup2(nowhere, STDOUT_FILENO);
  dup2(nowhere, STDERR_FILENO);
  close(nowhere);
}

// The limit kills the writer in whichever file first grows past it.
TEST(CaseWriting, AKilledSaveLeavesTheOldCaseOrTheNewOne) {
  const ScratchFolder folder;
  const QString geometry = qPath(folder / "a-geo.oxa");
  ScriptedPrompts prompts;
  oxaDocument model;
  model.setCaseAttribute("old", "State");
  oxaPolyData* scan = addMesh(model, "CommonLJ", tetrahedron(2));
  ASSERT_TRUE(writeCaseFiles(model, geometry, prompts));
  model.setCaseAttribute("new", "State");
  scan->setPolyData(tetrahedron(3));

  int kills = 0;
  for (rlim_t bytes = 0;; bytes += 150, ++kills) {
    if (fork() == 0) {
      dropOutput();
      const FileSizeLimit limit(bytes, [](int) { raise(SIGKILL); });
      // _exit runs no destructors, so the child neither tears down the folder the parent still
      // reads nor goes on with the remaining tests.
      _exit(writeCaseFiles(model, geometry, prompts) ? 0 : 1);
    }
    int status = 0;
    wait(&status);
    // A save that returns false exits with 1 and counts as not killed, so it is held to the new
    // contents below.
    const bool killed = WIFSIGNALED(status);

    oxaDocument stored;
    QString error;
    ASSERT_TRUE(loadGeometryFile(stored, geometry, {prompts}, error)) << error.toStdString();
    // Attribute and mesh are compared separately, so a mixture of old and new fails as well.
    ASSERT_EQ(stored.caseAttributeText("State"), killed ? "old" : "new");
    ASSERT_EQ(sizeOf(stored.findObjectByName("CommonLJ")), killed ? 2 : 3);
    if (!killed) break;
  }
  // The break skips the increment, so this counts the cut saves alone. More than 10 means that the
  // limits 0, 150 and so on up to 1500 bytes each stopped one.
  EXPECT_GT(kills, 10);
}

TEST(CaseWriting, AKilledVolumeWriteLeavesTheOldVoxelsOrTheNewOnes) {
  const ScratchFolder folder;
  const QString path = qPath(folder / "a-vol.oxa");
  ScriptedPrompts prompts;
  const auto volumeOf = [](std::int16_t grey) {
    const auto volume = std::make_shared<oxaVolumeData>();
    volume->createLinearTestVolume({40, 40, 40}, grey, {0, 0, 0});
    return volume;
  };
  const auto writeVolume = [&](std::int16_t grey) {
    oxaDocument model;
    model.addObject(volumeOf(grey));
    // In the killed rounds this thread starts after the fork, since fork carries over just the
    // calling thread. The wait has to come before the error is read, or the thread could still be
    // setting it.
    CWriteDicomData writer(model, path, 0);
    writer.start();
    writer.wait();
    return writer.writeError().isEmpty();
  };
  // Every voxel counts: a file cut short would lack the last ones.
  const auto voxelSum = [](vtkImageData* image) {
    const auto* voxels = static_cast<const std::int16_t*>(image->GetScalarPointer());
    // The 64-bit start value sets the type of the sum; a 16-bit one would wrap.
    return std::accumulate(voxels, voxels + image->GetNumberOfPoints(), std::int64_t{0});
  };
  const std::int64_t oldSum = voxelSum(volumeOf(100)->getImageData());
  const std::int64_t newSum = voxelSum(volumeOf(7)->getImageData());
  ASSERT_NE(oldSum, newSum);
  ASSERT_TRUE(writeVolume(100));

  int kills = 0;
  for (rlim_t bytes = 0;; bytes += 100, ++kills) {
    if (fork() == 0) {
      dropOutput();
      const FileSizeLimit limit(bytes, [](int) { raise(SIGKILL); });
      _exit(writeVolume(7) ? 0 : 1);
    }
    int status = 0;
    wait(&status);
    const bool killed = WIFSIGNALED(status);

    oxaDocument stored;
    QString error;
    ASSERT_TRUE(readVolumeFile(stored, path, {}, prompts, error)) << error.toStdString();
    ASSERT_EQ(getVolumes(stored).size(), 1u);
    ASSERT_EQ(voxelSum(getVolumeData(stored)->getImageData()), killed ? oldSum : newSum);
    if (!killed) break;
  }
  EXPECT_GT(kills, 10);
}

TEST(CacheCleanup, DeletesOldCachesOfOurOwnStoreAlone) {
  const ScratchFolder elsewhere;
  const fs::path own = getCasesFolder().toStdString() + "/7/100";
  const fs::path foreign = elsewhere / "OtherCases/7/100";
  const auto make = [](const fs::path& path, int daysAgo) {
    fs::create_directories(path.parent_path());
    QFile file(qPath(path));
    file.open(QIODevice::WriteOnly);
    file.setFileTime(QDateTime::currentDateTime().addDays(-daysAgo), QFile::FileAccessTime);
  };
  // With a limit of 30 days, 31 is too old and 30 is still kept. The case file stays at 99 days
  // because it is no cache.
  make(own / "old.mha", 31);
  make(own / "isoSurface.bvtkPolyData", 31);
  make(own / "recent.mha", 30);
  make(own / "a-vol.oxa", 99);
  make(foreign / "old.mha", 99);
  // A cleanup that followed this link would delete the foreign old.mha, which the last check
  // expects to find.
  fs::create_directory_symlink(foreign, own / "link");

  EXPECT_FALSE(startCaseFolderCleanup(qPath(foreign / "a-vol.oxa"), 30));
  {
    // Where no thread can start, none is handed out, and the files wait for the next opening.
    const test::NoThreadStarts none;
    EXPECT_FALSE(startCaseFolderCleanup(qPath(own / "a-vol.oxa"), 30));
    // Shows that a thread start was really tried, so the empty result above does not come from the
    // path being turned down.
    EXPECT_GT(none.refused(), 0);
    EXPECT_TRUE(fs::exists(own / "old.mha"));
  }
  startCaseFolderCleanup(qPath(own / "a-vol.oxa"), 30)->wait();
  EXPECT_EQ(QDir(qPath(own)).entryList(QDir::Files), QStringList({"a-vol.oxa", "recent.mha"}));
  EXPECT_TRUE(fs::exists(foreign / "old.mha"));
}

TEST(AutosaveSuspension, NestsAndActsOnTheTimersThread) {
  QTimer timer;
  const auto stop = [&] {
    EXPECT_EQ(QThread::currentThread(), timer.thread());
    const bool wasRunning = timer.isActive();
    timer.stop();
    return wasRunning;
  };
  // The stop callback reports whether the timer ran. Here it did not, so the end of the suspension
  // must not start it.
  AutosaveSuspension suspension(stop, [&] { timer.start(1000); });
  { const CAutoSaveSuspend whileStopped(suspension); }
  EXPECT_FALSE(timer.isActive());

  timer.start(1000);
  std::thread([&] { suspension.suspend(); }).join();
  // The timer belongs to this thread, so a suspension asked for on another one takes effect once
  // events are processed here.
  QCoreApplication::processEvents();
  { const CAutoSaveSuspend inner(suspension); }
  // The inner suspension has ended but the one from the other thread still holds; the resume below
  // is its counterpart.
  EXPECT_FALSE(timer.isActive());
  suspension.resume();
  EXPECT_TRUE(timer.isActive());
}

}  // namespace
