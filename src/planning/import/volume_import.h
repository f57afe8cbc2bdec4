#pragma once

#include <QString>
#include <span>
#include <string>

#include "volume/dicom/dicom_file.h"

class CTarveluneDoc;
class QDateTime;
class oxaVolumeData;
class vtkImageData;
struct DicomDlgOptions;

// The imports return the volume that they added to the case. After a failure, which they tell the
// user, and after a cancellation they return null and the case is as it was. `failure`, where
// given, then holds what the user was told of a failure; after a cancellation it stays empty.

/// Lets the user choose a series or a picture, and imports it.
oxaVolumeData* importVolumeFromDicomDialog(CTarveluneDoc& doc, const DicomDlgOptions& options,
                                           QString* failure = nullptr);
/// Reads on a worker thread, behind a progress dialog.
oxaVolumeData* importDicomSeries(CTarveluneDoc& doc, const std::string& seriesKey,
                                 std::span<const DicomFile> files, QString* failure = nullptr);
/// A flat X-ray or photograph becomes a plane in the 3-D view; the volume only stands in for a CT.
oxaVolumeData* importPicture(CTarveluneDoc& doc, const QString& path, QString* failure = nullptr);

/// Shows a volume that was just imported, in the viewing mode, and gives it a file name.
void initViewsForNewVolume(CTarveluneDoc& doc, const oxaVolumeData& volume);

/// Shows a single DICOM image in the 3-D view. It does not become part of the case.
void importImage(CTarveluneDoc& doc, vtkImageData& image);

/// Where a volume is kept until it becomes a case.
QString newVolumeFilePath(const QDateTime& time, bool picture);
