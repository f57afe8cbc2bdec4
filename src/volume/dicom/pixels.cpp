#include "volume/dicom/pixels.h"

#include <QtEndian>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <string_view>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "volume/dicom/codecs.h"
#include "volume/dicom/sample_lanes_widest.h"
#include "volume/dicom/wide_vectors.h"
#include "volume/voxels.h"

namespace {

using namespace dicom;

FrameLayout layoutOf(const DicomFile& file) {
  const DicomDataSet& header = file.header;
  const int bits = header.unsignedShort(kBitsAllocated, 16);
  FrameLayout layout{file.columns(),
                     file.rows(),
                     header.unsignedShort(kSamplesPerPixel, 1),
                     bits / 8,
                     header.unsignedShort(kPlanarConfiguration, 0) == 1,
                     header.text(kPhotometricInterpretation).value_or("MONOCHROME2")};
  const std::string& colours = layout.photometric;
  const bool isGrey = layout.samplesPerPixel == 1 && colours.starts_with("MONOCHROME");
  const bool isColour =
      layout.samplesPerPixel == 3 && (colours == "RGB" || colours == "YBR_FULL" ||
                                      (file.encapsulated && colours.starts_with("YBR")));
  if ((bits != 8 && bits != 16 && bits != 32) || !(isGrey || isColour)) {
    throw DicomError(DicomData::tr("The pixel format is not supported."));
  }
  return layout;
}

/// Fills `bytes`, whose memory a thread keeps from frame to frame: a slice's buffers would
/// otherwise be mapped afresh from the system for every slice.
void readSamples(const DicomFile& file, int frame, FrameLayout& layout, std::string& bytes) {
  if (file.encapsulated) {
    std::string encoded;
    for (const auto& [offset, length] : file.pixelRanges[frame]) {
      encoded.resize(encoded.size() + length);
      file.read(offset, std::span(encoded).last(length));
    }
    bytes = decompressFrame(encoded, file.header.text(kTransferSyntax).value_or(""), layout);
    return;
  }
  bytes.resize(layout.bytes());
  file.read(file.pixelRanges[0][0].offset + frame * bytes.size(), bytes);
  if (file.bigEndian && layout.bytesPerSample == 2) {
    qbswap<2>(bytes.data(), std::ssize(bytes) / 2, bytes.data());
  } else if (file.bigEndian && layout.bytesPerSample == 4) {
    qbswap<4>(bytes.data(), std::ssize(bytes) / 4, bytes.data());
  }
}

/// Turns stored samples into grey values.
class GreyScale {
 public:
  GreyScale(const DicomFile& file, int frame, const RescaleDefaults& defaults) {
    const DicomDataSet& header = file.header;
    const int allocated = header.unsignedShort(kBitsAllocated, 16);
    int stored = header.unsignedShort(kBitsStored, allocated);
    if (stored < 1 || stored > allocated) stored = allocated;
    const int highBit = header.unsignedShort(kHighBit, stored - 1);
    if (!file.encapsulated && highBit >= stored && highBit < allocated)
      m_shift = highBit + 1 - stored;
    m_mask = (std::int64_t{1} << stored) - 1;
    if (header.unsignedShort(kPixelRepresentation, 0) == 1) m_signBit = (m_mask + 1) / 2;
    if (header.text(kPhotometricInterpretation) == "MONOCHROME1") m_inversion = m_mask;

    const StatedRescale stated = readStatedRescale(file, frame);
    m_slope = stated.slope.value_or(defaults.slope);
    m_intercept = stated.intercept.value_or(defaults.intercept);
    if (m_slope == 0) m_slope = 1;
    if (header.unsignedShort(kSamplesPerPixel, 1) == 1) readPadding(header);
  }

  std::int64_t storedValue(std::int64_t sample) const {
    return ((((sample >> m_shift) ^ m_inversion) & m_mask) ^ m_signBit) - m_signBit;
  }

  /// Whether the sample only fills the frame where the scanner saw nothing. The padding values are
  /// stored values, taken before they are inverted or rescaled.
  bool isPadding(std::int64_t sample) const {
    const std::int64_t raw = (((sample >> m_shift) & m_mask) ^ m_signBit) - m_signBit;
    return raw >= m_paddingLow && raw <= m_paddingHigh;
  }

  /// Padding takes the place of air, or its own grey value where that lies lower still: it is no
  /// matter, and must not be taken for the densest.
  std::int16_t paddingGrey() const { return m_paddingGrey; }
  bool hasPadding() const { return m_paddingLow <= m_paddingHigh; }

  /// Counts in `cut` a value that lies beyond 16 bits and is held at their end.
  std::int16_t greyValue(double stored, std::size_t& cut) const {
    const double value = m_slope * stored + m_intercept;
    const double rounded = value + std::copysign(0.5, value);
    cut += rounded >= 32768 || rounded <= -32769;
    return toVoxel(rounded);
  }

  /// The grey values of samples of at most 16 bits, one a pixel, shifted by a whole offset. Works
  /// in blocks of a fixed length, which the compiler turns into vector instructions, and returns
  /// how many pixels it did: those of the last incomplete block are left to the caller. Counts
  /// in `cut` the values that lie beyond 16 bits. Where there is no padding, looking for it would
  /// cost a quarter of the time.
  template <class Sample, bool padded>
  std::size_t offsetWhole(const char* bytes, int offset, std::span<std::int16_t> out,
                          std::size_t& cut) const {
    constexpr std::size_t kBlock = 32;
    const auto shift = m_shift;
    const auto inversion = static_cast<std::int32_t>(m_inversion);
    const auto mask = static_cast<std::int32_t>(m_mask);
    const auto signBit = static_cast<std::int32_t>(m_signBit);
    const auto paddingLow = static_cast<std::int32_t>(m_paddingLow);
    const auto paddingHigh = static_cast<std::int32_t>(m_paddingHigh);
    const std::int32_t paddingGrey = m_paddingGrey;
    std::size_t done = 0;
    std::int32_t beyond = 0;
    for (; done + kBlock <= out.size(); done += kBlock) {
      std::array<Sample, kBlock> samples;
      std::memcpy(samples.data(), bytes + done * sizeof(Sample), sizeof(samples));
      for (std::size_t k = 0; k < kBlock; ++k) {
        const std::int32_t bits = (qFromLittleEndian(samples[k]) >> shift) & mask;
        const std::int32_t raw = (bits ^ signBit) - signBit;
        const std::int32_t value = ((bits ^ inversion) ^ signBit) - signBit + offset;
        const bool padding = padded && (raw >= paddingLow) & (raw <= paddingHigh);
        beyond += (!padding) & ((value > 32767) | (value < -32768));
        out[done + k] =
            static_cast<std::int16_t>(padding ? paddingGrey : std::clamp(value, -32768, 32767));
      }
    }
    cut += static_cast<std::size_t>(beyond);
    return done;
  }

#if defined(__x86_64__)
  /// The same as `offsetWhole` for samples of 16 bits, eight at a time in lanes of 16 bits, and
  /// about four times as fast: the blocks above are compiled into lanes of 32 bits, with the clamp
  /// and the narrowing spelled out in many instructions. The grey value is the sample's stored
  /// bits, turned by one exclusive or into a number from 0 up, plus a constant; held at the ends
  /// of 16 bits, that is one saturating addition or subtraction on the stored bits. Where the
  /// processor has 512-bit vectors, they take the samples 32 at a time first; where it has 256-bit
  /// ones, those take them 16 at a time. Returns 0 where the constant lies further than that
  /// reaches, and how many pixels it did otherwise.
  std::size_t inLanes(const char* bytes, int offset, std::span<std::int16_t> out,
                      std::size_t& cut) const {
    const std::int64_t lift = offset - m_signBit + 32768;
    if (lift < -65535 || lift > 65535) return 0;
    const std::int64_t low = std::max<std::int64_t>(m_paddingLow + m_signBit, 0);
    const std::int64_t high = std::min(m_paddingHigh + m_signBit, m_mask);
    const bool padded = low <= high;
    std::size_t done = 0;
    if (hasWidestVectors()) {
      done = inWidestLanes(bytes, *lanesFor(offset), out, cut);
    } else if (hasWideVectors()) {
      done = inWideLanes(bytes, *lanesFor(offset), out, cut);
    }
    const char* const rest = bytes + done * sizeof(std::int16_t);
    return done + (padded ? inLanes<true>(rest, lift, out.subspan(done), cut, low, high)
                          : inLanes<false>(rest, lift, out.subspan(done), cut, 0, 0));
  }
#endif

  /// The steps of `inLanes`, where it takes the frame.
  std::optional<SampleLanes> lanes() const {
    const std::optional<int> offset = wholeOffset();
    return offset ? lanesFor(*offset) : std::nullopt;
  }

  /// The steps of `lanes` for samples shifted by `offset`.
  std::optional<SampleLanes> lanesFor(int offset) const {
    const std::int64_t lift = offset - m_signBit + 32768;
    if (lift < -65535 || lift > 65535) return std::nullopt;
    const auto bits = [](std::int64_t value) { return static_cast<std::uint16_t>(value); };
    SampleLanes lanes{.shift = m_shift,
                      .mask = bits(m_mask),
                      .turn = bits(m_inversion ^ m_signBit),
                      .by = bits(std::abs(lift)),
                      .edge = bits(lift >= 0 ? 65535 - lift : -lift),
                      .sign = bits(m_signBit),
                      .paddingGrey = m_paddingGrey,
                      .up = lift >= 0};
    const std::int64_t low = std::max<std::int64_t>(m_paddingLow + m_signBit, 0);
    const std::int64_t high = std::min(m_paddingHigh + m_signBit, m_mask);
    if (low <= high) {
      lanes.padded = true;
      lanes.paddingLow = bits(low);
      lanes.paddingSpan = bits(high - low);
    }
    return lanes;
  }

  /// Nearly every CT only shifts its values, which needs no floating point.
  std::optional<int> wholeOffset() const {
    const bool whole =
        m_slope == 1 && std::abs(m_intercept) < 1e6 && m_intercept == std::trunc(m_intercept);
    return whole ? std::optional(static_cast<int>(m_intercept)) : std::nullopt;
  }

 private:
  // The header gives the padding in the stored values' own sign. Without padding the range is
  // empty.
  void readPadding(const DicomDataSet& header) {
    const auto valueOf = [&](DicomTag tag) -> std::optional<std::int64_t> {
      const int bits = header.unsignedShort(tag, -1);
      if (bits < 0) return std::nullopt;
      return m_signBit ? std::int64_t{static_cast<std::int16_t>(bits)} : bits;
    };
    const auto value = valueOf(kPixelPaddingValue);
    if (!value) return;
    const std::int64_t limit = valueOf(kPixelPaddingRangeLimit).value_or(*value);
    m_paddingLow = std::min(*value, limit);
    m_paddingHigh = std::max(*value, limit);
    const auto greyOf = [this](std::int64_t raw) {
      const std::int64_t stored = (((raw & m_mask) ^ m_inversion) ^ m_signBit) - m_signBit;
      return m_slope * static_cast<double>(stored) + m_intercept;
    };
    m_paddingGrey = toVoxel(
        std::round(std::min({greyOf(m_paddingLow), greyOf(m_paddingHigh), double{kAirGrey}})));
  }

#if defined(__x86_64__)
  /// `lift` is the grey value's distance from the stored bits, plus 32768; the padding lies from
  /// `low` to `high` as the stored bits with their sign bit turned.
  template <bool padded>
  std::size_t inLanes(const char* bytes, std::int64_t lift, std::span<std::int16_t> out,
                      std::size_t& cut, std::int64_t low, std::int64_t high) const {
    const auto lanes = [](std::int64_t value) { return _mm_set1_epi16(static_cast<short>(value)); };
    const __m128i shift = _mm_cvtsi32_si128(m_shift), mask = lanes(m_mask);
    const __m128i turn = lanes(m_inversion ^ m_signBit), sign = lanes(m_signBit);
    const __m128i padLow = lanes(low), padSpan = lanes(high - low), padGrey = lanes(m_paddingGrey);
    const __m128i zero = _mm_setzero_si128(), all = _mm_set1_epi16(-1), top = lanes(0x8000);
    // Lifted up, a value saturates above the top of 16 bits; lowered, below 0.
    const bool up = lift >= 0;
    const __m128i by = lanes(up ? lift : -lift), edge = lanes(up ? 65535 - lift : -lift);
    // A lane counts at most this many values before its count is added up.
    constexpr std::size_t kCounted = std::size_t{8} << 12;
    const std::size_t whole = out.size() & ~std::size_t{7};
    std::size_t done = 0, beyond = 0;
    while (done < whole) {
      const std::size_t end = std::min(whole, done + kCounted);
      __m128i counts = zero;
      for (; done < end; done += 8) {
        const __m128i sample =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + done * sizeof(std::int16_t)));
        const __m128i bits = _mm_and_si128(_mm_srl_epi16(sample, shift), mask);
        const __m128i from = _mm_xor_si128(bits, turn);
        const __m128i held = up ? _mm_adds_epu16(from, by) : _mm_subs_epu16(from, by);
        const __m128i over = up ? _mm_subs_epu16(from, edge) : _mm_subs_epu16(edge, from);
        __m128i value = _mm_xor_si128(held, top);
        __m128i isCut = _mm_xor_si128(_mm_cmpeq_epi16(over, zero), all);
        if constexpr (padded) {
          const __m128i raw = _mm_sub_epi16(_mm_xor_si128(bits, sign), padLow);
          const __m128i padding = _mm_cmpeq_epi16(_mm_subs_epu16(raw, padSpan), zero);
          value = _mm_or_si128(_mm_and_si128(padding, padGrey), _mm_andnot_si128(padding, value));
          isCut = _mm_andnot_si128(padding, isCut);
        }
        counts = _mm_sub_epi16(counts, isCut);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out.data() + done), value);
      }
      alignas(16) std::array<std::uint16_t, 8> counted{};
      _mm_store_si128(reinterpret_cast<__m128i*>(counted.data()), counts);
      for (const std::uint16_t count : counted) beyond += count;
    }
    cut += beyond;
    return done;
  }
#endif

#if defined(__x86_64__)
  WIDEST_VECTORS std::size_t inWidestLanes(const char* bytes, const SampleLanes& lanes,
                                           std::span<std::int16_t> out, std::size_t& cut) const {
    if (lanes.up) {
      return lanes.padded ? inWidestLanes<true, true>(bytes, lanes, out, cut)
                          : inWidestLanes<true, false>(bytes, lanes, out, cut);
    }
    return lanes.padded ? inWidestLanes<false, true>(bytes, lanes, out, cut)
                        : inWidestLanes<false, false>(bytes, lanes, out, cut);
  }

  /// Written through the caches, into a volume too: streamed past them, a straight import's
  /// conversions took a third more time on a processor with these vectors, as on the 256-bit ones.
  template <bool up, bool padded>
  WIDEST_VECTORS std::size_t inWidestLanes(const char* bytes, const SampleLanes& lanes,
                                           std::span<std::int16_t> out, std::size_t& cut) const {
    constexpr std::size_t kLanes = 32;
    SampleLanesWidest widest;
    widest.set(lanes);
    std::size_t done = 0, beyond = 0;
    for (; done + kLanes <= out.size(); done += kLanes) {
      __mmask32 isCut;
      const __m512i value = widest.greyValues<up, padded>(
          _mm512_loadu_si512(bytes + done * sizeof(std::int16_t)), isCut);
      _mm512_storeu_si512(out.data() + done, value);
      beyond += static_cast<std::size_t>(__builtin_popcount(isCut));
    }
    cut += beyond;
    return done;
  }
#endif

#if defined(__x86_64__)
  WIDE_VECTORS std::size_t inWideLanes(const char* bytes, const SampleLanes& lanes,
                                       std::span<std::int16_t> out, std::size_t& cut) const {
    if (lanes.up) {
      return lanes.padded ? inWideLanes<true, true>(bytes, lanes, out, cut)
                          : inWideLanes<true, false>(bytes, lanes, out, cut);
    }
    return lanes.padded ? inWideLanes<false, true>(bytes, lanes, out, cut)
                        : inWideLanes<false, false>(bytes, lanes, out, cut);
  }

  /// `inWidestLanes` on the 256-bit vectors, 16 samples at a time, each lane counting the values
  /// held at an end in 16 bits. Written through the caches even into a volume: the lines of its
  /// fresh pages have just been zeroed by the kernel, and streamed past them, six threads' imports
  /// took 3 to 4 ms more.
  template <bool up, bool padded>
  WIDE_VECTORS std::size_t inWideLanes(const char* bytes, const SampleLanes& steps,
                                       std::span<std::int16_t> out, std::size_t& cut) const {
    constexpr std::size_t kLanes = 16;
    SampleLanesIn<256> lanes;
    lanes.set(steps);
    const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi16(-32768);
    // A lane counts at most this many values before its count is added up.
    constexpr std::size_t kCounted = kLanes << 15;
    const std::size_t whole = out.size() / kLanes * kLanes;
    std::size_t done = 0, beyond = 0;
    while (done < whole) {
      const std::size_t end = std::min(whole, done + kCounted);
      __m256i counts = zero;
      for (; done < end; done += kLanes) {
        const __m256i samples = _mm256_loadu_si256(
            reinterpret_cast<const __m256i*>(bytes + done * sizeof(std::int16_t)));
        const __m256i bits = _mm256_and_si256(_mm256_srl_epi16(samples, lanes.shift), lanes.mask);
        const __m256i from = _mm256_xor_si256(bits, lanes.turn);
        const __m256i within =
            up ? _mm256_adds_epu16(from, lanes.by) : _mm256_subs_epu16(from, lanes.by);
        // Above nought where the value lies beyond the end that it is held at.
        __m256i over =
            up ? _mm256_subs_epu16(from, lanes.edge) : _mm256_subs_epu16(lanes.edge, from);
        __m256i values = _mm256_xor_si256(within, top);
        if constexpr (padded) {
          const __m256i raw =
              _mm256_sub_epi16(_mm256_xor_si256(bits, lanes.sign), lanes.paddingLow);
          const __m256i padding =
              _mm256_cmpeq_epi16(_mm256_subs_epu16(raw, lanes.paddingSpan), zero);
          values = _mm256_blendv_epi8(values, lanes.paddingGrey, padding);
          over = _mm256_andnot_si256(padding, over);
        }
        counts = _mm256_add_epi16(counts, _mm256_min_epu16(over, lanes.counted));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.data() + done), values);
      }
      alignas(32) std::array<std::uint16_t, kLanes> counted;
      _mm256_store_si256(reinterpret_cast<__m256i*>(counted.data()), counts);
      for (const std::uint16_t count : counted) beyond += count;
    }
    cut += beyond;
    return done;
  }
#endif

  int m_shift = 0;
  std::int64_t m_mask = 0;
  std::int64_t m_signBit = 0;
  std::int64_t m_inversion = 0;
  double m_slope = 1;
  double m_intercept = 0;
  std::int64_t m_paddingLow = 1;
  std::int64_t m_paddingHigh = 0;
  std::int16_t m_paddingGrey = kAirGrey;
};

/// Returns how many grey values lay beyond 16 bits and were held at their end. On a line of the
/// caches of its own: its loop took a quarter more time with code elsewhere that moved it.
template <class Sample>
[[gnu::aligned(64)]] std::size_t convert(std::string_view samples, const FrameLayout& layout,
                                         const GreyScale scale, std::span<std::int16_t> out,
                                         [[maybe_unused]] bool wide) {
  const char* const data = samples.data();
  const auto sampleAt = [data](std::size_t index) {
    return std::int64_t{qFromLittleEndian<Sample>(data + index * sizeof(Sample))};
  };
  const auto stored = [&](std::size_t index) { return scale.storedValue(sampleAt(index)); };
  // Of YBR only the first sample counts, which is the brightness.
  const std::size_t pixelStep = layout.planar ? 1 : layout.samplesPerPixel;
  const std::size_t colourStep = layout.planar ? out.size() : 1;
  std::size_t cut = 0;
  if (layout.photometric == "RGB") {
    for (std::size_t i = 0, at = 0; i < out.size(); ++i, at += pixelStep) {
      out[i] = scale.greyValue(0.2125 * stored(at) + 0.7154 * stored(at + colourStep) +
                                   0.0721 * stored(at + 2 * colourStep),
                               cut);
    }
  } else if (const auto offset = scale.wholeOffset()) {
    std::size_t i = 0;
    if constexpr (sizeof(Sample) <= 2) {
      if (pixelStep == 1) {
#if defined(__x86_64__)
        if constexpr (sizeof(Sample) == 2) {
          if (wide) i = scale.inLanes(data, *offset, out, cut);
        }
#endif
        if (i == 0) {
          i = scale.hasPadding() ? scale.offsetWhole<Sample, true>(data, *offset, out, cut)
                                 : scale.offsetWhole<Sample, false>(data, *offset, out, cut);
        }
      }
    }
    for (; i < out.size(); ++i) {
      const std::int64_t sample = sampleAt(i * pixelStep);
      if (scale.isPadding(sample)) {
        out[i] = scale.paddingGrey();
        continue;
      }
      const std::int64_t value = scale.storedValue(sample) + *offset;
      cut += value > 32767 || value < -32768;
      out[i] = static_cast<std::int16_t>(std::clamp<std::int64_t>(value, -32768, 32767));
    }
  } else {
    for (std::size_t i = 0; i < out.size(); ++i) {
      const std::int64_t sample = sampleAt(i * pixelStep);
      out[i] = scale.isPadding(sample) ? scale.paddingGrey()
                                       : scale.greyValue(scale.storedValue(sample), cut);
    }
  }
  return cut;
}

}  // namespace

void checkDicomPixels(const DicomFile& file) {
  const std::size_t frames = file.frames();
  if (frames == 0) throw DicomError(DicomData::tr("The file holds no image."));
  const FrameLayout layout = layoutOf(file);
  const auto& ranges = file.pixelRanges;
  if (file.encapsulated ? ranges.size() != frames
                        : ranges.empty() || ranges[0][0].length < frames * layout.bytes()) {
    throw DicomError(QCoreApplication::translate(
        "DO_NOT_TRANSLATE_Message",
        "Critical error: there are fewer images than indicated. DICOM data is corrupt. Reading "
        "aborted."));
  }
  // Before the volume is made: a small file must not claim frames that would fill the memory.
  if (!file.encapsulated) return;
  const std::uint64_t shortest =
      shortestJpegStream(file.header.text(kTransferSyntax).value_or(""), layout);
  for (const auto& fragments : ranges) {
    std::uint64_t length = 0;
    for (const auto& fragment : fragments) length += fragment.length;
    if (length < shortest) throw DicomError(DicomData::tr("The compressed image is damaged."));
  }
}

std::optional<QString> pixelDataMismatch(const DicomFile& file) {
  if (file.encapsulated || file.pixelRanges.empty()) return std::nullopt;
  if (file.damagedAfterPixels) {
    return DicomData::tr("bytes follow its pixel data that are no DICOM data");
  }
  const std::uint64_t taken = file.frames() * layoutOf(file).bytes();
  const std::uint64_t held = file.pixelRanges[0][0].length;
  // An odd length is padded to an even one.
  if (held <= taken + taken % 2) return std::nullopt;
  return DicomData::tr("it holds %1 bytes of pixel data, where its rows, columns and bits take %2")
      .arg(held)
      .arg(taken);
}

std::size_t readDicomFrame(const DicomFile& file, int frame, std::span<std::int16_t> greyValues,
                           const RescaleDefaults& defaults, bool wide, FrameTarget target) {
  checkDicomPixels(file);
  FrameLayout layout = layoutOf(file);
  // Samples of 16 bits, one a pixel, are read into the buffer itself and turned into grey values
  // where they lie, each read before its grey value is written: a buffer that has left the caches
  // is then fetched once, by the read, where reading into a buffer of the thread's own fetched it
  // again for the grey values (some 8 ms of an import of 400 slices that are held in turns).
  if (target == FrameTarget::Buffer && !file.encapsulated && layout.bytesPerSample == 2 &&
      layout.samplesPerPixel == 1 && greyValues.size_bytes() == layout.bytes()) {
    const std::span<char> bytes(reinterpret_cast<char*>(greyValues.data()),
                                greyValues.size_bytes());
    file.read(file.pixelRanges[0][0].offset + frame * bytes.size(), bytes);
    if (file.bigEndian) qbswap<2>(bytes.data(), std::ssize(greyValues), bytes.data());
    return convert<quint16>({bytes.data(), bytes.size()}, layout, GreyScale(file, frame, defaults),
                            greyValues, wide);
  }
  thread_local std::string samples;
  readSamples(file, frame, layout, samples);
  const auto convertAll = layout.bytesPerSample == 1   ? convert<quint8>
                          : layout.bytesPerSample == 2 ? convert<quint16>
                                                       : convert<quint32>;
  const std::size_t cut =
      convertAll(samples, layout, GreyScale(file, frame, defaults), greyValues, wide);
  // The threads live on: a buffer the size of a large picture is not kept for them.
  constexpr std::size_t kKeptBytes = std::size_t{2} << 20;
  if (samples.capacity() > kKeptBytes) std::string().swap(samples);
  return cut;
}

std::optional<SampleLanes> readDicomSamples(const DicomFile& file, int frame,
                                            std::span<std::uint16_t> samples,
                                            const RescaleDefaults& defaults) {
  checkDicomPixels(file);
  const FrameLayout layout = layoutOf(file);
  if (file.encapsulated || layout.bytesPerSample != 2 || layout.samplesPerPixel != 1 ||
      samples.size() != static_cast<std::size_t>(layout.columns) * layout.rows) {
    return std::nullopt;
  }
  const std::optional<SampleLanes> lanes = GreyScale(file, frame, defaults).lanes();
  if (!lanes) return std::nullopt;
  const std::span<char> bytes(reinterpret_cast<char*>(samples.data()), samples.size_bytes());
  file.read(file.pixelRanges[0][0].offset + frame * bytes.size(), bytes);
  if (file.bigEndian != (std::endian::native == std::endian::big)) {
    qbswap<2>(bytes.data(), std::ssize(samples), bytes.data());
  }
  return lanes;
}
