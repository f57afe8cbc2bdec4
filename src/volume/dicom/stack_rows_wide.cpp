// The sampling of a stack's rows on the processor's wider vectors: four points at a time, in
// doubles, giving the portable steps' values. The tipped rows on whole pixels are taken apart.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "volume/dicom/pixels.h"
#include "volume/dicom/stack_row_steps.h"

#if defined(__x86_64__)

namespace stack_rows {
namespace {

/// Whether the wide loops' pixel indices, reckoned in doubles and taken as 32-bit integers, hold
/// every inner pixel of a slice.
bool fitsWideIndices(const StackPixels& stack) {
  return stack.columns >= 2 && stack.rows >= 2 &&
         static_cast<double>(stack.columns) * stack.rows < 2147483647.0;
}

/// The places of four points of a row on one slice, less its offset, and whether each lies on the
/// slice's inner pixels, where all four of its pixels are the slice's own.
struct WidePlaces {
  __m256d fu, fv;  ///< Within the pixel.
  __m128i index;   ///< Of the pixel, row by row.
  __m256d inner;   ///< Lane by lane.
  __m256d beyond;  ///< Beyond the slice by a pixel or more: air.
};

WIDE_VECTORS [[gnu::always_inline]] inline WidePlaces placesOn(__m256d u, __m256d v, int columns,
                                                               int rows) {
  const __m256d i = _mm256_floor_pd(u), j = _mm256_floor_pd(v);
  const __m256d zero = _mm256_setzero_pd();
  const __m256d inner =
      _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(i, zero, _CMP_GE_OQ),
                                  _mm256_cmp_pd(i, _mm256_set1_pd(columns - 2), _CMP_LE_OQ)),
                    _mm256_and_pd(_mm256_cmp_pd(j, zero, _CMP_GE_OQ),
                                  _mm256_cmp_pd(j, _mm256_set1_pd(rows - 2), _CMP_LE_OQ)));
  const __m256d minusOne = _mm256_set1_pd(-1);
  const __m256d beyond =
      _mm256_or_pd(_mm256_or_pd(_mm256_cmp_pd(u, minusOne, _CMP_LE_OQ),
                                _mm256_cmp_pd(u, _mm256_set1_pd(columns), _CMP_GE_OQ)),
                   _mm256_or_pd(_mm256_cmp_pd(v, minusOne, _CMP_LE_OQ),
                                _mm256_cmp_pd(v, _mm256_set1_pd(rows), _CMP_GE_OQ)));
  // Only the inner lanes' indices are taken; the others' are kept in range of the conversion.
  const __m256d index =
      _mm256_blendv_pd(zero, _mm256_add_pd(_mm256_mul_pd(j, _mm256_set1_pd(columns)), i), inner);
  return {_mm256_sub_pd(u, i), _mm256_sub_pd(v, j), _mm256_cvttpd_epi32(index), inner, beyond};
}

WIDE_VECTORS [[gnu::always_inline]] inline __m256d firstOfPairs(__m128i pairs) {
  return _mm256_cvtepi32_pd(_mm_srai_epi32(_mm_slli_epi32(pairs, 16), 16));
}

WIDE_VECTORS [[gnu::always_inline]] inline __m256d secondOfPairs(__m128i pairs) {
  return _mm256_cvtepi32_pd(_mm_srai_epi32(pairs, 16));
}

/// The bilinear samples of `StackPixels::at`, product for product, from each point's pixel and its
/// right neighbour in the 32 bits of `above` and the same of the row under it in `under`.
WIDE_VECTORS [[gnu::always_inline]] inline __m256d bilinearOf(__m128i above, __m128i under,
                                                              __m256d fu, __m256d fv) {
  const __m256d p00 = firstOfPairs(above), p01 = secondOfPairs(above);
  const __m256d p10 = firstOfPairs(under), p11 = secondOfPairs(under);
  const __m256d upper = _mm256_add_pd(p00, _mm256_mul_pd(fu, _mm256_sub_pd(p01, p00)));
  const __m256d lower = _mm256_add_pd(p10, _mm256_mul_pd(fu, _mm256_sub_pd(p11, p10)));
  return _mm256_add_pd(upper, _mm256_mul_pd(fv, _mm256_sub_pd(lower, upper)));
}

/// The samples of one slice at four places on its inner pixels. Where the four lie side by side
/// along a row of pixels, as a row of the grid along the slice's rows does, or where some of them
/// lie on the row under the others, one pixel further along each, as the points of a column mostly
/// do, they come from plain loads of the rows about them, and otherwise by gathers.
WIDE_VECTORS [[gnu::always_inline]] inline __m256d samplesOf(const std::int16_t* pixels,
                                                             int columns,
                                                             const WidePlaces& places) {
  const int first = _mm_cvtsi128_si32(places.index);
  const __m128i sideBySide = _mm_add_epi32(_mm_set1_epi32(first), _mm_setr_epi32(0, 1, 2, 3));
  const __m128i down = _mm_sub_epi32(places.index, sideBySide);
  const __m128i onNext = _mm_cmpeq_epi32(down, _mm_set1_epi32(columns));
  __m128i above, under;
  // The points on the next row are the last ones, as where the points move down the rows: the
  // last point's pixels then bound those that the rows' loads read.
  const int next = _mm_movemask_ps(_mm_castsi128_ps(onNext));
  const bool lastOnNext = next == 0 || next == 0b1000 || next == 0b1100 || next == 0b1110;
  if (lastOnNext && _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi32(down, _mm_setzero_si128()),
                                                   onNext)) == 0xFFFF) {
    // Each point's pixel and its right neighbour, for the four points along a row from `at`.
    const auto pairs = [](const std::int16_t* at) WIDE_VECTORS __attribute__((always_inline)) {
      return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)),
                                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at + 1)));
    };
    const std::int16_t* at = pixels + first;
    const __m128i upper = pairs(at), middle = pairs(at + columns);
    // The row under the next is read only where a point lies on the next, within the slice.
    const __m128i lower = pairs(at + (next != 0 ? 2 * columns : columns));
    above = _mm_blendv_epi8(upper, middle, onNext);
    under = _mm_blendv_epi8(middle, lower, onNext);
  } else {
    above = _mm_i32gather_epi32(reinterpret_cast<const int*>(pixels), places.index, 2);
    under = _mm_i32gather_epi32(reinterpret_cast<const int*>(pixels + columns), places.index, 2);
  }
  return bilinearOf(above, under, places.fu, places.fv);
}

/// `roundedVoxel` lane by lane, as four grey values in the low half.
WIDE_VECTORS [[gnu::always_inline]] inline __m128i roundedGreys(__m256d value) {
  const __m256d whole = _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(value));
  const __m256d rest = _mm256_sub_pd(value, whole);
  const __m256d one = _mm256_set1_pd(1);
  const __m256d rounded = _mm256_sub_pd(
      _mm256_add_pd(whole,
                    _mm256_and_pd(_mm256_cmp_pd(rest, _mm256_set1_pd(0.5), _CMP_GE_OQ), one)),
      _mm256_and_pd(_mm256_cmp_pd(rest, _mm256_set1_pd(-0.5), _CMP_LE_OQ), one));
  const __m128i values = _mm256_cvttpd_epi32(rounded);
  return _mm_packs_epi32(values, values);
}

/// `roundedVoxel` lane by lane, stored as four grey values.
WIDE_VECTORS [[gnu::always_inline]] inline void storeRounded(std::int16_t* to, __m256d value) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(to), roundedGreys(value));
}

WIDE_VECTORS [[gnu::always_inline]] inline __m256d pointsFrom(int n) {
  return _mm256_add_pd(_mm256_set1_pd(n), _mm256_setr_pd(0, 1, 2, 3));
}

WIDE_VECTORS [[gnu::always_inline]] inline __m256d alongRow(double c, double step, __m256d n) {
  return _mm256_add_pd(_mm256_set1_pd(c), _mm256_mul_pd(n, _mm256_set1_pd(step)));
}

/// The lanes of a mask of doubles as a mask of 32-bit integers.
WIDE_VECTORS [[gnu::always_inline]] inline __m128i narrowMask(__m256d mask) {
  const __m256i lower = _mm256_permutevar8x32_epi32(_mm256_castpd_si256(mask),
                                                    _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
  return _mm256_castsi256_si128(lower);
}

/// The samples of the slices at `pixels` (one a point) at `places`, air where `use` is not set;
/// only the pixels of the points that it sets are read.
WIDE_VECTORS [[gnu::always_inline]] inline __m256d samplesOfSlices(__m256i pixels, int columns,
                                                                   const WidePlaces& places,
                                                                   __m256d use) {
  // The pixels' places in bytes from an address of this program's own, which any lane can reach.
  static constexpr int kAnchor = 0;
  const int* base = &kAnchor;
  const __m256i from = _mm256_set1_epi64x(reinterpret_cast<long long>(base));
  const __m256i inSlice = _mm256_cvtepi32_epi64(_mm_add_epi32(places.index, places.index));
  const __m256i above = _mm256_add_epi64(_mm256_sub_epi64(pixels, from), inSlice);
  const __m256i under =
      _mm256_add_epi64(above, _mm256_set1_epi64x(2 * static_cast<long long>(columns)));
  const __m128i mask = narrowMask(use), none = _mm_setzero_si128();
  const __m256d samples =
      bilinearOf(_mm256_mask_i64gather_epi32(none, base, above, mask, 1),
                 _mm256_mask_i64gather_epi32(none, base, under, mask, 1), places.fu, places.fv);
  return _mm256_blendv_pd(_mm256_set1_pd(kAirGrey), samples, use);
}

/// Four doubles at `index` of `values`.
WIDE_VECTORS [[gnu::always_inline]] inline __m256d gathered(const double* values, __m128i index) {
  const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  return _mm256_mask_i32gather_pd(_mm256_setzero_pd(), values, index, all, 8);
}

/// Whether the wide sampling across the slices serves the stack.
bool servesAcross(const StackPixels& stack) {
  return stack.slices.size() >= 2 && fitsWideIndices(stack);
}

/// The samples of `StackPixels::at` at four points in `value`, lane by lane, each point's slices
/// and their offsets gathered, or the same slices' taken once where the four share them. False
/// where a point lies on a slice's outer pixels, which the caller takes alone.
WIDE_VECTORS [[gnu::always_inline]] inline bool acrossSlices(const StackPixels& stack, __m256d u,
                                                             __m256d v, __m256d s, __m256d& value) {
  const int lastSlice = static_cast<int>(stack.slices.size()) - 1;
  const __m256d low = _mm256_set1_pd(-StackPixels::kSliceSlack);
  const __m256d high = _mm256_set1_pd(lastSlice + StackPixels::kSliceSlack);
  const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1);
  const __m256d air = _mm256_set1_pd(kAirGrey);
  const __m256d beyond =
      _mm256_or_pd(_mm256_cmp_pd(s, low, _CMP_LT_OQ), _mm256_cmp_pd(s, high, _CMP_GT_OQ));
  const int beyondLanes = _mm256_movemask_pd(beyond);
  if (beyondLanes == 0xF) {
    value = air;
    return true;
  }
  const __m256d within =
      _mm256_and_pd(_mm256_cmp_pd(s, low, _CMP_GE_OQ), _mm256_cmp_pd(s, high, _CMP_LE_OQ));
  const __m256d below =
      _mm256_max_pd(_mm256_min_pd(_mm256_floor_pd(s), _mm256_set1_pd(lastSlice - 1)), zero);
  const __m256d t = _mm256_min_pd(_mm256_max_pd(_mm256_sub_pd(s, below), zero), one);
  // Where `s` is beyond the slices the clamped slices are gathered and left unused.
  const __m128i lower = _mm256_cvttpd_epi32(_mm256_blendv_pd(below, zero, beyond));
  __m256d sampleA, sampleB;
  const int first = _mm_cvtsi128_si32(lower);
  const std::int16_t *firstLower = stack.slices[first], *firstUpper = stack.slices[first + 1];
  const bool shared = beyondLanes == 0 && firstLower && firstUpper &&
                      _mm_movemask_epi8(_mm_cmpeq_epi32(lower, _mm_set1_epi32(first))) == 0xFFFF;
  WidePlaces a, b;
  if (shared) {
    const auto& [lowerU, lowerV] = stack.offsets[first];
    const auto& [upperU, upperV] = stack.offsets[first + 1];
    a = placesOn(_mm256_sub_pd(u, _mm256_set1_pd(lowerU)), _mm256_sub_pd(v, _mm256_set1_pd(lowerV)),
                 stack.columns, stack.rows);
    b = placesOn(_mm256_sub_pd(u, _mm256_set1_pd(upperU)), _mm256_sub_pd(v, _mm256_set1_pd(upperV)),
                 stack.columns, stack.rows);
  }
  if (shared && _mm256_movemask_pd(_mm256_and_pd(a.inner, b.inner)) == 0xF) {
    sampleA = samplesOf(firstLower, stack.columns, a);
    sampleB = samplesOf(firstUpper, stack.columns, b);
  } else {
    const auto* pointers = reinterpret_cast<const long long*>(stack.slices.data());
    const double* offsets = stack.offsets.front().data();
    const __m128i upper = _mm_add_epi32(lower, _mm_set1_epi32(1));
    const __m256i lowerPixels = _mm256_i32gather_epi64(pointers, lower, 8);
    const __m256i upperPixels = _mm256_i32gather_epi64(pointers, upper, 8);
    const __m256d lowerHeld = _mm256_andnot_pd(
        _mm256_castsi256_pd(_mm256_cmpeq_epi64(lowerPixels, _mm256_setzero_si256())), within);
    const __m256d upperHeld = _mm256_andnot_pd(
        _mm256_castsi256_pd(_mm256_cmpeq_epi64(upperPixels, _mm256_setzero_si256())), within);
    const __m128i lowerPair = _mm_add_epi32(lower, lower), upperPair = _mm_add_epi32(upper, upper);
    a = placesOn(_mm256_sub_pd(u, gathered(offsets, lowerPair)),
                 _mm256_sub_pd(v, gathered(offsets + 1, lowerPair)), stack.columns, stack.rows);
    b = placesOn(_mm256_sub_pd(u, gathered(offsets, upperPair)),
                 _mm256_sub_pd(v, gathered(offsets + 1, upperPair)), stack.columns, stack.rows);
    // Each point takes each of its slices' inner pixels or air: beyond the slice, on a slice not
    // held, or beyond the slices.
    const __m256d plainA =
        _mm256_or_pd(_mm256_or_pd(a.inner, a.beyond), _mm256_andnot_pd(lowerHeld, within));
    const __m256d plainB =
        _mm256_or_pd(_mm256_or_pd(b.inner, b.beyond), _mm256_andnot_pd(upperHeld, within));
    const __m256d plain =
        _mm256_or_pd(beyond, _mm256_and_pd(within, _mm256_and_pd(plainA, plainB)));
    if (_mm256_movemask_pd(plain) != 0xF) return false;
    sampleA = samplesOfSlices(lowerPixels, stack.columns, a, _mm256_and_pd(a.inner, lowerHeld));
    sampleB = samplesOfSlices(upperPixels, stack.columns, b, _mm256_and_pd(b.inner, upperHeld));
  }
  // A point on a slice takes its sample alone, as `StackPixels::at` does.
  const __m256d between = _mm256_add_pd(sampleA, _mm256_mul_pd(t, _mm256_sub_pd(sampleB, sampleA)));
  const __m256d onLower = _mm256_cmp_pd(t, zero, _CMP_EQ_OQ);
  const __m256d onUpper = _mm256_cmp_pd(t, one, _CMP_EQ_OQ);
  value = _mm256_blendv_pd(
      _mm256_blendv_pd(_mm256_blendv_pd(between, sampleA, onLower), sampleB, onUpper), air, beyond);
  return true;
}

}  // namespace

/// `betweenSlicesFrom` four points at a time; a group with a point on the slices' outer pixels is
/// taken point by point. Returns the point that it reached. With `keepsRow`, the row keeps its
/// row coordinate (its step's is zero, as along the rows of a stack tipped about them): the points'
/// rows, the weights between them and the checks along the columns are reckoned once, their
/// values being those of every point.
template <bool keepsRow>
WIDE_VECTORS int betweenSlicesWide(const StackPixels& stack, int below, double t, std::int16_t* to,
                                   int n, int end, const std::array<double, 3>& c,
                                   const std::array<double, 3>& step) {
  const std::int16_t *lower = stack.slices[below], *upper = stack.slices[below + 1];
  if (!lower || !upper || !fitsWideIndices(stack)) return n;
  const auto& [lowerU, lowerV] = stack.offsets[below];
  const auto& [upperU, upperV] = stack.offsets[below + 1];
  const __m256d weight = _mm256_set1_pd(t);
  for (; n + 4 <= end; n += 4) {
    const __m256d points = pointsFrom(n);
    const __m256d u = alongRow(c[0], step[0], points);
    const __m256d v = keepsRow ? _mm256_set1_pd(c[1]) : alongRow(c[1], step[1], points);
    const WidePlaces a =
        placesOn(_mm256_sub_pd(u, _mm256_set1_pd(lowerU)), _mm256_sub_pd(v, _mm256_set1_pd(lowerV)),
                 stack.columns, stack.rows);
    const WidePlaces b =
        placesOn(_mm256_sub_pd(u, _mm256_set1_pd(upperU)), _mm256_sub_pd(v, _mm256_set1_pd(upperV)),
                 stack.columns, stack.rows);
    if (_mm256_movemask_pd(_mm256_and_pd(a.inner, b.inner)) == 0xF) {
      const __m256d sampleA = samplesOf(lower, stack.columns, a);
      const __m256d sampleB = samplesOf(upper, stack.columns, b);
      storeRounded(to + n,
                   _mm256_add_pd(sampleA, _mm256_mul_pd(weight, _mm256_sub_pd(sampleB, sampleA))));
    } else if (_mm256_movemask_pd(_mm256_and_pd(a.beyond, b.beyond)) == 0xF) {
      for (int k = n; k < n + 4; ++k) to[k] = kAirGrey;
    } else {
      betweenSlicesFrom(stack, below, t, to, n, n + 4, c, step);
    }
  }
  return n;
}

template int betweenSlicesWide<false>(const StackPixels&, int, double, std::int16_t*, int, int,
                                      const std::array<double, 3>&, const std::array<double, 3>&);
template int betweenSlicesWide<true>(const StackPixels&, int, double, std::int16_t*, int, int,
                                     const std::array<double, 3>&, const std::array<double, 3>&);

/// `acrossSlicesFrom` four points at a time. Returns the point that it reached.
WIDE_VECTORS int acrossSlicesWide(const StackPixels& stack, std::int16_t* to, int n, int end,
                                  const std::array<double, 3>& c,
                                  const std::array<double, 3>& step) {
  if (!servesAcross(stack)) return n;
  for (; n + 4 <= end; n += 4) {
    const __m256d points = pointsFrom(n);
    __m256d value;
    if (acrossSlices(stack, alongRow(c[0], step[0], points), alongRow(c[1], step[1], points),
                     alongRow(c[2], step[2], points), value)) {
      storeRounded(to + n, value);
    } else {
      acrossSlicesFrom(stack, to, n, n + 4, c, step);
    }
  }
  return n;
}

/// The voxels (i, j, k) of `grid` for n in [n, end) along the grid's axis `along` (1 or 2), the
/// others fixed at `at`, four at a time: the points of `StackCoordinates::at` and of a row's n-th
/// point, sum for sum. Returns the index that it reached.
WIDE_VECTORS int columnAcrossWide(const StackPixels& stack, const StackCoordinates& coordinates,
                                  const GridVoxels& grid, std::array<int, 3> at, int along, int n,
                                  int end) {
  if (!servesAcross(stack)) return n;
  const auto& [atFirst, perIndex] = coordinates;
  const std::ptrdiff_t stride = along == 1 ? grid.size[0] : grid.size[0] * grid.size[1];
  // The terms of each point's coordinates that the column keeps, as `StackCoordinates::at` and a
  // row's n-th point sum them: ((0 * i-step + j * j-step) + k * k-step) after the first point's,
  // then i times the row's step.
  __m256d none[3], perJ[3], perK[3], first[3], alongRow[3];
  for (int a = 0; a < 3; ++a) {
    none[a] = _mm256_set1_pd(0 * perIndex[0][a]);
    perJ[a] = _mm256_set1_pd(perIndex[1][a]);
    perK[a] = _mm256_set1_pd(perIndex[2][a]);
    first[a] = _mm256_set1_pd(atFirst[a]);
    alongRow[a] = _mm256_set1_pd(at[0] * perIndex[0][a]);
  }
  const __m256d fixedJ = _mm256_set1_pd(at[1]), fixedK = _mm256_set1_pd(at[2]);
  // The column's first voxel; each group's place is taken from it, so that no pointer is formed
  // beyond the grid after the column's last group.
  at[along] = 0;
  const std::ptrdiff_t column = at[0] + at[1] * static_cast<std::ptrdiff_t>(grid.size[0]) +
                                at[2] * static_cast<std::ptrdiff_t>(grid.size[0]) * grid.size[1];
  for (; n + 4 <= end; n += 4) {
    std::int16_t* to = grid.voxels + column + n * stride;
    const __m256d points = pointsFrom(n);
    const __m256d j = along == 1 ? points : fixedJ;
    const __m256d k = along == 2 ? points : fixedK;
    const auto coordinate = [&](int a) WIDE_VECTORS __attribute__((always_inline)) {
      const __m256d offIndex = _mm256_add_pd(_mm256_add_pd(none[a], _mm256_mul_pd(j, perJ[a])),
                                             _mm256_mul_pd(k, perK[a]));
      return _mm256_add_pd(_mm256_add_pd(first[a], offIndex), alongRow[a]);
    };
    __m256d value;
    if (!acrossSlices(stack, coordinate(0), coordinate(1), coordinate(2), value)) {
      for (int m = n; m < n + 4; ++m) {
        at[along] = m;
        to[(m - n) * stride] = voxelAcross(stack, coordinates, at);
      }
      continue;
    }
    const __m128i greys = roundedGreys(value);
    to[0] = static_cast<std::int16_t>(_mm_extract_epi16(greys, 0));
    to[stride] = static_cast<std::int16_t>(_mm_extract_epi16(greys, 1));
    to[2 * stride] = static_cast<std::int16_t>(_mm_extract_epi16(greys, 2));
    to[3 * stride] = static_cast<std::int16_t>(_mm_extract_epi16(greys, 3));
  }
  return n;
}

}  // namespace stack_rows

#endif
