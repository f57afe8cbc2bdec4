#pragma once

// Sixteen vectors of 16 values turned into their columns, as the slices side by side take them.

#include "volume/dicom/slice_sampler.h"

#if defined(__x86_64__)

/// The columns of the 16 x 16 values of `rows`: `column(k, values)` for each k. The columns go
/// straight from the registers to where the caller puts them: gathered in an array first, they
/// were copied on as a block of memory, whose loads wait for the stores just made. The loops are
/// unrolled whole, so that the values stay in registers: as loops, each of their steps went
/// through memory, which cost the interleaving of slices side by side a quarter of its time.
template <class Column>
WIDE_VECTORS [[gnu::always_inline]] inline void SliceSampler::columnsOf(const __m256i* rows,
                                                                        const Column& column) {
  __m256i upper[8], lower[8];
  columnsOfEight(rows, upper);
  columnsOfEight(rows + 8, lower);
#pragma GCC unroll 8
  for (int k = 0; k < 8; ++k) {
    column(k, _mm256_permute2x128_si256(upper[k], lower[k], 0x20));
    column(k + 8, _mm256_permute2x128_si256(upper[k], lower[k], 0x31));
  }
}

/// The halves of the eight rows `a` turned as 8 x 8: `d[k]` holds the column k of those rows in
/// its lower half and the column k + 8 in its upper.
WIDE_VECTORS [[gnu::always_inline]] inline void SliceSampler::columnsOfEight(const __m256i* a,
                                                                             __m256i* d) {
  __m256i b[8], c[8];
#pragma GCC unroll 4
  for (int r = 0; r < 8; r += 2) {
    b[r] = _mm256_unpacklo_epi16(a[r], a[r + 1]);
    b[r + 1] = _mm256_unpackhi_epi16(a[r], a[r + 1]);
  }
#pragma GCC unroll 2
  for (int r = 0; r < 8; r += 4) {
    c[r] = _mm256_unpacklo_epi32(b[r], b[r + 2]);
    c[r + 1] = _mm256_unpackhi_epi32(b[r], b[r + 2]);
    c[r + 2] = _mm256_unpacklo_epi32(b[r + 1], b[r + 3]);
    c[r + 3] = _mm256_unpackhi_epi32(b[r + 1], b[r + 3]);
  }
#pragma GCC unroll 4
  for (int k = 0; k < 4; ++k) {
    d[2 * k] = _mm256_unpacklo_epi64(c[k], c[k + 4]);
    d[2 * k + 1] = _mm256_unpackhi_epi64(c[k], c[k + 4]);
  }
}

#endif  // defined(__x86_64__)
