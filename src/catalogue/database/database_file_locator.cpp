/*
 * Looks for the catalogue file only when first asked, and keeps the path it finds. `getVersion`
 * goes through `getPath`, so the two may be called in either order.
 */
#include "catalogue/database/database_file_locator.h"

#include <vector>

namespace zarn {

DatabaseFileLocator::DatabaseFileLocator(std::shared_ptr<IDirectoryList> lister,
                                         std::shared_ptr<IFileSystemPathFactory> folders,
                                         std::shared_ptr<IFileVersionSorter> sorter,
                                         std::shared_ptr<IExtractFileVersion> extractor,
                                         std::string pattern)
    : m_lister(std::move(lister)),
      m_folders(std::move(folders)),
      m_sorter(std::move(sorter)),
      m_extractor(std::move(extractor)),
      m_pattern(std::move(pattern)) {}

void DatabaseFileLocator::search() {
  std::vector<std::string> files;
  for (const Location place :
       {Location::MakerData, Location::Program, Location::ProgramResources}) {
    const auto found = m_lister->listFiles(m_folders->createPath(place)->toUtf8(), m_pattern);
    files.insert(files.end(), found.begin(), found.end());
  }
  // The sorter has to put the highest version last, since the last file is taken.
  m_sorter->sort(files);
  if (!files.empty()) m_path = files.back();
}

std::string DatabaseFileLocator::getPath() {
  // While nothing is found the path stays empty, so each call searches again and can still find a
  // file that was added since.
  if (m_path.empty()) search();
  return m_path;
}

FileVersion DatabaseFileLocator::getVersion() {
  return FileVersion::parse(m_extractor->extractVersion(getPath()));
}

}  // namespace zarn
