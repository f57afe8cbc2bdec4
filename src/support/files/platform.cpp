/*
 * Provides the folders, memory figures and web engine setting that depend on the system. The data
 * root is worked out anew at each call, while the temporary folder is one object shared by the
 * whole process, made on first use and guarded by a mutex.
 */
#include "support/files/platform.h"

#include <unistd.h>

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace {

std::mutex tempFolderMutex;
std::unique_ptr<QTemporaryDir> tempFolder;

}  // namespace

QString getDataRoot() {
  QString root = qEnvironmentVariable("TARVELUNE_DATA_ROOT");
  if (root.isEmpty()) {
    root = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Tarvelune";
  }
  const QDir folder(root);
  // Permissions are set only on a folder made just now; one that exists keeps its own.
  if (!folder.exists() && folder.mkpath(folder.absolutePath())) {
    QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  return folder.absolutePath();
}

QString getSpecialFolderPath(unsigned code) {
  return code == kUserDataFolder || code == kCommonDataFolder ? getDataRoot() : QString();
}

QString getTempFolder() {
  const std::scoped_lock lock(tempFolderMutex);
  // Also makes a new folder when something outside has deleted the old one, so paths handed out
  // earlier may be stale.
  if (!tempFolder || !QDir(tempFolder->path()).exists()) {
    auto made = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/tl-XXXXXX");
    if (!made->isValid()) {
      throw std::runtime_error("Cannot create a temporary folder in " +
                               QDir::tempPath().toStdString() + ": " +
                               made->errorString().toStdString());
    }
    tempFolder = std::move(made);
  }
  return tempFolder->path();
}

bool removeTempFolder() {
  const std::scoped_lock lock(tempFolderMutex);
  const bool removed = !tempFolder || tempFolder->remove();
  // Dropped even when the removal failed, so the next call starts afresh.
  tempFolder.reset();
  return removed;
}

MemoryStatus getMemoryStatus() {
  MemoryStatus status;
  std::ifstream info("/proc/meminfo");
  std::string name;
  // Reads a label and a number, then skips the rest of the line. "MemTotal: 16384 kB" gives
  // 16777216 bytes. A label that is not found leaves its field 0.
  for (std::uint64_t kibibytes = 0; info >> name >> kibibytes;) {
    if (name == "MemTotal:") status.totalBytes = kibibytes * 1024;
    if (name == "MemAvailable:") status.availableBytes = kibibytes * 1024;
    info.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return status;
}

void prepareWebEngine() {
  static const bool prepared = [] {
    // A value that is already set in the environment stays as it is.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
      qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return true;
  }();
  (void)prepared;
}
