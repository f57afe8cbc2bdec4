#pragma once

#include <QString>
#include <memory>

class QLockFile;

/// Holds a case's folder for this program while the case is open, so that a second program does
/// not open the case too and save over the first one's saves. The lock is a file in the folder,
/// apart from the one that the shell keeps there; one left by a program that has ended is taken
/// over. The documents of one process share what it holds.
class CaseFolderLock {
 public:
  CaseFolderLock();
  CaseFolderLock(const CaseFolderLock&) = delete;
  CaseFolderLock& operator=(const CaseFolderLock&) = delete;
  ~CaseFolderLock();

  /// Takes the case's folder, giving up the one held before. False, holding none, where
  /// another running program holds it; `holder` then names that program. A folder that takes no
  /// lock file is taken without one, as the case in it may still be read.
  bool take(const QString& folder, QString* holder = nullptr);
  void release();

 private:
  std::unique_ptr<QLockFile> m_lock;
  QString m_folder;
};
