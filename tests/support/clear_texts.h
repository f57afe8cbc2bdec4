#pragma once

#include <QDirIterator>
#include <QFile>
#include <QtEndian>
#include <string>
#include <vector>

namespace test {

/// The files under `folder`, hidden ones and those of sub-folders too, that hold `text` as UTF-8 or
/// as UTF-16 of either byte order.
inline std::vector<std::string> filesHolding(const QString& folder, const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  QByteArray little(2 * text.size(), Qt::Uninitialized), big(2 * text.size(), Qt::Uninitialized);
  qToLittleEndian<quint16>(text.utf16(), text.size(), little.data());
  qToBigEndian<quint16>(text.utf16(), text.size(), big.data());
  std::vector<std::string> holders;
  for (QDirIterator walk(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
       walk.hasNext();) {
    QFile file(walk.next());
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QByteArray bytes = file.readAll();
    if (bytes.contains(utf8) || bytes.contains(little) || bytes.contains(big)) {
      holders.push_back(file.fileName().toStdString());
    }
  }
  return holders;
}

}  // namespace test
