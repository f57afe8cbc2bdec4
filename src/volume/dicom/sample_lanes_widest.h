#pragma once

// The steps of `SampleLanes` from stored samples to grey values in vector lanes, and on the 512-bit
// vectors, 32 samples at a time: the straight import and the turned slices side by side both take
// them.

#include "volume/dicom/pixels.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "volume/dicom/wide_vectors.h"

/// The vectors of `kBits` bits.
template <int kBits>
struct LaneVector;
template <>
struct LaneVector<256> {
  using Type = __m256i;
};
template <>
struct LaneVector<512> {
  using Type = __m512i;
};

/// `SampleLanes`' steps, each in every lane of 16 bits of a vector of `kBits`: 16 lanes on the
/// wider vectors, 32 on the widest.
template <int kBits>
struct SampleLanesIn {
  using Vector = typename LaneVector<kBits>::Type;
  __m128i shift;
  Vector mask, turn, by, edge, sign, paddingLow, paddingSpan, paddingGrey;
  /// Ones where the values held at an end count; nought for a lane that repeats another's.
  Vector counted;

  /// Set once a frame or a group of slices: the lanes are filled in plain code, which needs no
  /// processor's target, so one body serves both widths.
  void set(const SampleLanes& lanes, bool counts = true) {
    shift = _mm_cvtsi32_si128(lanes.shift);
    fill(counted, counts ? 1 : 0);
    fill(mask, lanes.mask), fill(turn, lanes.turn), fill(by, lanes.by), fill(edge, lanes.edge);
    fill(sign, lanes.sign), fill(paddingLow, lanes.paddingLow);
    fill(paddingSpan, lanes.paddingSpan), fill(paddingGrey, lanes.paddingGrey);
  }

 private:
  static void fill(Vector& lanes, int value) {
    std::array<std::int16_t, kBits / 16> filled;
    filled.fill(static_cast<std::int16_t>(value));
    std::memcpy(&lanes, filled.data(), sizeof lanes);
  }
};

/// `SampleLanes` in 32 lanes of 16 bits.
struct SampleLanesWidest : SampleLanesIn<512> {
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
