#pragma once

#include <QString>
#include <memory>
#include <string>
#include <vector>

// How the domain layer finds files. Every std::string here is UTF-8.
namespace zarn {

class IFileSystemPath {
 public:
  virtual ~IFileSystemPath() = default;
  virtual std::string toUtf8() const = 0;
  virtual QString toWide() const = 0;
  virtual bool isAbsolute() const = 0;
  /// An absolute `component` replaces the path.
  virtual IFileSystemPath& append(const std::string& component) = 0;
};

class FileSystemPath final : public IFileSystemPath {
 public:
  explicit FileSystemPath(QString path) : m_path(std::move(path)) {}
  std::string toUtf8() const override { return m_path.toStdString(); }
  QString toWide() const override { return m_path; }
  bool isAbsolute() const override { return m_path.startsWith('/'); }
  IFileSystemPath& append(const std::string& component) override;

 private:
  QString m_path;
};

/// `MakerData` and `UserData` are both the data root.
enum class Location : unsigned { Cache, Temporary, MakerData, UserData, Program, ProgramResources };

class IFileSystemPathFactory {
 public:
  virtual ~IFileSystemPathFactory() = default;
  /// "/" for a location that the system lacks.
  virtual std::unique_ptr<IFileSystemPath> createPath(Location location) const = 0;
};

class FileSystemPathFactoryQt final : public IFileSystemPathFactory {
 public:
  std::unique_ptr<IFileSystemPath> createPath(Location location) const override;
};

class IDirectoryList {
 public:
  virtual ~IDirectoryList() = default;
  /// The absolute paths of the visible files that match the wildcard pattern in any letter case.
  virtual std::vector<std::string> listFiles(const std::string& folder,
                                             const std::string& pattern) const = 0;
};

class DirectoryListQt final : public IDirectoryList {
 public:
  std::vector<std::string> listFiles(const std::string& folder,
                                     const std::string& pattern) const override;
};

}  // namespace zarn
