/*
 * Derives the names of a case's files from one another and finds cases on disk. The name
 * conversions work on the text of a path alone. The searches build on each other: locateCaseFolder
 * tries the given path, then findCaseFile, which picks from what findStoredCaseFolders returns. A
 * name that fits several folders gives an empty result, with the reason passed up through `error`.
 */
#include "storage/case_paths.h"

#include <QCoreApplication>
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
  // In "/a-vol/case.oxa" the match at 2 lies before the name at 7, so the dot decides and the
  // result is "/a-vol/case-geo.oxa". Without a slash `name` is 0, which also rejects the -1 of a
  // failed search.
  if (const int volume = caseFile.lastIndexOf("-vol"); volume >= name) {
    return caseFile.left(volume) + kGeometryEnding;
  }
  const int dot = caseFile.lastIndexOf('.');
  return dot >= name ? QString(caseFile).insert(dot, "-geo") : QString();
}

QString toVolumeFilePath(const QString& caseFile) {
  if (!isGeometryFile(caseFile)) return caseFile;
  // Cuts by length, since the ending may be in another letter case.
  return caseFile.chopped(kGeometryEnding.size()) + "-vol.oxa";
}

void removeAutosaveFiles(const QString& geometryPath) {
  // An empty path would turn into the bare names "-as" and "-asr" in the working folder.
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
  // Two matches count as none: the caller is never handed an arbitrary one.
  return files.size() == 1 ? files.front().filePath() : QString();
}

QStringList findStoredCaseFolders(const QString& caseId) {
  QStringList folders;
  if (caseId.isEmpty()) return folders;
  QDirIterator walk(getCasesFolder(), QDir::Dirs | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
  while (walk.hasNext()) {
    const QString folder = walk.next();
    // The slash makes the whole folder name count: "12" fits ".../12" but not ".../112".
    if (folder.endsWith('/' + caseId, Qt::CaseInsensitive) &&
        !findCaseFileInFolder(folder).isEmpty()) {
      folders << folder;
    }
  }
  // The walk has no fixed order; sorting keeps the message about several folders the same each
  // time.
  folders.sort();
  return folders;
}

QString ambiguousCaseName(const QString& caseId, const QStringList& folders) {
  return QCoreApplication::translate("OpenCase",
                                     "'%1' names more than one case in the case store: %2.")
      .arg(caseId, folders.join(", "));
}

QString findCaseFile(const QString& caseId, QString* error) {
  const QStringList folders = findStoredCaseFolders(caseId);
  // The store is laid out by patient: a name that fits two cases may be another patient's.
  if (folders.size() > 1 && error) *error = ambiguousCaseName(caseId, folders);
  return folders.size() == 1 ? findCaseFileInFolder(folders.front()) : QString();
}

QString locateCaseFolder(const QString& path, QString* error) {
  if (path.isEmpty()) return {};
  const QFileInfo given(path);
  // A file stands for the folder around it, and a path that does not exist for none.
  const QString folder = !given.exists() ? QString()
                         : given.isDir() ? given.absoluteFilePath()
                                         : given.absolutePath();
  if (!folder.isEmpty() && !findCaseFileInFolder(folder).isEmpty()) return folder;
  QString ambiguity;
  // Now the same text is taken as a folder name in the store, which costs a walk through all of
  // it.
  if (const QString stored = findCaseFile(path, &ambiguity); !stored.isEmpty()) {
    return QFileInfo(stored).absolutePath();
  }
  // With no match in the store, an existing folder is returned even though it holds no case.
  if (ambiguity.isEmpty()) return folder;
  if (error)
    *error = ambiguity + ' ' +
             QCoreApplication::translate("OpenCase", "Give the case's folder instead.");
  return {};
}
