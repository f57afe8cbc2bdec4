// The sampling of a stack's columns on the 512-bit vectors: eight points a vector, in doubles,
// giving the portable steps' values.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "volume/dicom/pixels.h"
#include "volume/dicom/stack_row_steps.h"

#if defined(__x86_64__)

namespace stack_rows {
namespace {

/// `roundedVoxel` of eight values, as 32-bit integers: each value truncated with the largest double
/// under a half, of its sign, added. Where the value's rest is a half or more, the sum reaches the
/// next whole number in size, or falls short of it by no more than half a unit in its last place
/// and is rounded to it; where the rest is less, the sum falls short of it by more than that.
WIDEST_VECTORS [[gnu::always_inline]] inline __m256i roundedEight(__m512d value) {
  const __m512i sign = _mm512_set1_epi64(std::numeric_limits<std::int64_t>::min());
  const __m512i underHalf = _mm512_castpd_si512(_mm512_set1_pd(0.49999999999999994));
  // (value & sign) | underHalf
  const __m512i signedHalf =
      _mm512_ternarylogic_epi64(_mm512_castpd_si512(value), sign, underHalf, 0xEA);
  return _mm512_maskz_cvttpd_epi32(0xFF, _mm512_add_pd(value, _mm512_castsi512_pd(signedHalf)));
}

/// The places of eight points on one slice, less its offset, and whether each lies on the slice's
/// inner pixels, where all four of its pixels are the slice's own.
struct EightPlaces {
  __m512d fu, fv;  ///< Within the pixel.
  __m256i index;   ///< Of the pixel, row by row; nought where the point is not inner.
  __mmask8 inner;
};

WIDEST_VECTORS [[gnu::always_inline]] inline EightPlaces eightPlacesOn(__m512d u, __m512d v,
                                                                       int columns, int rows) {
  constexpr int kFloor = _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC;
  const __m512d i = _mm512_maskz_roundscale_pd(0xFF, u, kFloor),
                j = _mm512_maskz_roundscale_pd(0xFF, v, kFloor);
  const __m512d zero = _mm512_setzero_pd();
  const __mmask8 inner = _mm512_cmp_pd_mask(i, zero, _CMP_GE_OQ) &
                         _mm512_cmp_pd_mask(i, _mm512_set1_pd(columns - 2), _CMP_LE_OQ) &
                         _mm512_cmp_pd_mask(j, zero, _CMP_GE_OQ) &
                         _mm512_cmp_pd_mask(j, _mm512_set1_pd(rows - 2), _CMP_LE_OQ);
  const __m512d index = _mm512_maskz_add_pd(inner, _mm512_mul_pd(j, _mm512_set1_pd(columns)), i);
  return {_mm512_sub_pd(u, i), _mm512_sub_pd(v, j), _mm512_maskz_cvttpd_epi32(0xFF, index), inner};
}

/// The low and the high 16 bits of each 32-bit pair, as doubles.
WIDEST_VECTORS [[gnu::always_inline]] inline __m512d firstOfEightPairs(__m256i pairs) {
  return _mm512_maskz_cvtepi32_pd(0xFF, _mm256_srai_epi32(_mm256_slli_epi32(pairs, 16), 16));
}

WIDEST_VECTORS [[gnu::always_inline]] inline __m512d secondOfEightPairs(__m256i pairs) {
  return _mm512_maskz_cvtepi32_pd(0xFF, _mm256_srai_epi32(pairs, 16));
}

/// `StackPixels::at`'s bilinear samples of one slice at eight places on its inner pixels, product
/// for product.
WIDEST_VECTORS [[gnu::always_inline]] inline __m512d eightSamplesOf(const std::int16_t* pixels,
                                                                    int columns,
                                                                    const EightPlaces& places) {
  const auto* above = reinterpret_cast<const int*>(pixels);
  const auto* under = reinterpret_cast<const int*>(pixels + columns);
  const __m256i upperPairs = _mm256_i32gather_epi32(above, places.index, 2);
  const __m256i lowerPairs = _mm256_i32gather_epi32(under, places.index, 2);
  const __m512d p00 = firstOfEightPairs(upperPairs), p01 = secondOfEightPairs(upperPairs);
  const __m512d p10 = firstOfEightPairs(lowerPairs), p11 = secondOfEightPairs(lowerPairs);
  const __m512d upper = _mm512_add_pd(p00, _mm512_mul_pd(places.fu, _mm512_sub_pd(p01, p00)));
  const __m512d lower = _mm512_add_pd(p10, _mm512_mul_pd(places.fu, _mm512_sub_pd(p11, p10)));
  return _mm512_add_pd(upper, _mm512_mul_pd(places.fv, _mm512_sub_pd(lower, upper)));
}

/// The samples of `StackPixels::at` at eight points that lie between held slices, one pair or two
/// pairs that share a slice, each point on its slices' inner pixels, as the points of a column
/// that crosses the slices slowly mostly do: false where they do not, leaving them to the caller.
WIDEST_VECTORS [[gnu::always_inline]] inline bool betweenNearSlices(const StackPixels& stack,
                                                                    const __m512d (&c)[3],
                                                                    __m512d& value) {
  const int lastSlice = static_cast<int>(stack.slices.size()) - 1;
  const __m512d s = c[2];
  const __mmask8 beyond =
      _mm512_cmp_pd_mask(s, _mm512_set1_pd(-StackPixels::kSliceSlack), _CMP_LT_OQ) |
      _mm512_cmp_pd_mask(s, _mm512_set1_pd(lastSlice + StackPixels::kSliceSlack), _CMP_GT_OQ);
  if (beyond) return false;
  const __m512d zero = _mm512_setzero_pd(), one = _mm512_set1_pd(1);
  constexpr int kFloor = _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC;
  const __m512d below =
      _mm512_maskz_max_pd(0xFF,
                          _mm512_maskz_min_pd(0xFF, _mm512_maskz_roundscale_pd(0xFF, s, kFloor),
                                              _mm512_set1_pd(lastSlice - 1)),
                          zero);
  const __m512d t =
      _mm512_maskz_min_pd(0xFF, _mm512_maskz_max_pd(0xFF, _mm512_sub_pd(s, below), zero), one);
  const __m256i lower = _mm512_maskz_cvttpd_epi32(0xFF, below);
  // The points' lower slices rise or fall along the column, by one at most across eight points.
  const int first = std::min(_mm256_cvtsi256_si32(lower), _mm256_extract_epi32(lower, 7));
  const __mmask8 onNext = _mm256_cmpeq_epi32_mask(lower, _mm256_set1_epi32(first + 1));
  if ((_mm256_cmpeq_epi32_mask(lower, _mm256_set1_epi32(first)) | onNext) != 0xFF) return false;
  // The samples of a slice at the points that take it, on its inner pixels.
  const auto samplesAt = [&](int k, __mmask8 takes, __m512d& samples) WIDEST_VECTORS {
    const std::int16_t* pixels = stack.slices[k];
    if (!pixels) return false;
    const auto& [offsetU, offsetV] = stack.offsets[k];
    const EightPlaces places =
        eightPlacesOn(_mm512_sub_pd(c[0], _mm512_set1_pd(offsetU)),
                      _mm512_sub_pd(c[1], _mm512_set1_pd(offsetV)), stack.columns, stack.rows);
    if ((places.inner & takes) != takes) return false;
    samples = eightSamplesOf(pixels, stack.columns, places);
    return true;
  };
  __m512d sampleA, sampleB, onFirstSlice, onSecond, onThird = _mm512_setzero_pd();
  if (!samplesAt(first, static_cast<__mmask8>(~onNext), onFirstSlice) ||
      !samplesAt(first + 1, 0xFF, onSecond) || (onNext && !samplesAt(first + 2, onNext, onThird))) {
    return false;
  }
  sampleA = _mm512_mask_blend_pd(onNext, onFirstSlice, onSecond);
  sampleB = _mm512_mask_blend_pd(onNext, onSecond, onThird);
  // A point on a slice takes its sample alone, as `StackPixels::at` does.
  const __m512d between = _mm512_add_pd(sampleA, _mm512_mul_pd(t, _mm512_sub_pd(sampleB, sampleA)));
  value = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(t, zero, _CMP_EQ_OQ), between, sampleA);
  value = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(t, one, _CMP_EQ_OQ), value, sampleB);
  return true;
}

/// Fetches into the caches the pixels that the first and the last of eight points at `c` take,
/// moved by `ahead`. The walk takes the columns at one index of several rows before the next
/// index, whose points lie a slice or so away: their pixels, mostly not yet in the caches, would
/// each be waited for.
WIDEST_VECTORS [[gnu::always_inline]] inline void fetchAhead(const StackPixels& stack,
                                                             const __m512d (&c)[3],
                                                             const std::array<double, 3>& ahead) {
  alignas(64) double at[3][8];
  for (int a = 0; a < 3; ++a) _mm512_store_pd(at[a], _mm512_add_pd(c[a], _mm512_set1_pd(ahead[a])));
  const int lastSlice = static_cast<int>(stack.slices.size()) - 1;
  for (const int lane : {0, 7}) {
    const double s = at[2][lane];
    if (!(s >= 0 && s < lastSlice)) continue;
    const int below = static_cast<int>(s);
    for (int k = below; k <= below + 1; ++k) {
      const std::int16_t* pixels = stack.slices[k];
      const double u = at[0][lane] - stack.offsets[k][0], v = at[1][lane] - stack.offsets[k][1];
      if (!pixels || !(u >= 0 && u < stack.columns - 1 && v >= 0 && v < stack.rows - 1)) continue;
      const std::int16_t* above =
          pixels + static_cast<std::ptrdiff_t>(v) * stack.columns + static_cast<std::ptrdiff_t>(u);
      _mm_prefetch(reinterpret_cast<const char*>(above), _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char*>(above + stack.columns), _MM_HINT_T0);
    }
  }
}

}  // namespace

/// `columnAcrossWide` eight points at a time where they lie between held slices on their inner
/// pixels; other groups of eight it takes as `columnAcrossWide` does. The points are those
/// of `StackCoordinates::at` and of a row's n-th point, sum for sum. Returns the index that it
/// reached.
WIDEST_VECTORS int columnAcrossWidest(const StackPixels& stack, const StackCoordinates& coordinates,
                                      const GridVoxels& grid, std::array<int, 3> at, int along,
                                      int n, int end) {
  if (stack.slices.size() < 2 || stack.columns < 2 || stack.rows < 2 ||
      !(static_cast<double>(stack.columns) * stack.rows < 2147483647.0)) {
    return n;
  }
  const auto& [atFirst, perIndex] = coordinates;
  const std::ptrdiff_t stride =
      along == 1 ? grid.size[0] : std::ptrdiff_t{grid.size[0]} * grid.size[1];
  for (; n + 8 <= end; n += 8) {
    const __m512d points = _mm512_add_pd(_mm512_set1_pd(n), _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7));
    const __m512d j = along == 1 ? points : _mm512_set1_pd(at[1]);
    const __m512d k = along == 2 ? points : _mm512_set1_pd(at[2]);
    __m512d c[3];
    for (int a = 0; a < 3; ++a) {
      const __m512d offIndex =
          _mm512_add_pd(_mm512_add_pd(_mm512_set1_pd(0 * perIndex[0][a]),
                                      _mm512_mul_pd(j, _mm512_set1_pd(perIndex[1][a]))),
                        _mm512_mul_pd(k, _mm512_set1_pd(perIndex[2][a])));
      c[a] = _mm512_add_pd(_mm512_add_pd(_mm512_set1_pd(atFirst[a]), offIndex),
                           _mm512_set1_pd(at[0] * perIndex[0][a]));
    }
    fetchAhead(stack, c, perIndex[0]);
    __m512d value;
    if (!betweenNearSlices(stack, c, value)) {
      columnAcrossWide(stack, coordinates, grid, at, along, n, n + 8);
      continue;
    }
    at[along] = n;
    std::int16_t* to = grid.voxels + at[0] + at[1] * static_cast<std::ptrdiff_t>(grid.size[0]) +
                       at[2] * static_cast<std::ptrdiff_t>(grid.size[0]) * grid.size[1];
    alignas(16) std::int16_t eight[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(eight),
                    _mm256_maskz_cvtsepi32_epi16(0xFF, roundedEight(value)));
    for (int m = 0; m < 8; ++m) to[m * stride] = eight[m];
  }
  return n;
}

}  // namespace stack_rows

#endif
