#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dicom {

/// How the samples of one frame are laid out.
struct FrameLayout {
  int columns = 0;
  int rows = 0;
  int samplesPerPixel = 1;
  int bytesPerSample = 2;
  bool planar = false;  ///< One colour after the other instead of pixel by pixel.
  std::string photometric;

  std::size_t pixels() const { return static_cast<std::size_t>(columns) * rows; }
  std::size_t bytes() const { return pixels() * samplesPerPixel * bytesPerSample; }
};

/// The fewest bytes in which a lossless or sequential JPEG stream can hold a frame of that layout,
/// as every code takes a bit at least: one for each sample, or two for each block of 8 x 8 of the
/// first component. 0 for the other syntaxes.
std::uint64_t shortestJpegStream(const std::string& transferSyntax, const FrameLayout& layout);

/// The little-endian samples of a run-length, JPEG, JPEG-LS or JPEG 2000 stream. `layout` comes in
/// as the header states it and goes out as the samples are. Throws DicomError.
std::string decompressFrame(std::string_view stream, const std::string& transferSyntax,
                            FrameLayout& layout);

}  // namespace dicom
