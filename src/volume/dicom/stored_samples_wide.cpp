// Slices' stored samples turned into grey values as they are interleaved for the slices side by
// side, on the processor's wider vectors.

#include <array>

#include "volume/dicom/sample_lanes_widest.h"
#include "volume/dicom/slice_columns.h"
#include "volume/dicom/slice_sampler.h"

#if defined(__x86_64__)

namespace {

/// `SampleLanes` in 16 lanes of 16 bits.
struct SampleLanesWide : SampleLanesIn<256> {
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

/// The sum of the 32 counts of `cut`.
WIDEST_VECTORS std::size_t countOfWidest(__m512i cut) {
  alignas(64) std::array<std::uint16_t, 32> counts;
  _mm512_store_si512(counts.data(), cut);
  std::size_t sum = 0;
  for (const std::uint16_t count : counts) sum += count;
  return sum;
}

}  // namespace

/// The steps of `interleaveStoredAs` from `p` on, 32 pixels at a time, their grey values on the
/// 512-bit vectors; `p` is left where it stopped.
template <bool up, bool padded>
WIDEST_VECTORS std::size_t SliceSampler::interleaveStoredWidest(const std::uint16_t* const* samples,
                                                                const SampleLanes* const* lanes,
                                                                std::int16_t* to, std::size_t& p,
                                                                std::size_t end, bool aligned) {
  std::array<SampleLanesWidest, kLanes> wide;
  for (int l = 0; l < kLanes; ++l) wide[l].set(*lanes[l], l == 0 || lanes[l] != lanes[l - 1]);
  const auto store = [&](std::size_t at, __m256i values) WIDE_VECTORS {
    if (aligned) {
      _mm256_stream_si256(reinterpret_cast<__m256i*>(to + at * kLanes), values);
    } else {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + at * kLanes), values);
    }
  };
  std::size_t cut = 0;
  __m512i cutLanes = _mm512_setzero_si512();
  constexpr int kCountedSteps = 2048;
  int steps = 0;
  for (; p + 2 * kLanes <= end; p += 2 * kLanes) {
    __m256i low[kLanes], high[kLanes];
    for (int l = 0; l < kLanes; ++l) {
      __mmask32 held;
      const __m512i values =
          wide[l].greyValues<up, padded>(_mm512_loadu_si512(samples[l] + p), held);
      cutLanes = _mm512_mask_add_epi16(cutLanes, held, cutLanes, wide[l].counted);
      _mm_prefetch(reinterpret_cast<const char*>(samples[l] + p + 256), _MM_HINT_T0);
      low[l] = _mm512_maskz_extracti64x4_epi64(0xff, values, 0);
      high[l] = _mm512_maskz_extracti64x4_epi64(0xff, values, 1);
    }
    columnsOf(low, [&](int q, __m256i values) WIDE_VECTORS { store(p + q, values); });
    columnsOf(high, [&](int q, __m256i values) WIDE_VECTORS { store(p + kLanes + q, values); });
    if (++steps == kCountedSteps) {
      cut += countOfWidest(cutLanes);
      cutLanes = _mm512_setzero_si512();
      steps = 0;
    }
  }
  return cut + countOfWidest(cutLanes);
}

WIDE_VECTORS std::size_t SliceSampler::interleaveStored(
    std::span<const std::uint16_t* const> slices, std::span<const SampleLanes> lanes,
    std::int16_t* to, std::size_t from, std::size_t end, bool widest) {
  const bool up = lanes.front().up, padded = lanes.front().padded;
  if (up) {
    return padded ? interleaveStoredAs<true, true>(slices, lanes, to, from, end, widest)
                  : interleaveStoredAs<true, false>(slices, lanes, to, from, end, widest);
  }
  return padded ? interleaveStoredAs<false, true>(slices, lanes, to, from, end, widest)
                : interleaveStoredAs<false, false>(slices, lanes, to, from, end, widest);
}

template <bool up, bool padded>
WIDE_VECTORS std::size_t SliceSampler::interleaveStoredAs(
    std::span<const std::uint16_t* const> slices, std::span<const SampleLanes> lanes,
    std::int16_t* to, std::size_t from, std::size_t end, bool widest) {
  const int count = static_cast<int>(std::min<std::size_t>(slices.size(), kLanes));
  // The lanes past the slices repeat the last one, and count nothing again.
  std::array<SampleLanesWide, kLanes> wide;
  std::array<const std::uint16_t*, kLanes> samples;
  for (int l = 0; l < kLanes; ++l) {
    wide[l].set(lanes[std::min(l, count - 1)], l < count);
    samples[l] = slices[std::min(l, count - 1)];
  }
  std::size_t cut = 0;
  __m256i cutLanes = _mm256_setzero_si256();
  // Each lane of `cutLanes` counts at most one value of each slice a step.
  constexpr int kCountedSteps = 2048;
  int steps = 0;
  std::size_t p = from;
  if (widest && hasWidestVectors()) {
    std::array<const SampleLanes*, kLanes> each;
    for (int l = 0; l < kLanes; ++l) each[l] = &lanes[std::min(l, count - 1)];
    // Streamed past the caches where the values lie on whole vectors, which was faster with
    // these vectors.
    const bool aligned = reinterpret_cast<std::uintptr_t>(to) % sizeof(__m256i) == 0;
    cut += interleaveStoredWidest<up, padded>(samples.data(), each.data(), to, p, end, aligned);
    _mm_sfence();
  }
  // Written through the caches: on a processor without the 512-bit vectors, whose large last
  // cache keeps what a core's own cache lets go, the walk then reads the 8 MB of a group's values
  // from that cache and not from memory, some 14 ms an import less on one core than streamed.
  for (; p + kLanes <= end; p += kLanes) {
    __m256i rows[kLanes];
    for (int l = 0; l < kLanes; ++l) {
      rows[l] = wide[l].greyValues<up, padded>(
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples[l] + p)), cutLanes);
      _mm_prefetch(reinterpret_cast<const char*>(samples[l] + p + 256), _MM_HINT_T0);
    }
    columnsOf(rows, [&](int q, __m256i values) WIDE_VECTORS {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + (p + q) * kLanes), values);
    });
    if (++steps == kCountedSteps) {
      cut += countOf(cutLanes);
      cutLanes = _mm256_setzero_si256();
      steps = 0;
    }
  }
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
