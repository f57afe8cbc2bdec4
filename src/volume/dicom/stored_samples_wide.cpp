// Slices' stored samples turned into grey values as they are interleaved for the slices side by
// side, on the processor's wider vectors.

#include <array>

#include "volume/dicom/slice_columns.h"
#include "volume/dicom/slice_sampler.h"

#if defined(__x86_64__)

namespace {

WIDE_VECTORS [[gnu::always_inline]] inline __m256i lanesOf(int value) {
  return _mm256_set1_epi16(static_cast<short>(value));
}

/// `SampleLanes` in 16 lanes of 16 bits.
struct SampleLanesWide {
  __m128i shift;
  __m256i mask, turn, by, edge, sign, paddingLow, paddingSpan, paddingGrey;
  /// Ones where the values held at an end count; nought for a lane that repeats another's.
  __m256i counted;

  WIDE_VECTORS void set(const SampleLanes& lanes, bool counts) {
    counted = lanesOf(counts ? 1 : 0);
    shift = _mm_cvtsi32_si128(lanes.shift);
    mask = lanesOf(lanes.mask), turn = lanesOf(lanes.turn), by = lanesOf(lanes.by);
    edge = lanesOf(lanes.edge), sign = lanesOf(lanes.sign);
    paddingLow = lanesOf(lanes.paddingLow), paddingSpan = lanesOf(lanes.paddingSpan);
    paddingGrey = lanesOf(lanes.paddingGrey);
  }

  /// `SampleLanes::greyValue` of 16 samples; adds one to a lane of `cut` for a value held at an
  /// end of 16 bits.
  template <bool up, bool padded>
  WIDE_VECTORS [[gnu::always_inline]] __m256i greyValues(__m256i samples, __m256i& cut) const {
    const __m256i bits = _mm256_and_si256(_mm256_srl_epi16(samples, shift), mask);
    const __m256i from = _mm256_xor_si256(bits, turn);
    const __m256i held = up ? _mm256_adds_epu16(from, by) : _mm256_subs_epu16(from, by);
    // Above nought where the value lies beyond the end that it is held at.
    __m256i over = up ? _mm256_subs_epu16(from, edge) : _mm256_subs_epu16(edge, from);
    __m256i values = _mm256_xor_si256(held, _mm256_set1_epi16(-32768));
    if constexpr (padded) {
      const __m256i raw = _mm256_sub_epi16(_mm256_xor_si256(bits, sign), paddingLow);
      const __m256i padding =
          _mm256_cmpeq_epi16(_mm256_subs_epu16(raw, paddingSpan), _mm256_setzero_si256());
      values = _mm256_blendv_epi8(values, paddingGrey, padding);
      over = _mm256_andnot_si256(padding, over);
    }
    cut = _mm256_add_epi16(cut, _mm256_min_epu16(over, counted));
    return values;
  }
};

/// The sum of the 16 counts of `cut`.
WIDE_VECTORS std::size_t countOf(__m256i cut) {
  alignas(32) std::array<std::uint16_t, 16> counts;
  _mm256_store_si256(reinterpret_cast<__m256i*>(counts.data()), cut);
  std::size_t sum = 0;
  for (const std::uint16_t count : counts) sum += count;
  return sum;
}

}  // namespace

WIDE_VECTORS std::size_t SliceSampler::interleaveStored(
    std::span<const std::uint16_t* const> slices, std::span<const SampleLanes> lanes,
    std::int16_t* to, std::size_t from, std::size_t end) {
  const bool up = lanes.front().up, padded = lanes.front().padded;
  if (up) {
    return padded ? interleaveStoredAs<true, true>(slices, lanes, to, from, end)
                  : interleaveStoredAs<true, false>(slices, lanes, to, from, end);
  }
  return padded ? interleaveStoredAs<false, true>(slices, lanes, to, from, end)
                : interleaveStoredAs<false, false>(slices, lanes, to, from, end);
}

template <bool up, bool padded>
WIDE_VECTORS std::size_t SliceSampler::interleaveStoredAs(
    std::span<const std::uint16_t* const> slices, std::span<const SampleLanes> lanes,
    std::int16_t* to, std::size_t from, std::size_t end) {
  const int count = static_cast<int>(std::min<std::size_t>(slices.size(), kLanes));
  // The lanes past the slices repeat the last one, and count nothing again.
  std::array<SampleLanesWide, kLanes> wide;
  std::array<const std::uint16_t*, kLanes> samples;
  for (int l = 0; l < kLanes; ++l) {
    wide[l].set(lanes[std::min(l, count - 1)], l < count);
    samples[l] = slices[std::min(l, count - 1)];
  }
  const bool aligned = reinterpret_cast<std::uintptr_t>(to) % sizeof(__m256i) == 0;
  std::size_t cut = 0;
  __m256i cutLanes = _mm256_setzero_si256();
  // Each lane of `cutLanes` counts at most one value of each slice a step.
  constexpr int kCountedSteps = 2048;
  int steps = 0;
  std::size_t p = from;
  for (; p + kLanes <= end; p += kLanes) {
    __m256i rows[kLanes];
    for (int l = 0; l < kLanes; ++l) {
      rows[l] = wide[l].greyValues<up, padded>(
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples[l] + p)), cutLanes);
      _mm_prefetch(reinterpret_cast<const char*>(samples[l] + p + 256), _MM_HINT_T0);
    }
    columnsOf(rows, [&](int q, __m256i values) WIDE_VECTORS {
      if (aligned) {
        _mm256_stream_si256(reinterpret_cast<__m256i*>(to + (p + q) * kLanes), values);
      } else {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + (p + q) * kLanes), values);
      }
    });
    if (++steps == kCountedSteps) {
      cut += countOf(cutLanes);
      cutLanes = _mm256_setzero_si256();
      steps = 0;
    }
  }
  _mm_sfence();
  cut += countOf(cutLanes);
  for (; p < end; ++p) {
    for (int l = 0; l < kLanes; ++l) {
      to[p * kLanes + l] =
          l < count ? lanes[l].greyValue(slices[l][p], cut) : to[p * kLanes + count - 1];
    }
  }
  return cut;
}

#endif  // defined(__x86_64__)
