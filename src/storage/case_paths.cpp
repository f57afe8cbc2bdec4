#include "storage/case_paths.h"

#include <QDirIterator>

#include "support/files/case_folders.h"

namespace {

const QString kGeometryEnding = "-geo.oxa";

bool isGeometryFile(const QString& path) {
  return path.endsWith(kGeometryEnding, Qt::CaseInsensitive);
}

}  // namespace

QString toGeometryFilePath(const QString& caseFile) {
  if (isGeometryFile(caseFile)) return caseFile;
  // What the folders are called must not count.
  const int name = caseFile.lastIndexOf('/') + 1;
  if (const int volume = caseFile.lastIndexOf("-vol"); volume >= name) {
    return caseFile.left(volume) + kGeometryEnding;
  }
  const int dot = caseFile.lastIndexOf('.');
  return dot >= name ? QString(caseFile).insert(dot, "-geo") : QString();
}

QString toVolumeFilePath(const QString& caseFile) {
  if (!isGeometryFile(caseFile)) return caseFile;
  return caseFile.chopped(kGeometryEnding.size()) + "-vol.oxa";
}

void removeAutosaveFiles(const QString& geometryPath) {
  if (geometryPath.isEmpty()) return;
  QFile::remove(autosavePathOf(geometryPath));
  QFile::remove(restoreCopyPathOf(geometryPath));
}

QString getCaseFolderName(const QString& path) {
  return path.isEmpty() ? QString() : QFileInfo(path).absoluteDir().dirName();
}

QString findSingleFile(const QString& folder, const QString& pattern) {
  // To QDir an empty path is the working folder, which may hold another patient's case.
  if (folder.isEmpty()) return {};
  const QFileInfoList files = QDir(folder).entryInfoList({pattern}, QDir::Files);
  return files.size() == 1 ? files.front().filePath() : QString();
}

QString findCaseFile(const QString& caseId) {
  QStringList folders;
  QDirIterator walk(getCasesFolder(), QDir::Dirs | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
  while (walk.hasNext()) {
    if (walk.next().endsWith('/' + caseId, Qt::CaseInsensitive)) folders << walk.filePath();
  }
  folders.sort();
  for (const QString& folder : folders) {
    if (const QString file = findCaseFileInFolder(folder); !file.isEmpty()) return file;
  }
  return {};
}

QString locateCaseFolder(const QString& path) {
  if (path.isEmpty()) return {};
  const QFileInfo given(path);
  const QString folder = !given.exists() ? QString()
                         : given.isDir() ? given.absoluteFilePath()
                                         : given.absolutePath();
  if (!folder.isEmpty() && !findCaseFileInFolder(folder).isEmpty()) return folder;
  if (const QString stored = findCaseFile(path); !stored.isEmpty()) {
    return QFileInfo(stored).absolutePath();
  }
  return folder;
}
