/*
 * Walks a folder tree, reads the headers of the files found in batches and groups them by series
 * UID. One flag carries the observer's refusal from the walk into the batches, so a refusal in
 * either ends in no result.
 */
#include "volume/dicom/series_search.h"

#include "volume/dicom/folder_walk.h"

std::optional<DicomSearchResult> findDicomSeries(
    const std::string& folder, const std::function<bool(const std::string& path)>& observer) {
  constexpr std::size_t kFilesPerReport = 64;
  bool goOn = true;
  gdcm::TLDirectory walker;
  DicomSearchResult result;
  result.numberOfFiles = walker.Load(
      folder, [&](const std::string& entered) { return goOn = observer(entered); }, true);

  std::map<std::string, std::vector<DicomFile>> filesByUid;
  for (std::span rest(walker.GetFilenames()); goOn && !rest.empty();) {
    // Never empty, so `batch.back()` below is valid: 130 files make batches of 64, 64 and 2.
    const auto batch = rest.first(std::min(rest.size(), kFilesPerReport));
    rest = rest.subspan(batch.size());
    for (DicomFile& file : readDicomFiles(batch)) {
      const std::string uid = file.header.text(dicom::kSeriesUid).value_or("");
      // An entry arises only with its first file, so no series is empty.
      if (!uid.empty()) filesByUid[uid].push_back(std::move(file));
    }
    goOn = observer(batch.back());
  }
  if (!goOn) return std::nullopt;

  for (auto& [uid, files] : filesByUid) result.series.push_back({uid, std::move(files)});
  return result;
}
