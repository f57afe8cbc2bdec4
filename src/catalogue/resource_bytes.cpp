/*
 * Reads a whole Qt resource, prefixing the name with a colon where needed; one that cannot be
 * opened gives no bytes.
 */
#include "catalogue/resource_bytes.h"

#include <QFile>

QByteArray readResourceBytes(const QString& name, const QString& folder) {
  QString path = name;
  if (!name.startsWith(':')) {
    path = folder.isEmpty() ? QString(":%1").arg(name) : QString(":/%1/%2").arg(folder, name);
  }
  QFile resource(path);
  return resource.open(QIODevice::ReadOnly) ? resource.readAll() : QByteArray();
}
