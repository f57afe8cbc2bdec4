/*
 * Locates the local case store and picks the file that opens a case.
 */
#include "support/files/case_folders.h"

#include <QDir>

#include "support/files/platform.h"

QString getCasesFolder() {
  QString folder = getDataRoot() + "/Cases";
  QDir().mkpath(folder);
  return folder;
}

QString findCaseFileInFolder(const QString& folder) {
  const QDir dir(folder);
  const QStringList volumes = dir.entryList({"*-vol.oxa"}, QDir::Files, QDir::Name);
  for (const QString& name : volumes) {
    // An "-ios-vol.oxa" file counts only when it is the sole volume; beside "b-vol.oxa" it is
    // passed over. Several of them alone lead on to the geometry files.
    if (volumes.size() == 1 || !name.endsWith("-ios-vol.oxa")) return dir.absoluteFilePath(name);
  }
  const QStringList geometries = dir.entryList({"*-geo.oxa"}, QDir::Files);
  return geometries.size() == 1 ? dir.absoluteFilePath(geometries.front()) : QString();
}
