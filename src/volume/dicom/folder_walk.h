#pragma once

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace gdcm {

/// Collects the files of a folder tree, depth first and in the order of their names (UTF-8).
/// Folders whose name begins with a dot are passed over. Links are followed, but no folder is
/// entered twice.
class TLDirectory {
 public:
  /// Hears of each folder before it is listed; false ends the walk.
  using FolderObserver = std::function<bool(const std::string& folder)>;

  /// Forgets the last walk and returns the number of files found.
  int Load(const std::string& folder, const FolderObserver& observer, bool recursive);

  const std::vector<std::string>& GetFilenames() const { return m_filenames; }

 private:
  /// False once the observer has ended the walk.
  bool Explore(const std::filesystem::path& folder, const FolderObserver& observer, bool recursive);

  std::vector<std::string> m_filenames;
  std::set<std::filesystem::path> m_entered;
};

}  // namespace gdcm
