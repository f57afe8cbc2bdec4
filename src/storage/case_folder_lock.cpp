// The holder of a case folder keeps the operating system's exclusive lock on the lock file, and the
// file names the holder. Whether a file is held is told by that lock alone, never by what the file
// says: a program killed between making the file and filling it leaves it empty, and its lock ends
// with it. Only a file whose lock can be taken, and that is still the one under the lock's name,
// is removed and made anew; whoever made a file but then finds it taken by another gives it up.

#include "storage/case_folder_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <csignal>
#include <cstring>
#include <optional>

#include "kernel/base/log.h"

namespace {

constexpr char kLockName[] = ".planning.lock";
/// A lock file that is replaced again at every look is given up after so many looks.
constexpr int kLooks = 16;

QString tr(const char* text) { return QCoreApplication::translate("CaseFolderLock", text); }

/// What a lock file says of its holder, in the lines that the earlier lock files held too.
struct Holder {
  qint64 pid = 0;
  QString program;
  QString host;
  QByteArray machine;
  QByteArray boot;

  bool onThisMachine() const {
    if (!machine.isEmpty()) return machine == QSysInfo::machineUniqueId();
    return host.isEmpty() || host == QSysInfo::machineHostName();
  }
  bool isThisProcess() const {
    return onThisMachine() && pid == QCoreApplication::applicationPid();
  }
  /// Only where the file system keeps no locks: what the file says is all there is to go by.
  bool isGone() const {
    if (!onThisMachine()) return false;
    if (!boot.isEmpty() && boot != QSysInfo::bootUniqueId()) return true;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
  }
  QString describe() const {
    const QString name = program.isEmpty() ? tr("a program") : program;
    if (onThisMachine()) return tr("%1, process %2").arg(name).arg(pid);
    return tr("%1, process %2 on %3").arg(name).arg(pid).arg(host);
  }
};

QString thisProgram() { return QFileInfo(QFileInfo("/proc/self/exe").symLinkTarget()).fileName(); }

QByteArray contentsOfThisProcess() {
  return QByteArray::number(QCoreApplication::applicationPid()) + '\n' + thisProgram().toUtf8() +
         '\n' + QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n' +
         QSysInfo::bootUniqueId() + '\n';
}

std::optional<Holder> readHolder(int file) {
  QByteArray bytes(4096, '\0');
  const ssize_t read = ::pread(file, bytes.data(), bytes.size(), 0);
  if (read <= 0) return std::nullopt;
  bytes.truncate(static_cast<int>(read));
  const QList<QByteArray> lines = bytes.split('\n');
  bool number = false;
  Holder holder;
  holder.pid = lines.value(0).toLongLong(&number);
  if (!number || holder.pid <= 0) return std::nullopt;
  holder.program = QFileInfo(QString::fromUtf8(lines.value(1))).fileName();
  holder.host = QString::fromUtf8(lines.value(2));
  holder.machine = lines.value(3);
  holder.boot = lines.value(4);
  return holder;
}

bool isStillNamed(int file, const QByteArray& path) {
  struct stat opened {
  }, named{};
  return ::fstat(file, &opened) == 0 && ::stat(path.constData(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

bool writeWhole(int file, const QByteArray& bytes) {
  qsizetype written = 0;
  while (written < bytes.size()) {
    const ssize_t step = ::write(file, bytes.constData() + written, bytes.size() - written);
    if (step < 0 && errno == EINTR) continue;
    if (step <= 0) return false;
    written += step;
  }
  ::fdatasync(file);
  return true;
}

/// Lets a test stop the program at a known moment of taking the lock, and kill it there.
void stopHereIfAsked(const char* moment) {
  static const QByteArray asked = qgetenv("TL_CASE_LOCK_STOP_AT");
  if (asked == moment) ::raise(SIGSTOP);
}

class FileCloser {
 public:
  explicit FileCloser(int file) : m_file(file) {}
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;
  ~FileCloser() {
    if (m_file >= 0) ::close(m_file);
  }

 private:
  int m_file;
};

enum class Made { held, unlocked, lost };

/// Locks and fills the file just made. `unlocked` where it cannot be filled (no room), `lost` where
/// another program took the file for one left behind before its lock was set.
Made fill(int file, const QByteArray& path) {
  stopHereIfAsked("made");
  if (::flock(file, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return Made::lost;
  if (!isStillNamed(file, path)) return Made::lost;
  stopHereIfAsked("locked");
  if (!writeWhole(file, contentsOfThisProcess())) {
    ::unlink(path.constData());
    return Made::unlocked;
  }
  return Made::held;
}

enum class Look { held, ours, replaced };

/// What the lock file that is there already says; a file that no one holds is removed.
Look lookAt(const QByteArray& path, QString& holder) {
  int file = ::open(path.constData(), O_RDWR | O_CLOEXEC);
  if (file < 0 && errno == EACCES) file = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
  if (file < 0) {
    if (errno == ENOENT) return Look::replaced;
    holder = tr("unknown: its lock file %1 cannot be read").arg(QFile::decodeName(path));
    return Look::held;
  }
  const FileCloser closer(file);
  const bool locked = ::flock(file, LOCK_EX | LOCK_NB) == 0;
  const bool keepsLocks = locked || errno == EWOULDBLOCK;
  const std::optional<Holder> named = readHolder(file);
  if (locked && !isStillNamed(file, path)) return Look::replaced;
  if (named && named->isThisProcess() && !locked) return Look::ours;
  // Another machine's lock may not reach this one: only its holder frees it.
  const bool free =
      keepsLocks ? locked && (!named || named->onThisMachine()) : named && named->isGone();
  if (free) {
    logfile::diagnostics() << "replacing the lock file " << path.constData() << " of "
                           << (named ? named->describe().toStdString() : "no holder") << '\n';
    ::unlink(path.constData());
    return Look::replaced;
  }
  holder = named ? named->describe() : tr("a program that is opening it at this moment");
  // No one here can tell whether it still runs there; only a user can, and must learn how to free
  // the case from a program that ended there without freeing it.
  if (named && !named->onThisMachine()) {
    holder += tr("; if it no longer runs there, remove the file %1").arg(QFile::decodeName(path));
  }
  return Look::held;
}

}  // namespace

CaseFolderLock::CaseFolderLock() = default;

CaseFolderLock::~CaseFolderLock() { release(); }

const char* CaseFolderLock::fileName() { return kLockName; }

bool CaseFolderLock::take(const QString& caseFolder, QString* holder) {
  const QString folder = QDir(caseFolder).absolutePath();
  if (m_file >= 0 && folder == m_folder) return true;
  release();
  const QString lockPath = QDir(folder).filePath(kLockName);
  const QByteArray path = QFile::encodeName(lockPath);
  QString named;
  for (int look = 0; look < kLooks; ++look) {
    const int file = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file < 0 && errno != EEXIST) {
      logfile::diagnostics() << "no lock file in " << folder.toStdString() << ": "
                             << std::strerror(errno) << '\n';
      return true;
    }
    if (file >= 0) {
      const Made made = fill(file, path);
      if (made == Made::held) {
        m_file = file;
        m_path = lockPath;
        m_folder = folder;
        return true;
      }
      ::close(file);
      if (made == Made::unlocked) return true;
      continue;
    }
    const Look seen = lookAt(path, named);
    if (seen == Look::ours) return true;
    if (seen == Look::held) {
      if (holder) *holder = named;
      return false;
    }
  }
  if (holder) *holder = tr("a program that is opening it at this moment");
  return false;
}

void CaseFolderLock::release() {
  if (m_file < 0) return;
  // Removed while still locked, and only if it is still this lock: once unlocked, the name may
  // be another program's.
  const QByteArray path = QFile::encodeName(m_path);
  if (isStillNamed(m_file, path)) ::unlink(path.constData());
  ::close(m_file);
  m_file = -1;
  m_path.clear();
  m_folder.clear();
}
