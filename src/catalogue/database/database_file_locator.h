#pragma once

#include <memory>
#include <string>

#include "support/services/file_system.h"
#include "support/services/file_version.h"

namespace zarn {

/// Chooses among the catalogue files in the data root, beside the program and in its folder
/// "resources": the highest version in the name wins, and of equals the last in that order.
class DatabaseFileLocator {
 public:
  DatabaseFileLocator(std::shared_ptr<IDirectoryList> lister,
                      std::shared_ptr<IFileSystemPathFactory> folders,
                      std::shared_ptr<IFileVersionSorter> sorter,
                      std::shared_ptr<IExtractFileVersion> extractor, std::string pattern);

  /// Empty when no file matches the pattern. Once a file is found, the choice stays.
  std::string getPath();
  FileVersion getVersion();

 private:
  void search();

  std::shared_ptr<IDirectoryList> m_lister;
  std::shared_ptr<IFileSystemPathFactory> m_folders;
  std::shared_ptr<IFileVersionSorter> m_sorter;
  std::shared_ptr<IExtractFileVersion> m_extractor;
  std::string m_pattern;
  std::string m_path;
};

}  // namespace zarn
