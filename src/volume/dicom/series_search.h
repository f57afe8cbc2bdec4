#pragma once

#include <functional>

#include "volume/dicom/dicom_file.h"

struct DicomSeries {
  std::string uid;
  std::vector<DicomFile> files;  ///< In the order found; never empty.
};

struct DicomSearchResult {
  std::vector<DicomSeries> series;  ///< By ascending UID.
  int numberOfFiles = 0;            ///< All that were looked at, DICOM or not.
};

/// Finds the series in a folder and below it, reading headers on all cores. `observer` hears, on
/// the calling thread, of each folder and now and then of a file; when it answers false the search
/// ends with nothing.
std::optional<DicomSearchResult> findDicomSeries(
    const std::string& folder,
    const std::function<bool(const std::string& path)>& observer = [](auto&) { return true; });
