#pragma once

// The steps of `SampleLanes` from stored samples to grey values on the 512-bit vectors, 32 samples
// at a time: the straight import and the turned slices side by side both take them.

#include "volume/dicom/pixels.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "volume/dicom/wide_vectors.h"

WIDEST_VECTORS [[gnu::always_inline]] inline __m512i widestLanesOf(int value) {
  return _mm512_set1_epi16(static_cast<short>(value));
}

/// `SampleLanes` in 32 lanes of 16 bits.
struct SampleLanesWidest {
  __m128i shift;
  __m512i mask, turn, by, edge, sign, paddingLow, paddingSpan, paddingGrey;
  /// Ones where the values held at an end count; nought for a lane that repeats another's.
  __m512i counted;

  WIDEST_VECTORS void set(const SampleLanes& lanes, bool counts = true) {
    counted = widestLanesOf(counts ? 1 : 0);
    shift = _mm_cvtsi32_si128(lanes.shift);
    mask = widestLanesOf(lanes.mask), turn = widestLanesOf(lanes.turn);
    by = widestLanesOf(lanes.by), edge = widestLanesOf(lanes.edge);
    sign = widestLanesOf(lanes.sign), paddingLow = widestLanesOf(lanes.paddingLow);
    paddingSpan = widestLanesOf(lanes.paddingSpan), paddingGrey = widestLanesOf(lanes.paddingGrey);
  }

  /// `SampleLanes::greyValue` of 32 samples; `held` has the lanes whose values were held at an
  /// end of 16 bits.
  template <bool up, bool padded>
  WIDEST_VECTORS [[gnu::always_inline]] __m512i greyValues(__m512i samples, __mmask32& held) const {
    const __m512i bits = _mm512_and_si512(_mm512_srl_epi16(samples, shift), mask);
    const __m512i from = _mm512_xor_si512(bits, turn);
    const __m512i within = up ? _mm512_adds_epu16(from, by) : _mm512_subs_epu16(from, by);
    // Above nought where the value lies beyond the end that it is held at.
    const __m512i over = up ? _mm512_subs_epu16(from, edge) : _mm512_subs_epu16(edge, from);
    const __m512i values = _mm512_xor_si512(within, _mm512_set1_epi16(-32768));
    held = _mm512_test_epi16_mask(over, over);
    if constexpr (!padded) {
      return values;
    } else {
      const __m512i raw = _mm512_sub_epi16(_mm512_xor_si512(bits, sign), paddingLow);
      const __mmask32 padding =
          _mm512_cmpeq_epi16_mask(_mm512_subs_epu16(raw, paddingSpan), _mm512_setzero_si512());
      held &= ~padding;
      return _mm512_mask_blend_epi16(padding, values, paddingGrey);
    }
  }
};

#endif
