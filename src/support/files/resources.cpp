/*
 * Reads files from Qt's resource system and writes them out to disk through `replaceFile`.
 */
#include "support/files/resources.h"

#include "support/files/files.h"

QByteArray readResourceBytes(const QString& name, const QString& folder) {
  QString path = name;
  // "a.txt" with folder "f" becomes ":/f/a.txt"; without a folder it becomes ":a.txt".
  if (!name.startsWith(':')) path = folder.isEmpty() ? ':' + name : ":/" + folder + '/' + name;
  QFile resource(path);
  return resource.open(QIODevice::ReadOnly) ? resource.readAll() : QByteArray();
}

QString readResourceText(const QString& name) { return QString::fromUtf8(readResourceBytes(name)); }

bool copyResourceToFile(const QString& name, const QString& path) {
  const QByteArray bytes = readResourceBytes(name);
  return !bytes.isEmpty() && replaceFile(path, bytes);
}
