// A benchmark's scratch folder of a gigabyte or more goes however its run ends, and one that a
// SIGKILL left goes at the next run's start.

#include "tests/support/run_scratch_folder.h"

#include <gmock/gmock.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

struct ChildRun {
  pid_t pid = -1;
  fs::path folder;
  int go = -1;  ///< Written to, the run goes on to its end.
};

test::RunScratchFolder& folderForTheRun() {
  static test::RunScratchFolder folder;
  return folder;
}

/// A child process that makes a run's scratch folder with files and folders in it, tells its path
/// and then, once let go on, ends by `end`. With `wholeRun`, the folder lives as long as the
/// process.
ChildRun startRun(const std::function<void()>& end, bool wholeRun = false) {
  int told[2], go[2];
  if (pipe(told) != 0 || pipe(go) != 0) throw std::runtime_error("no pipe");
  const pid_t pid = fork();
  if (pid == 0) {
    close(told[0]);
    close(go[1]);
    {
      std::optional<test::RunScratchFolder> local;
      test::RunScratchFolder& folder = wholeRun ? folderForTheRun() : local.emplace();
      fs::create_directories(folder / "dicom" / "turned");
      std::ofstream(folder / "dicom" / "turned" / "1.dcm") << "DICM";
      std::ofstream(folder / "record") << "3D";
      const std::string path = folder.path().string();
      if (write(told[1], path.data(), path.size()) != static_cast<ssize_t>(path.size())) _exit(2);
      close(told[1]);
      char byte;
      if (read(go[0], &byte, 1) != 1) _exit(3);
      end();
    }
    _exit(1);
  }
  close(told[1]);
  close(go[0]);
  std::string path;
  char buffer[256];
  for (ssize_t bytes; (bytes = read(told[0], buffer, sizeof buffer)) > 0;)
    path.append(buffer, bytes);
  close(told[0]);
  return {pid, path, go[1]};
}

void letGoOn(const ChildRun& run) {
  [[maybe_unused]] const ssize_t written = write(run.go, "1", 1);
  close(run.go);
}

/// Waits for the run to end; returns the signal that ended it, or nought.
int endOf(const ChildRun& run) {
  int status = 0;
  waitpid(run.pid, &status, 0);
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

/// Points the temporary folder, of this process and those it starts, at `folder` while it lives.
class TemporaryFolderAt {
 public:
  explicit TemporaryFolderAt(const fs::path& folder) {
    if (const char* now = std::getenv("TMPDIR")) m_before = now;
    setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TemporaryFolderAt() {
    if (m_before) {
      setenv("TMPDIR", m_before->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  TemporaryFolderAt(const TemporaryFolderAt&) = delete;
  TemporaryFolderAt& operator=(const TemporaryFolderAt&) = delete;

 private:
  std::optional<std::string> m_before;
};

void waitForever() {
  for (;;) pause();
}

TEST(RunScratchFolder, GoesHoweverTheRunEndsShortOfAKill) {
  struct Ending {
    const char* how;
    int signal;  ///< Sent by another process, or nought where the run ends itself.
    std::function<void()> end;
    int endsBy;
  };
  const Ending endings[] = {
      {"terminated", SIGTERM, waitForever, SIGTERM},
      {"interrupted", SIGINT, waitForever, SIGINT},
      {"hung up", SIGHUP, waitForever, SIGHUP},
      {"its output's reader gone", 0,
       [] {
         int output[2];
         if (pipe(output) != 0) _exit(2);
         close(output[0]);
         [[maybe_unused]] const ssize_t written = write(output[1], "x", 1);
       },
       SIGPIPE},
      {"aborted", 0, [] { std::abort(); }, SIGABRT},
      {"crashed", 0, [] { raise(SIGSEGV); }, SIGSEGV},
  };
  for (const Ending& ending : endings) {
    const ChildRun run = startRun(ending.end);
    ASSERT_TRUE(fs::exists(run.folder / "dicom" / "turned" / "1.dcm")) << ending.how;
    if (ending.signal) {
      kill(run.pid, ending.signal);
      close(run.go);
    } else {
      letGoOn(run);
    }
    // Ended as it would have been without the folder.
    EXPECT_EQ(endOf(run), ending.endsBy) << ending.how;
    EXPECT_FALSE(fs::exists(run.folder)) << ending.how;
  }
  // A folder of the whole run, left to go as the run exits.
  const ChildRun exiting = startRun([] { std::exit(0); }, true);
  letGoOn(exiting);
  EXPECT_EQ(endOf(exiting), 0);
  EXPECT_FALSE(fs::exists(exiting.folder));
}

TEST(RunScratchFolder, AKilledRunsFolderGoesAtTheNextStartAndOnlyIt) {
  // In a temporary folder of its own, which no other program's sweep reaches.
  const test::ScratchFolder temporary;
  const TemporaryFolderAt ours(temporary.path());
  const ChildRun killed = startRun(waitForever);
  kill(killed.pid, SIGKILL);
  close(killed.go);
  EXPECT_EQ(endOf(killed), SIGKILL);
  ASSERT_TRUE(fs::exists(killed.folder / test::RunScratchFolder::kMark));
  const ChildRun running = startRun(waitForever);
  const test::ScratchFolder unmarked;
  std::ofstream(unmarked / "record") << "3D";
  // The ended run's mark, in a folder of another user and in one whose number means another
  // process's, of another namespace: neither is this user's to judge.
  std::ifstream markFile(killed.folder / test::RunScratchFolder::kMark);
  long pid = 0;
  std::string start, space;
  ASSERT_TRUE(markFile >> pid >> start >> space);
  const fs::path otherSpace = temporary / "tarvelune-test-otherspace";
  const fs::path otherUser = temporary / "tarvelune-test-otheruser";
  for (const auto& [folder, markedSpace] :
       {std::pair{otherSpace, std::string("pid:[1]")}, std::pair{otherUser, space}}) {
    fs::create_directory(folder);
    std::ofstream(folder / test::RunScratchFolder::kMark)
        << pid << " " << start << " " << markedSpace << "\n";
  }
  // Only a superuser can give a folder to another user.
  const bool byAnotherUser = geteuid() == 0 && chown(otherUser.c_str(), 65534, 65534) == 0;

  test::removeScratchOfEndedRuns();
  EXPECT_FALSE(fs::exists(killed.folder));
  EXPECT_TRUE(fs::exists(running.folder / "record"));
  EXPECT_TRUE(fs::exists(unmarked / "record"));
  EXPECT_TRUE(fs::exists(otherSpace / test::RunScratchFolder::kMark));
  if (byAnotherUser) {
    EXPECT_TRUE(fs::exists(otherUser / test::RunScratchFolder::kMark));
  }

  kill(running.pid, SIGTERM);
  close(running.go);
  EXPECT_EQ(endOf(running), SIGTERM);
}

}  // namespace
