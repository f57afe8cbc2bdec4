#include "tests/support/run_scratch_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

// What a signal handler calls here is system calls alone, on buffers set aside beforehand.

namespace test {
namespace {

constexpr int kMostFolders = 8;
constexpr std::size_t kLongestPath = 4096;

struct Slot {
  std::atomic<bool> taken{false};
  char path[kLongestPath]{};
};
std::array<Slot, kMostFolders> g_slots;

/// Removes what the folder open at `folder` holds, `depth` folders down from the scratch folder.
/// Entries removed while the folder is read may leave others unread: it is read again until a
/// pass removes nothing.
void removeEntries(int folder, int depth) {
  alignas(8) char entries[4096];
  for (bool removed = true; removed;) {
    removed = false;
    if (lseek(folder, 0, SEEK_SET) != 0) return;
    for (long bytes; (bytes = getdents64(folder, entries, sizeof entries)) > 0;) {
      for (long at = 0; at < bytes;) {
        const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
        at += entry->d_reclen;
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        if (unlinkat(folder, name, 0) == 0) {
          removed = true;
          continue;
        }
        if (errno != EISDIR || depth >= 16) continue;
        const int inner = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner < 0) continue;
        removeEntries(inner, depth + 1);
        close(inner);
        removed = unlinkat(folder, name, AT_REMOVEDIR) == 0 || removed;
      }
    }
  }
}

void removeFolder(const char* path) {
  const int folder = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return;
  removeEntries(folder, 0);
  close(folder);
  rmdir(path);
}

void removeAndEnd(int signal) {
  const int saved = errno;
  for (Slot& slot : g_slots) {
    if (slot.taken.load()) removeFolder(slot.path);
  }
  errno = saved;
  // The handler was reset to the default as it was entered; the signal, held until it returns,
  // then ends the process as it would have.
  raise(signal);
}

/// The signals whose default ends the process, but SIGKILL and SIGSTOP's kind.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,
                                  SIGBUS,  SIGFPE,  SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE,
                                  SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGSYS};

/// Where the program has left a signal at its default, removes the folders before it ends it.
void handleEndingSignals() {
  for (const int signal : kEndingSignals) {
    struct sigaction now {};
    if (sigaction(signal, nullptr, &now) != 0 || now.sa_handler != SIG_DFL ||
        (now.sa_flags & SA_SIGINFO)) {
      continue;
    }
    struct sigaction removing {};
    removing.sa_handler = removeAndEnd;
    sigemptyset(&removing.sa_mask);
    removing.sa_flags = SA_RESETHAND;
    sigaction(signal, &removing, nullptr);
  }
}

std::string readWhole(const std::string& path) {
  std::ifstream file(path);
  return {std::istreambuf_iterator<char>(file), {}};
}

/// The process's start in clock ticks after the boot, from /proc/<pid>/stat; none where no such
/// process runs.
std::optional<unsigned long long> startOf(long pid) {
  const std::string stat = readWhole("/proc/" + std::to_string(pid) + "/stat");
  // The fields after the name in parentheses, which may hold anything, from the state on: the
  // start is the 20th of them.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::size_t at = close + 1;
  for (int field = 0; field < 19 && at != std::string::npos; ++field) {
    at = stat.find(' ', at + 1);
  }
  if (at == std::string::npos) return std::nullopt;
  return std::stoull(stat.substr(at + 1));
}

/// The process's identity as the mark holds it: its number, its start, and its namespace of
/// process numbers, within which alone the number means this process.
std::string identityOf(long pid) {
  const std::optional<unsigned long long> start = startOf(pid);
  std::error_code failed;
  const std::filesystem::path space =
      std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/ns/pid", failed);
  if (!start || failed) return {};
  return std::to_string(pid) + " " + std::to_string(*start) + " " + space.string();
}

std::string ourSpace() {
  std::error_code failed;
  return std::filesystem::read_symlink("/proc/self/ns/pid", failed).string();
}

}  // namespace

RunScratchFolder::RunScratchFolder() {
  const std::string& path = m_folder.path().native();
  const std::string identity = identityOf(getpid());
  if (path.size() >= kLongestPath || identity.empty()) {
    throw std::runtime_error("cannot mark " + path);
  }
  {
    // Written whole before it is named, so that no one reads half a mark.
    std::ofstream(m_folder / ".run.new") << identity << "\n";
    std::filesystem::rename(m_folder / ".run.new", m_folder / kMark);
  }
  static std::mutex taking;
  const std::scoped_lock lock(taking);
  for (int slot = 0; slot < kMostFolders; ++slot) {
    if (g_slots[slot].taken.load()) continue;
    std::memcpy(g_slots[slot].path, path.c_str(), path.size() + 1);
    g_slots[slot].taken.store(true);
    m_slot = slot;
    break;
  }
  if (m_slot < 0) throw std::runtime_error("too many scratch folders for the whole run");
  static std::once_flag handled;
  std::call_once(handled, handleEndingSignals);
}

RunScratchFolder::~RunScratchFolder() {
  // Let go before the folder goes, so that a signal meanwhile never removes a folder of the
  // same name made afterwards.
  g_slots[m_slot].taken.store(false);
}

void removeScratchOfEndedRuns() {
  const std::string space = ourSpace();
  if (space.empty()) return;
  std::error_code failed;
  for (const auto& entry : std::filesystem::directory_iterator(
           std::filesystem::temp_directory_path(),
           std::filesystem::directory_options::skip_permission_denied, failed)) {
    const std::string name = entry.path().filename().string();
    struct stat owner {};
    if (name.rfind("tarvelune-test-", 0) != 0 || lstat(entry.path().c_str(), &owner) != 0 ||
        !S_ISDIR(owner.st_mode) || owner.st_uid != getuid()) {
      continue;
    }
    std::ifstream mark(entry.path() / RunScratchFolder::kMark);
    long pid = 0;
    unsigned long long start = 0;
    std::string markedSpace;
    if (!(mark >> pid >> start >> markedSpace) || markedSpace != space || pid <= 0) continue;
    if (startOf(pid) == start) continue;  // It still runs.
    std::filesystem::remove_all(entry.path(), failed);
  }
}

}  // namespace test
