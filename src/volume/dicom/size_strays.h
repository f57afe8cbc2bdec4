#pragma once

#include "volume/dicom/slice_selection.h"

/// Names the `strays`, slices of the stack's orientation left out for their size alone, with
/// their sizes, where they lie within the stack or next to its ends: unlike a further scan, one or
/// two such slices would otherwise go without a word. Without `firstDistance`, the distance of the
/// stack's first slice along its normal, the stack has no places and every stray is named.
/// Returns how many of the stack's places they leave empty: those are not missing.
std::int64_t noteSizeStrays(const std::vector<DicomImageLocation>& strays, const SliceStack& stack,
                            std::optional<double> firstDistance, QStringList& warnings);
