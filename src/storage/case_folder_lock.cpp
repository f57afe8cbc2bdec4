#include "storage/case_folder_lock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>

namespace {

constexpr char kLockName[] = ".planning.lock";

}  // namespace

CaseFolderLock::CaseFolderLock() = default;

CaseFolderLock::~CaseFolderLock() = default;

bool CaseFolderLock::take(const QString& caseFolder, QString* holder) {
  const QString folder = QDir(caseFolder).absolutePath();
  if (m_lock && folder == m_folder) return true;
  release();
  auto lock = std::make_unique<QLockFile>(QDir(folder).filePath(kLockName));
  // Only the end of its program frees it, never its age: a case may stay open for days.
  lock->setStaleLockTime(0);
  if (lock->tryLock()) {
    m_lock = std::move(lock);
    m_folder = folder;
    return true;
  }
  if (lock->error() != QLockFile::LockFailedError) return true;
  qint64 pid = 0;
  QString host, program;
  if (!lock->getLockInfo(&pid, &host, &program)) return true;
  if (pid == QCoreApplication::applicationPid()) return true;
  if (holder)
    *holder = QStringLiteral("%1, process %2").arg(QFileInfo(program).fileName()).arg(pid);
  return false;
}

void CaseFolderLock::release() {
  m_lock.reset();
  m_folder.clear();
}
