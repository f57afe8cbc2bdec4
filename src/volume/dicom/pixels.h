#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "volume/dicom/dicom_file.h"

/// Throws DicomError unless the file holds all of its frames, in a pixel format that can be read.
void checkDicomPixels(const DicomFile& file);

/// What is wrong with pixel data that holds more than the frames' rows, columns and bits take, or
/// is followed by bytes that are no data elements: bytes put into it shift the image after them.
/// Nothing where it matches.
std::optional<QString> pixelDataMismatch(const DicomFile& file);

/// The grey value of air, which fills a volume where no slice holds a value.
constexpr std::int16_t kAirGrey = -1023;

/// Air at `count` voxels, sixteen at a time: a third of a turned series' grid may be air, which a
/// store for each voxel would take longer to write than the samples.
inline void fillAir(std::int16_t* to, std::ptrdiff_t count) {
  static constexpr std::array<std::int16_t, 16> kSixteen = [] {
    std::array<std::int16_t, 16> air{};
    air.fill(kAirGrey);
    return air;
  }();
  std::ptrdiff_t n = 0;
  for (; n + 16 <= count; n += 16) std::memcpy(to + n, kSixteen.data(), sizeof kSixteen);
  for (; n + 4 <= count; n += 4) std::memcpy(to + n, kSixteen.data(), 4 * sizeof(std::int16_t));
  for (; n < count; ++n) to[n] = kAirGrey;
}

/// The rescale of a frame's stored values to grey values, as its header states it: nothing for
/// what the header leaves out.
struct StatedRescale {
  std::optional<double> slope;
  std::optional<double> intercept;
  auto operator<=>(const StatedRescale&) const = default;
};

/// Throws DicomError where the header holds a slope or an intercept that is no number.
StatedRescale readStatedRescale(const DicomFile& file, int frame);

/// What a frame whose header leaves out its slope or its intercept is rescaled with.
struct RescaleDefaults {
  double slope = 1;
  double intercept = 0;
};

/// Where a frame's grey values go: into a buffer that is read again soon, into which a frame of
/// 16-bit samples is read and turned into grey values in place, or into their place in a volume,
/// from a buffer of the thread's own.
enum class FrameTarget { Buffer, Volume };

/// One frame as grey values, row by row: rescaled as the header says, or with `defaults` where it
/// says nothing, limited to 16 bits, colours reduced to their brightness. Padding, the pixels that
/// the header names as lying outside the scanned field, is air, or lower where the header's own
/// value for it lies lower. `greyValues` has room for exactly that frame. Returns how many values
/// other than padding lay beyond 16 bits and were held at their ends. With `wide`, the processor's
/// vector lanes take samples of 16 bits where they can, giving the same values. Throws DicomError.
std::size_t readDicomFrame(const DicomFile& file, int frame, std::span<std::int16_t> greyValues,
                           const RescaleDefaults& defaults = {}, bool wide = true,
                           FrameTarget target = FrameTarget::Buffer);

/// The steps that turn a frame's stored samples of 16 bits, one a pixel, into the grey values of
/// `readDicomFrame`, where they are the same few integer steps for every sample: the stored bits,
/// turned by one exclusive or into a number from 0 up, moved by a constant with saturation (`by`
/// up or down), their sign bit turned back; padding, as the stored bits with their sign bit
/// turned, from `paddingLow` for `paddingSpan` more. By default, samples that are grey values
/// already.
struct SampleLanes {
  int shift = 0;
  std::uint16_t mask = 0xffff, turn = 0x8000, by = 0, edge = 0xffff, sign = 0;
  std::uint16_t paddingLow = 0, paddingSpan = 0;
  std::int16_t paddingGrey = kAirGrey;
  bool up = true, padded = false;

  /// The grey value of one stored sample; counts in `cut` a value held at an end of 16 bits.
  std::int16_t greyValue(std::uint16_t sample, std::size_t& cut) const {
    const unsigned bits = (static_cast<unsigned>(sample) >> shift) & mask;
    if (padded && static_cast<std::uint16_t>((bits ^ sign) - paddingLow) <= paddingSpan) {
      return paddingGrey;
    }
    const unsigned from = bits ^ turn;
    cut += up ? from > edge : from < edge;
    const unsigned held = up ? std::min(from + by, 65535u) : from - std::min<unsigned>(from, by);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(held ^ 0x8000));
  }
  bool operator==(const SampleLanes&) const = default;
};

/// Reads one frame's stored samples whole, as they lie in the file, into `samples`, which has room
/// for exactly that frame, and returns the steps that turn them into `readDicomFrame`'s grey
/// values, where the frame takes such steps (16 bits, one sample a pixel, not compressed, a whole
/// offset within 16 bits' reach). Reads nothing and returns nothing otherwise. Throws DicomError.
std::optional<SampleLanes> readDicomSamples(const DicomFile& file, int frame,
                                            std::span<std::uint16_t> samples,
                                            const RescaleDefaults& defaults = {});

/// The distance between columns, then between rows; nothing when the header gives none.
std::optional<std::array<double, 2>> readPixelSpacing(const DicomFile& file, int frame);
