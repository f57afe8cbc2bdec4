/*
 * Walks a folder tree by recursion, gathering paths in one list and using a set of resolved
 * folders to end link cycles.
 */
#include "volume/dicom/folder_walk.h"

namespace gdcm {

namespace fs = std::filesystem;

int TLDirectory::Load(const std::string& folder, const FolderObserver& observer, bool recursive) {
  m_filenames.clear();
  m_entered.clear();
  Explore(folder, observer, recursive);
  return static_cast<int>(m_filenames.size());
}

bool TLDirectory::Explore(const fs::path& folder, const FolderObserver& observer, bool recursive) {
  std::error_code error;
  // A link back to a parent resolves to a path already in the set, so it counts as done, not as
  // stopped.
  if (!m_entered.insert(fs::canonical(folder, error)).second) return true;
  if (!observer(folder.string())) return false;

  // Directory iteration has no set order; the set sorts entries by path.
  std::set<fs::directory_entry> entries;
  for (fs::directory_iterator at(folder, error), end; !error && at != end; at.increment(error)) {
    entries.insert(*at);
  }
  for (const fs::directory_entry& entry : entries) {
    // Reading a pipe or a device might never end.
    if (entry.is_regular_file(error)) {
      m_filenames.push_back(entry.path().string());
    } else if (recursive && entry.is_directory(error) &&
               !entry.path().filename().string().starts_with('.') &&
               !Explore(entry.path(), observer, recursive)) {
      // Passes the stop up through each level; files found so far stay listed.
      return false;
    }
  }
  return true;
}

}  // namespace gdcm
