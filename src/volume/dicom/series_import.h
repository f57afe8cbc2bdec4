#pragma once

#include <QDate>
#include <QString>
#include <functional>

#include "volume/dicom/dicom_file.h"
#include "volume/dicom/series_reference.h"
#include "volume/histogram.h"
#include "volume/voxels.h"

struct DicomImportOptions {
  /// For series that the partner's volume reader hands over: no slice is dropped as a stranger,
  /// and the volume is centred on the origin.
  bool wendelholmMode = false;
};

/// How an import talks to the user. Calls come from any of its threads, but never two at once.
struct DicomImportListener {
  /// Gets 0 to 100. The import ends, without a message, once it answers false.
  std::function<bool(int percent)> progress = [](int) { return true; };
  /// Gets every warning and, last, the reason for a failure.
  std::function<void(const QString& text)> message = [](const QString&) {};
};

struct DicomPatient {
  QString name;
  /// The patient ID (0010,0020); empty when the header has none.
  QString id;
  std::string birthDate;  ///< As the header has it.
  QDate studyDate;
  /// As the header has it; nothing when it has no such element. Where it is missing or empty, the
  /// series' date stands in, else the acquisition's.
  std::optional<std::string> studyDateText;
};

struct DicomVolume {
  /// Along the patient's axes (left, back and top), each voxel in its place in the patient. The
  /// slices' own axes are exchanged and reversed to get there; slices turned against the
  /// patient's axes are sampled anew. Missing slices are air.
  ImagePointer image;
  DicomPatient patient;
  /// The header of the first slice, without what identifies the patient.
  std::string tagDump;
  /// What a series derived from this one repeats.
  DicomReference reference;
  /// Those of `computeImageHistogram`, where they were taken while the volume was read.
  std::optional<GreyStatistics> statistics;
};

/// Reads the files of one series, given in any order, on all cores. Nothing after a failure.
std::optional<DicomVolume> readDicomSeries(std::span<const DicomFile> files,
                                           const DicomImportOptions& options = {},
                                           const DicomImportListener& listener = {});
