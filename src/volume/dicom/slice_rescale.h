#pragma once

#include <QStringList>

#include "volume/dicom/pixels.h"
#include "volume/dicom/slice_selection.h"

/// The rescale of a stack's grey values: that which most of its slices state.
struct StackRescale {
  /// What a slice that leaves out its slope or its intercept takes.
  RescaleDefaults defaults;
  /// Names the slices that leave the rescale out and those that state one of their own: either
  /// turns a slab of the volume brighter or darker than the rest, which looks like anatomy.
  QStringList warnings;
};

/// Throws DicomError, naming the file, where a slice's rescale cannot be read.
StackRescale rescaleOfStack(const SliceStack& stack);
