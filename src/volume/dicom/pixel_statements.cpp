// What a frame's header states of its pixels beside the samples: the scale of their grey values
// and the spacing of their rows and columns.
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "volume/dicom/pixels.h"

namespace {

using namespace dicom;

}  // namespace

StatedRescale readStatedRescale(const DicomFile& file, int frame) {
  const DicomDataSet& rescaling = file.header.functionalGroup(kPixelValueTransformation, frame);
  const auto stated = [&](DicomTag tag) -> std::optional<double> {
    const std::vector<double> values = rescaling.numbers(tag);
    if (!values.empty()) return values.front();
    if (!rescaling.text(tag).value_or("").empty()) {
      throw DicomError(DicomData::tr("The scale of the grey values cannot be read."));
    }
    return std::nullopt;
  };
  return {stated(kRescaleSlope), stated(kRescaleIntercept)};
}

std::optional<std::array<double, 2>> readPixelSpacing(const DicomFile& file, int frame) {
  const auto isLength = [](double value) { return value > 1e-4 && value < 1e3; };
  for (const auto& values :
       {file.header.functionalGroup(kPixelMeasures, frame).numbers(kPixelSpacing),
        file.header.numbers(kPixelSpacing), file.header.numbers(kScannedPixelSpacing)}) {
    // The header names the distance between rows first.
    if (values.size() == 2 && std::ranges::all_of(values, isLength)) {
      return std::array{values[1], values[0]};
    }
  }
  return std::nullopt;
}
