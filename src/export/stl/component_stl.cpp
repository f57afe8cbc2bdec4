#include "export/stl/component_stl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <filesystem>
#include <set>
#include <system_error>

#include "export/stl/transformed_stl.h"
#include "kernel/mesh/flat_mesh.h"
#include "support/files/files.h"

namespace {

// A folder that takes no file says why, as the writer does.
bool writeAside(const Mesh::CBaseMesh& mesh, const QString& path, QString& reason) {
  const QFileInfo target(path);
  QString refused;
  const QString aside = makeTemporaryFileName(asideNameTemplate(path), &refused);
  std::string why;
  if (aside.isEmpty() ||
      !mesh.writeBinaryStl(QFile::encodeName(aside).toStdString(), nullptr, &why)) {
    if (!aside.isEmpty()) QFile::remove(aside);
    reason = QStringLiteral("%1 cannot be written. %2")
                 .arg(QDir::toNativeSeparators(path),
                      aside.isEmpty() ? refused : QString::fromStdString(why));
    return false;
  }
  std::error_code failure;
  std::filesystem::rename(QFile::encodeName(aside).toStdString(),
                          QFile::encodeName(target.absoluteFilePath()).toStdString(), failure);
  if (!failure) return true;
  QFile::remove(aside);
  reason = QStringLiteral("%1 cannot be replaced: %2")
               .arg(QDir::toNativeSeparators(path), QString::fromStdString(failure.message()));
  return false;
}

// Where the folder cannot be made, that is the reason for each of its files.
QString madeFolder(const QString& folder) {
  std::error_code failure;
  std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), failure);
  if (!failure) return {};
  return QStringLiteral("The folder %1 cannot be made: %2.")
      .arg(QDir::toNativeSeparators(folder), QString::fromStdString(failure.message()));
}

}  // namespace

QString caseSurfaceComponentName(const QString& name) {
  if (name.startsWith(QLatin1String("Model")) || name.startsWith(QLatin1String("Common")))
    return QStringLiteral("Model");
  if (name.startsWith(QLatin1String("Waxup"))) return QStringLiteral("Waxup");
  return name;
}

QString componentFolder(const QString& path) {
  const QFileInfo target(path);
  return target.absolutePath() + QStringLiteral("/Components of ") + target.fileName();
}

bool writeStlWithComponents(const QString& path, const QString& suffix,
                            const Mesh::CBaseMesh* merged,
                            const std::vector<StlComponent>* components, QString* error) {
  QString firstError;
  const auto write = [&](const Mesh::CBaseMesh& mesh, const QString& file) {
    QString reason;
    if (writeAside(mesh, file, reason)) return true;
    if (firstError.isEmpty()) firstError = reason;
    return false;
  };
  bool ok = false;
  if (!merged || path.isEmpty()) {
    firstError = QStringLiteral("There is nothing to write.");
  } else {
    firstError = madeFolder(QFileInfo(path).absolutePath());
    ok = firstError.isEmpty() && write(*merged, path);
  }
  // Beside a whole that was not written, the parts would pass for those of the file there, an
  // earlier export's or none.
  if (components && ok) {
    const QString folder = componentFolder(path);
    if (const QString refused = madeFolder(folder); !refused.isEmpty() && firstError.isEmpty())
      firstError = refused;
    // Two components of one name would share a file, and the later one would be all the lab got.
    std::set<QString> taken;
    QSet<QString> written;
    for (const StlComponent& component : *components) {
      if (component.name.empty() || !component.mesh) continue;
      const QString own = fileNamePart(QString::fromStdString(component.name));
      QString name = own;
      for (int n = 2; !taken.insert(name.toLower()).second; ++n) {
        name = QStringLiteral("%1 %2").arg(own).arg(n);
      }
      const QString file =
          suffix.isEmpty() ? QStringLiteral("%1/%2.stl").arg(folder, name)
                           : QStringLiteral("%1/%2-%3.stl").arg(folder, name, fileNamePart(suffix));
      ok = write(*component.mesh, file) && ok;
      written.insert(QFileInfo(file).fileName());
    }
    // An earlier export's part of a component this one no longer has (an implant since removed)
    // would pass for one of this planning's. Other files in the folder are not an export's.
    const QString pattern = suffix.isEmpty() ? QStringLiteral("*.stl")
                                             : QStringLiteral("*-%1.stl").arg(fileNamePart(suffix));
    for (const QFileInfo& earlier : QDir(folder).entryInfoList({pattern}, QDir::Files)) {
      if (written.contains(earlier.fileName())) continue;
      if (QFile stale(earlier.filePath()); !stale.remove() && firstError.isEmpty())
        firstError = QStringLiteral("%1 is left from an earlier export and cannot be removed: %2")
                         .arg(QDir::toNativeSeparators(stale.fileName()), stale.errorString());
    }
  }
  if (error) *error = firstError;
  return ok && firstError.isEmpty();
}
