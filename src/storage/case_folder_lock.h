#pragma once

#include <QString>

/// Holds a case's folder for this program while the case is open, so that a second program does
/// not open the case too and save over the first one's saves. The lock is a file in the folder,
/// apart from the one that the shell keeps there, on which the holder keeps an exclusive lock of
/// the operating system for as long as it runs: whatever moment a program is killed at, the file
/// it leaves, empty or whole, is held by no one, and the next program replaces it. The documents of
/// one process share what it holds.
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

  /// The lock file's name in a case folder.
  static const char* fileName();

 private:
  int m_file = -1;
  QString m_path;
  QString m_folder;
};
