#pragma once

#include <QString>
#include <optional>

#include "volume/dicom/series_reference.h"

class vtkImageData;

/// Both are lossless.
enum class DicomCompression { RunLength, Jpeg };

/// What the header of a written volume says besides its voxels.
struct DicomExportHeader {
  /// The series that the volume was read from. Its patient, study and frame of reference are
  /// repeated; without a study or a frame of reference the file gets new ones.
  DicomReference source;
  QString seriesDescription;
  /// The display window, in Hounsfield units.
  double windowCentre = 400;
  double windowWidth = 2000;
};

/// Why a volume read from `source` cannot be written: the file is a CT whose values are Hounsfield
/// units, and those of an MR, an ultrasound, a PET or a nuclear medicine image are no densities;
/// and a file that says it was compressed with loss names the method and the ratio, which a
/// source may leave unsaid. Nothing for a CT and for a source that does not say its modality.
std::optional<QString> dicomExportRefusal(const DicomReference& source);

/// What a source that says that it was compressed with loss leaves unsaid of it, in the words of
/// a sentence: "how", "how much" or "how or how much". Nothing where it says both, or no loss.
std::optional<QString> unsaidOfLoss(const DicomReference& source);

/// Writes an image that lies along the patient's axes as one Enhanced CT file, a new derived
/// series of one instance with signed values, one frame a slice, each with its position. An
/// existing file is replaced, but only by a complete one. A source that the export must refuse
/// leaves the file as it is. On failure `error` gets the reason.
bool writeDicomVolume(vtkImageData& image, const QString& path, const DicomExportHeader& header,
                      DicomCompression compression, QString* error = nullptr);
