/*
 * Resolves named locations to folders, builds paths below them and lists the files of a folder,
 * with Qt doing the lookups. A location goes through folderAt to a folder text, which createPath
 * wraps in a path object that the caller owns and extends with append. Listing is separate: it
 * takes a folder as text and returns paths as text, so a path object passes through toUtf8 first.
 */
#include "support/services/file_system.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <filesystem>

#include "kernel/base/log.h"
#include "support/files/platform.h"

namespace zarn {
namespace {

QString folderAt(Location location) {
  switch (location) {
    case Location::Cache:
      // The list of standard locations can be empty; value(0) then gives an empty text instead of
      // failing, and createPath turns that into "/".
      return QStandardPaths::standardLocations(QStandardPaths::CacheLocation).value(0);
    case Location::Temporary:
      return QStandardPaths::standardLocations(QStandardPaths::TempLocation).value(0);
    case Location::MakerData:
    case Location::UserData:
      return getDataRoot();
    case Location::Program:
      return QCoreApplication::applicationDirPath();
    case Location::ProgramResources:
      return QCoreApplication::applicationDirPath() + "/resources";
  }
  return {};
}

}  // namespace

IFileSystemPath& FileSystemPath::append(const std::string& component) {
  // The path's own join puts in the separator: "/data" and "case" give "/data/case". The object
  // itself changes, and the returned reference allows calls to be chained.
  m_path = QString::fromStdString(std::filesystem::path(toUtf8()) / component);
  return *this;
}

std::unique_ptr<IFileSystemPath> FileSystemPathFactoryQt::createPath(Location location) const {
  const QString folder = folderAt(location);
  return std::make_unique<FileSystemPath>(folder.isEmpty() ? "/" : folder);
}

std::vector<std::string> DirectoryListQt::listFiles(const std::string& folder,
                                                    const std::string& pattern) const {
  std::vector<std::string> paths;
  // By name, so that the choice among files of equal version repeats.
  const QDir dir(QString::fromStdString(folder));
  // A folder that does not exist has no entries, so the result is empty and no error is raised.
  for (const auto& file :
       dir.entryInfoList({QString::fromStdString(pattern)}, QDir::Files, QDir::Name)) {
    paths.push_back(file.absoluteFilePath().toStdString());
    logfile::diagnostics() << "found file in dir=" << paths.back() << '\n';
  }
  return paths;
}

}  // namespace zarn
