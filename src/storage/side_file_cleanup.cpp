#include "storage/side_file_cleanup.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <optional>
#include <set>

#include "kernel/base/log.h"
#include "storage/case_paths.h"

namespace {

constexpr char kSideFilePattern[] = "*-sgeo.oxa";

/// The file names that the manifest lists; nothing for a text that is no manifest. Its elements
/// are named by uuids, which an XML reader would refuse.
std::optional<std::set<QString>> namedIn(const QString& manifest) {
  if (!manifest.trimmed().startsWith("<Manifest")) return std::nullopt;
  std::set<QString> names;
  static const QRegularExpression fileName(R"re(FileName="([^"]+)")re");
  for (auto match = fileName.globalMatch(manifest); match.hasNext();) {
    names.insert(match.next().captured(1));
  }
  return names;
}

bool hasCopiesBeside(const QString& geometryPath) {
  return QFileInfo::exists(autosavePathOf(geometryPath)) ||
         QFileInfo::exists(restoreCopyPathOf(geometryPath)) ||
         QFileInfo::exists(workingCopyPathOf(geometryPath));
}

/// Whether the folder holds a case file of another name. Side files do not say whose they are, so
/// beside another case, whose first save may also have been cut short, none is taken for an orphan.
bool sharesFolderWithAnotherCase(const QString& geometryPath) {
  const QFileInfo geometry(geometryPath);
  const QString own[] = {geometry.fileName(), QFileInfo(toVolumeFilePath(geometryPath)).fileName()};
  const auto isOtherCaseFile = [&own](const QString& name) {
    const bool caseFile = name.endsWith("-geo.oxa", Qt::CaseInsensitive) ||
                          name.endsWith("-vol.oxa", Qt::CaseInsensitive);
    return caseFile && name.compare(own[0], Qt::CaseInsensitive) != 0 &&
           name.compare(own[1], Qt::CaseInsensitive) != 0;
  };
  return std::ranges::any_of(geometry.dir().entryList(QDir::Files), isOtherCaseFile);
}

int openFolder(const QString& geometryPath) {
  const QByteArray folder = QFile::encodeName(QFileInfo(geometryPath).absolutePath());
  return open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

CaseFolderSave::CaseFolderSave(const QString& geometryPath) : m_folder(openFolder(geometryPath)) {
  if (m_folder >= 0) flock(m_folder, LOCK_SH);
}

CaseFolderSave::~CaseFolderSave() {
  // Closing drops the hold.
  if (m_folder >= 0) close(m_folder);
}

bool CaseFolderSave::takeAlone() {
  return m_folder >= 0 && flock(m_folder, LOCK_EX | LOCK_NB) == 0;
}

GeometryStamp stampOf(const QString& geometryPath) {
  const QFileInfo file(geometryPath);
  if (!file.isFile()) return {};
  return {file.size(), file.lastModified()};
}

int removeOrphanedSideFiles(const QString& geometryPath, const QString& manifest,
                            const GeometryStamp& stamp, CaseFolderSave* save) {
  const auto named = namedIn(manifest);
  if (!named || geometryPath.isEmpty() || hasCopiesBeside(geometryPath) ||
      sharesFolderWithAnotherCase(geometryPath)) {
    return 0;
  }
  std::optional<CaseFolderSave> own;
  if (!save) save = &own.emplace(geometryPath);
  if (!save->takeAlone() || stampOf(geometryPath) != stamp || stamp.size < 0) return 0;

  int removed = 0;
  QDir folder = QFileInfo(geometryPath).dir();
  for (const QString& name : folder.entryList({kSideFilePattern}, QDir::Files)) {
    if (named->contains(name) || !folder.remove(name)) continue;
    logfile::diagnostics() << "removed the side file " << name.toStdString()
                           << ", which the case does not name\n";
    ++removed;
  }
  return removed;
}
