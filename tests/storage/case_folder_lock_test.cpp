// A case folder's lock is held by one program whatever moment another was killed at: a lock left
// empty or whole by a killed program is taken over by the next, which then refuses a third. The
// other programs are this test program started again, taking the folder in a test of its own.

#include "storage/case_folder_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <QCoreApplication>
#include <QDir>
#include <iostream>
#include <string>

#include "tests/support/test_files.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::StartsWith;

constexpr char kFolderToTake[] = "TL_TAKE_CASE_FOLDER";
constexpr char kAnswer[] = "answer: ";

// Run as the other program only: takes the folder, says how that went, and holds it until its
// input ends.
TEST(LockAfterKill, DISABLED_OtherProgram) {
  CaseFolderLock lock;
  QString holder;
  const bool taken = lock.take(qEnvironmentVariable(kFolderToTake), &holder);
  std::cout << kAnswer << (taken ? "taken" : "refused by " + holder.toStdString()) << std::endl;
  std::string line;
  std::getline(std::cin, line);
}

/// Another program that takes `folder`, stopping itself at `stopAt` of the taking where given.
class OtherProgram {
 public:
  explicit OtherProgram(const fs::path& folder, const std::string& stopAt = {}) {
    int input[2], output[2];
    EXPECT_EQ(::pipe2(input, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(output, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    std::vector<std::string> environment;
    for (char** each = environ; *each; ++each) environment.emplace_back(*each);
    environment.push_back(std::string(kFolderToTake) + "=" + folder.string());
    if (!stopAt.empty()) environment.push_back("TL_CASE_LOCK_STOP_AT=" + stopAt);
    std::vector<char*> envp;
    for (std::string& each : environment) envp.push_back(each.data());
    envp.push_back(nullptr);
    const std::string program = QCoreApplication::applicationFilePath().toStdString();
    std::string filter = "--gtest_filter=LockAfterKill.DISABLED_OtherProgram";
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {const_cast<char*>(program.c_str()), filter.data(), disabled.data(), nullptr};
    EXPECT_EQ(::posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    m_input = input[1];
    m_output = output[0];
  }
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;
  ~OtherProgram() {
    if (m_input >= 0) ::close(m_input);
    ::close(m_output);
    if (m_pid > 0) ::waitpid(m_pid, nullptr, 0);
  }

  /// How its taking went, once it has.
  std::string answer() {
    std::string line;
    for (char c; ::read(m_output, &c, 1) == 1;) {
      if (c != '\n') {
        line += c;
      } else if (line.starts_with(kAnswer)) {
        return line.substr(std::size(kAnswer) - 1);
      } else {
        line.clear();
      }
    }
    return "ended without an answer";
  }
  /// Waits until it has stopped itself where it was asked to.
  bool stopped() {
    int status = 0;
    return ::waitpid(m_pid, &status, WUNTRACED) == m_pid && WIFSTOPPED(status);
  }
  void kill() {
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = 0;
  }
  /// Lets it end, giving up what it holds.
  void finish() {
    ::close(m_input);
    m_input = -1;
    ::waitpid(m_pid, nullptr, 0);
    m_pid = 0;
  }

 private:
  pid_t m_pid = 0;
  int m_input = -1;
  int m_output = -1;
};

std::string thisProgram() {
  return "refused by " + QCoreApplication::applicationFilePath().section('/', -1).toStdString() +
         ", process " + std::to_string(QCoreApplication::applicationPid());
}

/// The folder is taken here, and a program that comes after is refused, naming this one.
void expectHeldHereAlone(const test::ScratchFolder& folder) {
  CaseFolderLock lock;
  QString holder;
  ASSERT_TRUE(lock.take(QString::fromStdString(folder.path().string()), &holder))
      << holder.toStdString();
  OtherProgram third(folder.path());
  EXPECT_EQ(third.answer(), thisProgram());
}

TEST(LockAfterKill, AProgramKilledWhileTakingTheFolderLeavesItToTheNextAlone) {
  // Made and empty; locked but empty; whole.
  for (const char* moment : {"made", "locked", ""}) {
    SCOPED_TRACE(moment);
    const test::ScratchFolder folder;
    OtherProgram killed(folder.path(), moment);
    if (*moment) {
      ASSERT_TRUE(killed.stopped());
    } else {
      ASSERT_EQ(killed.answer(), "taken");
    }
    killed.kill();
    ASSERT_TRUE(fs::exists(folder / CaseFolderLock::fileName()));
    expectHeldHereAlone(folder);
  }
}

TEST(LockAfterKill, AnEmptyOrUnreadableLockIsTakenOverOnlyWhenNoProgramHoldsIt) {
  for (const char* left : {"", "\n\n", "garbage"}) {
    const test::ScratchFolder folder;
    test::writeBytes(folder / CaseFolderLock::fileName(), left);
    expectHeldHereAlone(folder);
  }
  // A lock still empty, that its program holds while it fills it.
  const test::ScratchFolder folder;
  const fs::path lock = folder / CaseFolderLock::fileName();
  test::writeBytes(lock, "");
  const int held = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  OtherProgram second(folder.path());
  EXPECT_THAT(second.answer(), StartsWith("refused by a program that is opening it"));
  ::close(held);
}

TEST(LockAfterKill, ALockOfAnotherMachineIsKeptAndSaysHowToFreeIt) {
  // Whether that program still runs cannot be told from here, whatever the file system's locks
  // say: a share may keep them on each machine alone.
  const test::ScratchFolder folder;
  const fs::path file = folder / CaseFolderLock::fileName();
  test::writeBytes(file, "4242\ntarvelune\nother-host\nother-machine\nother-boot\n");
  CaseFolderLock lock;
  QString named;
  EXPECT_FALSE(lock.take(QString::fromStdString(folder.path().string()), &named));
  EXPECT_EQ(named.toStdString(),
            "tarvelune, process 4242 on other-host; if it no longer runs "
            "there, remove the file " +
                file.string());
  EXPECT_TRUE(fs::exists(file));
}

TEST(LockAfterKill, AHeldFolderIsRefusedNamingItsHolderUntilItLeaves) {
  const test::ScratchFolder folder;
  const QString path = QString::fromStdString(folder.path().string());
  OtherProgram holder(folder.path());
  ASSERT_EQ(holder.answer(), "taken");
  CaseFolderLock lock;
  QString named;
  EXPECT_FALSE(lock.take(path, &named));
  EXPECT_THAT(named.toStdString(), HasSubstr(", process "));
  EXPECT_THAT(named.toStdString(), testing::Not(HasSubstr(std::to_string(::getpid()))));
  holder.finish();
  EXPECT_FALSE(fs::exists(folder / CaseFolderLock::fileName()));
  EXPECT_TRUE(lock.take(path, &named));
  lock.release();
  EXPECT_FALSE(fs::exists(folder / CaseFolderLock::fileName()));
}

}  // namespace
