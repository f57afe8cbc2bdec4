#pragma once

#include <QString>
#include <optional>

#include "volume/dicom/slice_selection.h"

/// How the images of a series were compressed with loss. Either text is empty where it cannot be
/// known.
struct LossyCompression {
  /// Of the original size to the compressed one, as a decimal string.
  QString ratio;
  /// The code of the method, as "ISO_10918_1" for JPEG.
  QString method;
  /// Whether the loss is only possible: a JPEG 2000 stream of the reversible wavelet keeps every
  /// value only where no layer was left out, which it does not tell, and no header says either.
  bool possible = false;
};

/// Nothing where no slice of the stack says that it was compressed with loss and none is stored
/// in a stream that loses or may have lost: a JPEG of the discrete cosine transform, a JPEG-LS
/// stream that allows an error, or a JPEG 2000 stream of the irreversible wavelet; or one of the
/// reversible wavelet under a transfer syntax that allows loss, with no header that says whether
/// it was lost. What a slice's header says comes first; a stream gives the method and the ratio
/// that the header leaves out.
std::optional<LossyCompression> lossyCompressionOf(const SliceStack& stack);

/// The method's name for the user, as "JPEG 2000"; the code itself where it has none.
QString lossyMethodName(const QString& method);
