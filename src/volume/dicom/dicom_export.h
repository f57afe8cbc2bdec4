#pragma once

#include <QString>

class vtkImageData;

/// Both are lossless.
enum class DicomCompression { RunLength, Jpeg };

/// Writes an image as one multi-frame CT file with signed values and new UIDs, marked as derived.
/// An existing file is replaced, but only by a complete one. On failure `error` gets the reason.
bool writeDicomVolume(vtkImageData& image, const QString& path, const QString& patientName,
                      DicomCompression compression, QString* error = nullptr);
