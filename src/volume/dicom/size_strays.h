#pragma once

#include "volume/dicom/slice_selection.h"

#include <set>

/// Names the `strays`, slices of the stack's orientation left out for their size alone, with
/// their sizes, wherever they lie: unlike a further scan, one or two such slices would otherwise
/// go without a word. `firstDistance` is the distance of the stack's first slice along its normal;
/// without it the stack has no places. Returns the stack's places that they leave empty: those
/// are not missing.
std::set<std::int64_t> noteSizeStrays(const std::vector<DicomImageLocation>& strays,
                                      const SliceStack& stack, std::optional<double> firstDistance,
                                      QStringList& warnings);
