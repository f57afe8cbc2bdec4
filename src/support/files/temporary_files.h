#pragma once

#include <QString>

/// Capitals from A to Y that cannot be foretold.
QString randomLetters(int count);

/// A fresh name in `getTempFolder()`. The ending may come with or without its dot. Creates no file.
QString getTempFileName(const QString& ending);
/// The temporary folder, with a final slash.
QString getTempPath();

/// Lends a file a plain ASCII path, for readers that take no other.
class CLocalFileCopy {
 public:
  explicit CLocalFileCopy(const QString& path);
  ~CLocalFileCopy();
  CLocalFileCopy(const CLocalFileCopy&) = delete;
  CLocalFileCopy& operator=(const CLocalFileCopy&) = delete;

  /// The path given, if that needs no copy or none could be made.
  const QString& getPath() const { return m_copy.isEmpty() ? m_source : m_copy; }

 private:
  QString m_source;
  QString m_copy;
};
