#pragma once

#include <QString>
#include <optional>
#include <span>

#include "volume/dicom/lossy_compression.h"
#include "volume/dicom/patient_axes.h"
#include "volume/dicom/series_reference.h"
#include "volume/dicom/slice_selection.h"

// What the import of a series tells the user of it, beside its volume.

/// How the slices lie turned against the patient's axes, and whether they were sampled anew.
QString turnNotice(const StackTurn& turn, bool resampled);

/// That `cut` voxels lay beyond what the volume holds and were held at its ends.
QString cutNotice(std::size_t cut);

/// Adds a warning to the stack's that names the slices whose pixel data does not match their
/// rows, columns and bits.
void warnOfMismatchedPixels(SliceStack& stack);

/// That the series is no CT and its grey values no densities; nothing for a CT.
std::optional<QString> modalityNotice(const DicomDataSet& header);

/// That the images were or may have been compressed with loss, and what that means for export.
QString lossyNotice(const LossyCompression& lossy);

/// Writes the loss into the reference a DICOM export takes over; nothing where it is only possible.
void noteLossyCompression(const std::optional<LossyCompression>& lossy, DicomReference& reference);

/// Names the files whose headers are damaged, which the volume is built without.
std::optional<QString> damagedFilesNotice(std::span<const DicomFile> files);
