#pragma once

#include <QDirIterator>
#include <QString>
#include <map>

#include "support/files/files.h"

namespace test {

/// The md5 of every file below `folder`, hidden ones too, by path: two calls compare equal where
/// nothing below it was written, added or taken away between them.
inline std::map<QString, QString> digestsBelow(const QString& folder) {
  std::map<QString, QString> files;
  for (QDirIterator walk(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
       walk.hasNext();) {
    const QString file = walk.next();
    files[file] = md5OfFile(file);
  }
  return files;
}

}  // namespace test
