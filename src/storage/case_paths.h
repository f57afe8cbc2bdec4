#pragma once

#include <QString>
#include <QStringList>

// A case is a folder with a volume file "<name>-vol.oxa", a geometry file "<name>-geo.oxa" and the
// side files that the geometry file refers to.

inline constexpr char kDefaultCaseFileName[] = "case-vol.oxa";
inline constexpr char kVolumeFilePattern[] = "*-vol.oxa";
inline constexpr char kGeometryFilePattern[] = "*-geo.oxa";

/// The geometry file that belongs to a case file. Empty for a name without "-vol" and without a
/// dot.
QString toGeometryFilePath(const QString& caseFile);
/// The case file itself, unless that is the geometry file of a case without a volume.
QString toVolumeFilePath(const QString& caseFile);

inline QString autosavePathOf(const QString& geometryPath) { return geometryPath + "-as"; }
/// Keeps what the user restored while later autosaves replace the autosave copy.
inline QString restoreCopyPathOf(const QString& geometryPath) { return geometryPath + "-asr"; }
inline QString workingCopyPathOf(const QString& geometryPath) { return geometryPath + "-wc"; }
/// The autosave copy and the restore copy.
void removeAutosaveFiles(const QString& geometryPath);

/// The name of the folder that holds the file.
QString getCaseFolderName(const QString& path);

/// Empty unless exactly one file of the folder matches, in any letter case.
QString findSingleFile(const QString& folder, const QString& pattern);
inline QString findVolumeFile(const QString& folder) {
  return findSingleFile(folder, kVolumeFilePattern);
}

/// The folders of the case store that have this name and hold a case, sorted.
QStringList findStoredCaseFolders(const QString& caseId);
/// What to tell of a case id that fits several of those folders.
QString ambiguousCaseName(const QString& caseId, const QStringList& folders);
/// The file that opens the case whose folder in the case store has this name; empty unless
/// exactly one has. Where several have, `error` (if given) names them.
QString findCaseFile(const QString& caseId, QString* error = nullptr);
/// The folder whose files a command-line switch reads and beside which it writes, for a case
/// folder, a file in one, or the name of a folder in the case store; empty if none is found. A
/// given path that holds no case gives way to a store folder of that name, unless several have it:
/// then it is empty and `error` (if given) names them.
QString locateCaseFolder(const QString& path, QString* error = nullptr);
