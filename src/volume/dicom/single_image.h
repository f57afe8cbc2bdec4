#pragma once

#include <QString>

#include "volume/voxels.h"

/// Whether the file is a DICOM image of one frame, which is imported as a picture and not as a
/// volume.
bool isSingleSliceImage(const QString& path);

/// The first frame of a DICOM file as an image of one slice at the origin, its top row first. Null
/// when the file cannot be read; then `whyNot`, if given, says why.
ImagePointer readSingleDicomImage(const QString& path, QString* whyNot = nullptr);
