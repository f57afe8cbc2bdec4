/*
 * Deletes old cache files from the local case store on a background thread. startCaseFolderCleanup
 * first checks that the case lies in the store, then creates the thread, which starts itself and
 * walks all subfolders.
 */
#include "storage/cache_cleanup.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDirIterator>
#include <memory>

#include "kernel/base/log.h"
#include "support/files/case_folders.h"

CDeleteOldMHA::CDeleteOldMHA(const QString& casesFolder, int ageLimit, QObject* parent)
    : QThread(parent), m_casesFolder(casesFolder), m_ageLimit(ageLimit) {
  // Last, because run() reads both members from the new thread.
  start();
}

CDeleteOldMHA::~CDeleteOldMHA() {
  // The request is seen between two files, so the wait lasts for at most the file in hand.
  requestInterruption();
  wait();
}

void CDeleteOldMHA::run() {
  const QDateTime now = QDateTime::currentDateTime();
  QDirIterator walk(m_casesFolder, {"*.mha", "isoSurface.bvtkPolyData"},
                    QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
  while (walk.hasNext() && !isInterruptionRequested()) {
    const QString file = walk.next();
    // Whole calendar days count: with a limit of 30, a file last read 30 days ago stays and one of
    // 31 days goes.
    if (walk.fileInfo().lastRead().daysTo(now) > m_ageLimit) QFile::remove(file);
  }
}

bool isInLocalCaseStore(const QString& caseFile) {
  const QString store = QDir(getCasesFolder()).canonicalPath();
  // The layout is store/patient/case/file, so two levels above the file's folder must be the
  // store. Canonical paths make links compare equal and are empty for folders that do not exist.
  const QString twoUp = QDir(QFileInfo(caseFile).path() + "/../..").canonicalPath();
  return !caseFile.isEmpty() && !store.isEmpty() && twoUp == store;
}

CDeleteOldMHA* startCaseFolderCleanup(const QString& caseFile, int ageLimit) {
  if (!isInLocalCaseStore(caseFile)) return nullptr;
  auto cleanup = std::make_unique<CDeleteOldMHA>(QDir(getCasesFolder()).canonicalPath(), ageLimit,
                                                 QCoreApplication::instance());
  // start() reports no failure, and a short run may already be over, so either state counts as
  // started.
  if (cleanup->isRunning() || cleanup->isFinished()) return cleanup.release();
  // Where the system has no thread left to give, the old files wait for the next opening.
  logfile::diagnostics() << "The case store was not cleaned: no thread started\n";
  return nullptr;
}
