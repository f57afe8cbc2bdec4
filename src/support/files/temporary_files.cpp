/*
 * Makes random names in the process's temporary folder and lends files an ASCII path there.
 */
#include "support/files/temporary_files.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>

#include "support/files/files.h"
#include "support/files/platform.h"

QString randomLetters(int count) {
  // The upper bound of `bounded` is exclusive, so "Z" never appears.
  QString letters;
  while (letters.size() < count) letters += QChar(QRandomGenerator::system()->bounded('A', 'Z'));
  return letters;
}

QString getTempFileName(const QString& ending) {
  const bool needsDot = !ending.isEmpty() && !ending.startsWith('.');
  return getTempPath() + randomLetters(12) + (needsDot ? "." : "") + ending;
}

QString getTempPath() { return getTempFolder() + '/'; }

CLocalFileCopy::CLocalFileCopy(const QString& path) : m_source(path) {
  // A plain path leaves `m_copy` empty, as does a failed copy; `getPath` then returns the source
  // and the destructor removes nothing.
  if (std::ranges::all_of(path, [](QChar letter) { return letter.unicode() < 128; })) return;
  const QString copy = getTempFileName(QFileInfo(path).suffix());
  if (copyFile(path, copy)) m_copy = copy;
}

CLocalFileCopy::~CLocalFileCopy() {
  if (!m_copy.isEmpty()) QFile::remove(m_copy);
}
