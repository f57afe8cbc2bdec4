// The sampler's steps on the processor's wider vectors: eight points of one slice at a time,
// or one point of up to 16 slices held side by side, whose sums may take the 512-bit vectors.

#include "volume/dicom/slice_columns.h"
#include "volume/dicom/slice_sampler.h"

#if defined(__x86_64__)

/// What both wide walks along a line start from: the places of the points n to n + 3 and n + 4 to
/// n + 7 in 64-bit lanes, their steps over eight points, and the bounds of a slice of `columns` x
/// `rows` pixels that a group of eight must keep within to be taken whole.
struct SliceSampler::WideWalk {
  __m256i u0, u1, v0, v1, stepU, stepV, lastU, lastV, beforeFirst, pastU, pastV;
};

WIDE_VECTORS [[gnu::always_inline]] inline SliceSampler::WideWalk SliceSampler::wideWalk(
    const FixedLine& line, int columns, int rows) {
  return {placesAlong(line, 0, 0),
          placesAlong(line, 0, 2),
          placesAlong(line, 1, 0),
          placesAlong(line, 1, 2),
          _mm256_set1_epi64x(8 * line.step[0]),
          _mm256_set1_epi64x(8 * line.step[1]),
          _mm256_set1_epi32(columns - 2),
          _mm256_set1_epi32(rows - 2),
          _mm256_set1_epi32(1 - kWhole),
          _mm256_set1_epi32(columns * kWhole - 1),
          _mm256_set1_epi32(rows * kWhole - 1)};
}

/// `line` eight points at a time from `first`, the integers of `bilinear` lane by lane; a group
/// of eight with a point on the slice's outer pixels is taken point by point. Returns the point
/// that it reached.
WIDE_VECTORS int SliceSampler::lineWide(std::int16_t* to, int first, int end,
                                        const FixedLine& line) const {
  auto [u0, u1, v0, v1, stepU, stepV, lastU, lastV, beforeFirst, pastU, pastV] =
      wideWalk(line, m_columns, m_rows);
  const __m128i air = _mm_set1_epi16(kAirGrey);
  int n = first;
  for (; n + 8 <= end; n += 8) {
    const __m256i u = lowerHalves(u0, u1), v = lowerHalves(v0, v1);
    u0 = _mm256_add_epi64(u0, stepU), u1 = _mm256_add_epi64(u1, stepU);
    v0 = _mm256_add_epi64(v0, stepV), v1 = _mm256_add_epi64(v1, stepV);
    const __m256i i = _mm256_srai_epi32(u, kWeightBits), j = _mm256_srai_epi32(v, kWeightBits);
    // Unsigned, a pixel before the first is beyond the last.
    const __m256i inside = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_min_epu32(i, lastU), i),
                                            _mm256_cmpeq_epi32(_mm256_min_epu32(j, lastV), j));
    if (_mm256_movemask_epi8(inside) == -1) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n), samples(u, v, i, j));
      continue;
    }
    // The points beyond the slice by a pixel or more are air; the others, on its outer pixels,
    // take air for the pixels beyond it.
    const __m256i beyond = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpgt_epi32(beforeFirst, u), _mm256_cmpgt_epi32(u, pastU)),
        _mm256_or_si256(_mm256_cmpgt_epi32(beforeFirst, v), _mm256_cmpgt_epi32(v, pastV)));
    if (_mm256_movemask_epi8(_mm256_or_si256(inside, beyond)) != -1) {
      for (int k = n; k < n + 8; ++k) to[k] = pointOnLine(line, k - first);
      continue;
    }
    const __m128i within =
        _mm_packs_epi32(_mm256_castsi256_si128(inside), _mm256_extracti128_si256(inside, 1));
    const __m128i values = samples(u, v, _mm256_and_si256(i, inside), _mm256_and_si256(j, inside));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n), _mm_blendv_epi8(air, values, within));
  }
  return n;
}

/// The rounded samples at eight places in 1/2^15 of a pixel, whose whole pixels `i` and `j` lie
/// on the slice's inner pixels: `bilinear` lane by lane.
WIDE_VECTORS [[gnu::always_inline]] inline __m128i SliceSampler::samples(__m256i u, __m256i v,
                                                                         __m256i i,
                                                                         __m256i j) const {
  const __m256i rest = _mm256_set1_epi32(kWhole - 1);
  const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(j, _mm256_set1_epi32(m_columns)), i);
  // Each 32 bits hold a pixel and its right neighbour.
  const __m256i above = _mm256_i32gather_epi32(reinterpret_cast<const int*>(m_pixels), index, 2);
  const __m256i under =
      _mm256_i32gather_epi32(reinterpret_cast<const int*>(m_pixels + m_columns), index, 2);
  const __m256i weightV = _mm256_and_si256(v, rest);
  const __m256i rounded =
      sampledPairs<true>(above, under, weightPairs(_mm256_and_si256(u, rest)),
                         _mm256_slli_epi32(weightV, 16), _mm256_add_epi32(weightV, weightV));
  const __m256i packed = _mm256_packs_epi32(rounded, rounded);
  return _mm256_castsi256_si128(_mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0)));
}

/// `bilinear` of `kLanes` slices at once, whose pixels `at`, its right neighbour, and those
/// `below` values further on (the next row's) hold side by side, with one pixel's weights: the
/// pair along the row of `weightPairs` with `lessOne`, else both whole (neither 0), and that of
/// the row under as `Places` holds it.
template <bool lessOne>
WIDE_VECTORS [[gnu::always_inline]] inline __m256i SliceSampler::samplesSideBySide(
    const std::int16_t* at, std::ptrdiff_t below, std::int32_t pairsU, std::int32_t weightUnder,
    std::int32_t twiceUnder) {
  return samplesOfPixels<lessOne>(loaded(at), loaded(at + kLanes), loaded(at + below),
                                  loaded(at + below + kLanes), pairsU, weightUnder, twiceUnder);
}

/// `samplesSideBySide` of the four pixels (left above, right above, left under, right under) of
/// `kLanes` slices.
template <bool lessOne>
WIDE_VECTORS [[gnu::always_inline]] inline __m256i SliceSampler::samplesOfPixels(
    __m256i p00, __m256i p01, __m256i p10, __m256i p11, std::int32_t pairsU,
    std::int32_t weightUnder, std::int32_t twiceUnder) {
  const __m256i alongU = _mm256_set1_epi32(pairsU);
  const __m256i under = _mm256_set1_epi32(weightUnder), twice = _mm256_set1_epi32(twiceUnder);
  // The lanes 0-3 and 8-11 in `low`, 4-7 and 12-15 in `high`, in 32 bits each.
  const __m256i low = sampledPairs<lessOne>(_mm256_unpacklo_epi16(p00, p01),
                                            _mm256_unpacklo_epi16(p10, p11), alongU, under, twice);
  const __m256i high = sampledPairs<lessOne>(_mm256_unpackhi_epi16(p00, p01),
                                             _mm256_unpackhi_epi16(p10, p11), alongU, under, twice);
  // In each half the lanes come back in order.
  return _mm256_packs_epi32(low, high);
}

WIDE_VECTORS [[gnu::always_inline]] inline __m256i SliceSampler::loaded(const std::int16_t* from) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
}

/// `bilinear` of eight pairs of pixels above and under: the rounded samples in 32 bits. The
/// weights along the row are those of `weightPairs` with `lessOne`, else both whole; each 32 bits
/// of `weightUnder` hold the weight of the row under in their upper 16, and of `twiceUnder`
/// twice it in their lower 16.
template <bool lessOne>
WIDE_VECTORS [[gnu::always_inline]] inline __m256i SliceSampler::sampledPairs(
    __m256i above, __m256i under, __m256i alongU, __m256i weightUnder, __m256i twiceUnder) {
  // The rows' values in 1/2^15 of a grey value, each within 31 bits, and their difference within
  // 32. The sum of `bilinear` in 1/2^15 of a grey value, rounded down, is the upper row's value
  // and the difference times the weight, rounded down: of the difference's upper 16 bits twice
  // their product with the weight (the lower 16 bits go with nought), of its lower 16 the upper
  // half of their product with twice the weight.
  const __m256i upper = summed<lessOne>(_mm256_madd_epi16(above, alongU), above);
  const __m256i lower = summed<lessOne>(_mm256_madd_epi16(under, alongU), under);
  const __m256i difference = _mm256_sub_epi32(lower, upper);
  const __m256i high = _mm256_madd_epi16(difference, weightUnder);
  const __m256i low = _mm256_mulhi_epu16(difference, twiceUnder);
  const __m256i value =
      _mm256_add_epi32(_mm256_add_epi32(upper, low), _mm256_add_epi32(high, high));
  // Half away from zero, in whole grey values.
  return _mm256_srai_epi32(_mm256_add_epi32(_mm256_add_epi32(value, _mm256_set1_epi32(kWhole / 2)),
                                            _mm256_srai_epi32(value, 31)),
                           kWeightBits);
}

/// Air at `count` voxels, 16 at a time.
WIDE_VECTORS [[gnu::always_inline]] inline void SliceSampler::airWide(std::int16_t* to,
                                                                      std::ptrdiff_t count) {
  const __m256i air = _mm256_set1_epi16(kAirGrey);
  std::ptrdiff_t n = 0;
  for (; n + 16 <= count; n += 16) _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + n), air);
  fillAir(to + n, count - n);
}

/// The places of the points 0, 1, 4, 5 from `first` or of 2, 3, 6, 7 from it along `axis`.
WIDE_VECTORS [[gnu::always_inline]] inline __m256i SliceSampler::placesAlong(const FixedLine& line,
                                                                             int axis, int first) {
  const std::int64_t at = line.at[axis] + first * line.step[axis], step = line.step[axis];
  return _mm256_setr_epi64x(at, at + step, at + 4 * step, at + 5 * step);
}

/// The places in 1/2^15 of a pixel of the points 0 to 7, from their places in the two halves
/// that `placesAlong` gives, in order.
WIDE_VECTORS [[gnu::always_inline]] inline __m256i SliceSampler::lowerHalves(__m256i a, __m256i b) {
  constexpr int kDrop = kPlaceBits - kWeightBits;
  return _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(_mm256_srli_epi64(a, kDrop)),
                                               _mm256_castsi256_ps(_mm256_srli_epi64(b, kDrop)),
                                               _MM_SHUFFLE(2, 0, 2, 0)));
}

/// The two weights of an axis as 16-bit pairs, the first's less one, which `withFirst` adds.
WIDE_VECTORS [[gnu::always_inline]] inline __m256i SliceSampler::weightPairs(__m256i w) {
  return _mm256_or_si256(_mm256_slli_epi32(w, 16),
                         _mm256_sub_epi32(_mm256_set1_epi32(kWhole - 1), w));
}

/// A sum of products of pairs with `weightPairs` with `lessOne`, with the pairs' first values
/// added; one of products with whole weights as it is.
template <bool lessOne>
WIDE_VECTORS [[gnu::always_inline]] inline __m256i SliceSampler::summed(__m256i sum,
                                                                        __m256i pairs) {
  if constexpr (lessOne) {
    return withFirst(sum, pairs);
  } else {
    return sum;
  }
}

/// A sum of products of pairs with `weightPairs`, with the pairs' first values added.
WIDE_VECTORS [[gnu::always_inline]] inline __m256i SliceSampler::withFirst(__m256i sum,
                                                                           __m256i pairs) {
  return _mm256_add_epi32(sum, _mm256_srai_epi32(_mm256_slli_epi32(pairs, 16), 16));
}

WIDE_VECTORS void SliceSampler::linesSideBySide(std::span<const SliceSampler* const> lanes,
                                                const std::int16_t* interleaved,
                                                std::int16_t* const* to, int count,
                                                std::array<double, 2> start,
                                                std::array<double, 2> step, bool widest) {
  if (std::max(std::abs(step[0]), std::abs(step[1])) > kLargestStep) {
    for (std::size_t l = 0; l < lanes.size(); ++l) lanes[l]->line(to[l], count, start, step, {});
    return;
  }
  const SliceSampler& first = *lanes[0];
  const int columns = first.m_columns, rows = first.m_rows;
  const auto [fromU, endU] = pointsWithin(start[0], step[0], columns, count);
  const auto [fromV, endV] = pointsWithin(start[1], step[1], rows, count);
  const int from = std::max(fromU, fromV), end = std::max(from, std::min(endU, endV));
  for (std::int16_t* const row : std::span(to, lanes.size())) {
    airWide(row, from);
    airWide(row + end, count - end);
  }
  if (from == end) return;
  const FixedLine fixed = fixedLine(start, step, from);
  thread_local Places places;
  places.take(end - from);
  // As in `line`: a slice of one column or row has no inner pixels, which the wide places take.
  const bool narrow =
      columns >= 2 && rows >= 2 && columns < kWideLimit && rows < kWideLimit &&
      std::max(std::abs(step[0]), std::abs(step[1])) < kWideLimit / 8 &&
      (static_cast<std::int64_t>(rows) + 1) * columns * kLanes < std::numeric_limits<int>::max();
  if (narrow) {
    placesWide(fixed, columns, rows, end - from, places);
  } else {
    for (int m = 0; m < end - from; ++m) places.set(m, placeOf(fixed, columns, rows, m));
  }
  const std::ptrdiff_t below = std::ptrdiff_t{columns} * kLanes;
  // The pixels of the first points, which the prefetch in the loop does not reach: asked for all
  // at once, they do not hold up each point in turn.
  for (int m = 0; m < std::min(kAhead, end - from); ++m) {
    const std::int16_t* const at = interleaved + places.index[m];
    _mm_prefetch(reinterpret_cast<const char*>(at), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(at + below), _MM_HINT_T0);
  }
  const SideBySide walk{.interleaved = interleaved,
                        .to = to,
                        .lanes = std::ssize(lanes),
                        .from = from,
                        .end = end,
                        .columns = columns,
                        .rows = rows,
                        .line = &fixed,
                        .places = &places};
  if (widest && hasWidestVectors()) {
    walkSideBySideWidest(walk);
    return;
  }
  walkSideBySideWide(walk);
}

/// `linesSideBySide`'s walk on the wider vectors: a block of 16 points whose weights along the row
/// are all whole, the most of a turned row's blocks, takes `blockWide`; the points of the others
/// are taken one by one.
WIDE_VECTORS void SliceSampler::walkSideBySideWide(const SideBySide& walk) {
  const std::int32_t* const kinds = walk.places->kind.data();
  __m256i block[kLanes];
  for (int n = walk.from; n < walk.end; n += kLanes) {
    const int points = std::min(kLanes, walk.end - n), first = n - walk.from;
    if (points == kLanes) {
      const auto* const at = reinterpret_cast<const __m256i*>(kinds + first);
      const __m256i any = _mm256_or_si256(_mm256_loadu_si256(at), _mm256_loadu_si256(at + 1));
      if (_mm256_testz_si256(any, any)) {
        blockWide(walk, n);
        continue;
      }
    }
    for (int p = 0; p < points; ++p) block[p] = pointSideBySide(walk, first + p);
    storeSideBySide(walk, block, n, points);
  }
}

/// The 16 points of `walk` from the n-th, all of whole weights, with the places' arrays and the
/// rows' ends held in registers through the block.
WIDE_VECTORS [[gnu::always_inline]] inline void SliceSampler::blockWide(const SideBySide& walk,
                                                                        int n) {
  const Places& places = *walk.places;
  const int first = n - walk.from;
  const std::int32_t* const index = places.index.data() + first;
  const std::int32_t* const alongU = places.alongU.data() + first;
  const std::int32_t* const weightUnder = places.weightUnder.data() + first;
  const std::int32_t* const twiceUnder = places.twiceUnder.data() + first;
  const std::int16_t* const interleaved = walk.interleaved;
  const std::ptrdiff_t below = std::ptrdiff_t{walk.columns} * kLanes;
  __m256i block[kLanes];
#pragma GCC unroll 16
  for (int p = 0; p < kLanes; ++p) {
    const std::int16_t* const ahead = interleaved + index[p + kAhead];
    _mm_prefetch(reinterpret_cast<const char*>(ahead), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(ahead + below), _MM_HINT_T0);
    block[p] = samplesSideBySide<false>(interleaved + index[p], below, alongU[p], weightUnder[p],
                                        twiceUnder[p]);
    // Each point's samples are reckoned here, with its pixels just loaded: left to itself, the
    // compiler sank the arithmetic of all 16 points below the stores' test of the lanes, so that
    // the 64 vectors of pixels were loaded first and went through the stack, and the walk took a
    // quarter longer. The asm is empty: it changes no value, it only asks for the samples here.
    asm volatile("" : "+x"(block[p]));
  }
  std::int16_t* const* const to = walk.to;
  const std::ptrdiff_t lanes = walk.lanes;
  columnsOf(block, [&](int l, __m256i values) WIDE_VECTORS {
    if (l < lanes) _mm256_storeu_si256(reinterpret_cast<__m256i*>(to[l] + n), values);
  });
}

/// The samples of every slice at the m-th point of `walk`, having asked for the pixels of a point
/// further on, which no prefetcher foresees along a turned row.
WIDE_VECTORS [[gnu::always_inline]] inline __m256i SliceSampler::pointSideBySide(
    const SideBySide& walk, int m) {
  const Places& places = *walk.places;
  const std::ptrdiff_t below = std::ptrdiff_t{walk.columns} * kLanes;
  const std::int16_t* ahead = walk.interleaved + places.index[m + kAhead];
  _mm_prefetch(reinterpret_cast<const char*>(ahead), _MM_HINT_T0);
  _mm_prefetch(reinterpret_cast<const char*>(ahead + below), _MM_HINT_T0);
  const std::int16_t* const at = walk.interleaved + places.index[m];
  switch (places.kind[m]) {
    case Places::kWholeWeights:
      return samplesSideBySide<false>(at, below, places.alongU[m], places.weightUnder[m],
                                      places.twiceUnder[m]);
    case Places::kWeightsLessOne:
      return samplesSideBySide<true>(at, below, places.alongU[m], places.weightUnder[m],
                                     places.twiceUnder[m]);
    case Places::kOuter:
      return outerSideBySide(walk.interleaved, *walk.line, m, walk.columns, walk.rows);
    default:
      return _mm256_set1_epi16(kAirGrey);
  }
}

/// The samples of `points` points from the n-th, `block[p]` those of every slice at one point,
/// each slice's into its row.
WIDE_VECTORS [[gnu::always_inline]] inline void SliceSampler::storeSideBySide(
    const SideBySide& walk, __m256i* block, int n, int points) {
  for (int p = points; p < kLanes; ++p) block[p] = _mm256_set1_epi16(kAirGrey);
  columnsOf(block, [&](int l, __m256i values) WIDE_VECTORS {
    if (l >= walk.lanes) return;
    if (points == kLanes) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(walk.to[l] + n), values);
      return;
    }
    alignas(32) std::array<std::int16_t, kLanes> some;
    _mm256_store_si256(reinterpret_cast<__m256i*>(some.data()), values);
    std::memcpy(walk.to[l] + n, some.data(), points * sizeof(std::int16_t));
  });
}

/// `linesSideBySide`'s walk on the 512-bit vectors: a block of 16 points whose weights along the
/// row are all whole, the most of a turned row's blocks, takes `blockWidest`; the points of the
/// others are taken one by one, those of whole weights on the 512-bit vectors, the rest as on the
/// wider ones.
WIDEST_VECTORS void SliceSampler::walkSideBySideWidest(const SideBySide& walk) {
  const Places& places = *walk.places;
  const std::ptrdiff_t below = std::ptrdiff_t{walk.columns} * kLanes;
  // The values of a pixel and its right neighbour, which lie one after the other, in pairs.
  alignas(64) std::array<std::int16_t, 2 * kLanes> order;
  for (int l = 0; l < kLanes; ++l) order[2 * l] = l, order[2 * l + 1] = kLanes + l;
  const __m512i pairing = _mm512_load_si512(order.data());
  __m256i block[kLanes];
  for (int n = walk.from; n < walk.end; n += kLanes) {
    const int points = std::min(kLanes, walk.end - n), first = n - walk.from;
    const __m512i kinds = _mm512_loadu_si512(places.kind.data() + first);
    if (points == kLanes && _mm512_test_epi32_mask(kinds, kinds) == 0) {
      blockWidest(walk, pairing, n);
      continue;
    }
    for (int p = 0; p < points; ++p) {
      const int m = first + p;
      if (places.kind[m] != Places::kWholeWeights) {
        block[p] = pointSideBySide(walk, m);
        continue;
      }
      const std::int16_t* ahead = walk.interleaved + places.index[m + kAhead];
      _mm_prefetch(reinterpret_cast<const char*>(ahead), _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char*>(ahead + below), _MM_HINT_T0);
      block[p] = _mm512_maskz_cvtsepi32_epi16(
          0xffff, samplesWidest(walk.interleaved + places.index[m], below, pairing, places, m));
    }
    storeSideBySide(walk, block, n, points);
  }
}

/// The 16 points of `walk` from the n-th, all of whole weights: each point's samples of all the
/// slices in one vector, then stored slice by slice.
WIDEST_VECTORS [[gnu::always_inline]] inline void SliceSampler::blockWidest(const SideBySide& walk,
                                                                            __m512i pairing,
                                                                            int n) {
  const Places& places = *walk.places;
  const std::ptrdiff_t below = std::ptrdiff_t{walk.columns} * kLanes;
  const int first = n - walk.from;
  __m512i samples[kLanes];
#pragma GCC unroll 16
  for (int p = 0; p < kLanes; ++p) {
    const int m = first + p;
    const std::int16_t* ahead = walk.interleaved + places.index[m + kAhead];
    _mm_prefetch(reinterpret_cast<const char*>(ahead), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(ahead + below), _MM_HINT_T0);
    samples[p] = samplesWidest(walk.interleaved + places.index[m], below, pairing, places, m);
  }
  storeWidest(walk, samples, n);
}

/// `samplesSideBySide<false>` of the m-th point of `places` on the 512-bit vectors, before the
/// samples are narrowed: a pixel and its right neighbour of every slice in one load, their values
/// put in pairs by one permutation, and the sums of all the slices in one vector, in 32 bits each.
WIDEST_VECTORS [[gnu::always_inline]] inline __m512i SliceSampler::samplesWidest(
    const std::int16_t* at, std::ptrdiff_t below, __m512i pairing, const Places& places, int m) {
  // Every lane is kept: GCC 12 warns of the unmasked forms' undefined values.
  constexpr __mmask16 kAll = 0xffff;
  const __m512i alongU = _mm512_set1_epi32(places.alongU[m]);
  const __m512i weightUnder = _mm512_set1_epi32(places.weightUnder[m]);
  const __m512i twiceUnder = _mm512_set1_epi32(places.twiceUnder[m]);
  const __m512i above = _mm512_permutexvar_epi16(pairing, _mm512_loadu_si512(at));
  const __m512i under = _mm512_permutexvar_epi16(pairing, _mm512_loadu_si512(at + below));
  const __m512i upper = _mm512_madd_epi16(above, alongU);
  const __m512i lower = _mm512_madd_epi16(under, alongU);
  // As in `sampledPairs`.
  const __m512i difference = _mm512_sub_epi32(lower, upper);
  const __m512i high = _mm512_madd_epi16(difference, weightUnder);
  const __m512i low = _mm512_mulhi_epu16(difference, twiceUnder);
  const __m512i value =
      _mm512_add_epi32(_mm512_add_epi32(upper, low), _mm512_add_epi32(high, high));
  return _mm512_maskz_srai_epi32(
      kAll,
      _mm512_add_epi32(_mm512_add_epi32(value, _mm512_set1_epi32(kWhole / 2)),
                       _mm512_maskz_srai_epi32(kAll, value, 31)),
      kWeightBits);
}

/// The samples of 16 points from the n-th of `walk`, `samples[p]` those of every slice at one
/// point in 32 bits, each slice's into its row: narrowed with saturation two points at a time,
/// which leaves each 128 bits with two points of four slices, then turned within the 128 bits,
/// and their halves brought together.
WIDEST_VECTORS [[gnu::always_inline]] inline void SliceSampler::storeWidest(const SideBySide& walk,
                                                                            const __m512i* samples,
                                                                            int n) {
  // Every lane is kept, as in `samplesWidest`.
  constexpr __mmask8 kAll = 0xff;
  __m512i a[8], b[8];
#pragma GCC unroll 8
  for (int q = 0; q < 8; ++q) a[q] = _mm512_packs_epi32(samples[2 * q], samples[2 * q + 1]);
#pragma GCC unroll 4
  for (int q = 0; q < 8; q += 2) {
    b[q] = _mm512_unpacklo_epi16(a[q], a[q + 1]);
    b[q + 1] = _mm512_unpackhi_epi16(a[q], a[q + 1]);
  }
  // Each 128 bits k of a[2g + h]: the points 4g to 4g + 3 of the slices 4k + 2h and 4k + 2h + 1.
#pragma GCC unroll 4
  for (int q = 0; q < 8; q += 2) {
    a[q] = _mm512_unpacklo_epi16(b[q], b[q + 1]);
    a[q + 1] = _mm512_unpackhi_epi16(b[q], b[q + 1]);
  }
  // Each 128 bits k of b[4e + t]: the points 8e to 8e + 7 of the slice 4k + t.
#pragma GCC unroll 4
  for (int q = 0; q < 4; ++q) {
    const int e = q / 2, h = q % 2;
    b[4 * e + 2 * h] = _mm512_maskz_unpacklo_epi64(kAll, a[4 * e + h], a[4 * e + 2 + h]);
    b[4 * e + 2 * h + 1] = _mm512_maskz_unpackhi_epi64(kAll, a[4 * e + h], a[4 * e + 2 + h]);
  }
  const __m512i lowerSlices = _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11);
  const __m512i upperSlices = _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15);
  const auto store = [&](int l, __m256i values) WIDEST_VECTORS {
    if (l < walk.lanes) _mm256_storeu_si256(reinterpret_cast<__m256i*>(walk.to[l] + n), values);
  };
#pragma GCC unroll 4
  for (int t = 0; t < 4; ++t) {
    const __m512i lower = _mm512_permutex2var_epi64(b[t], lowerSlices, b[4 + t]);
    const __m512i upper = _mm512_permutex2var_epi64(b[t], upperSlices, b[4 + t]);
    store(t, _mm512_maskz_extracti64x4_epi64(kAll, lower, 0));
    store(4 + t, _mm512_maskz_extracti64x4_epi64(kAll, lower, 1));
    store(8 + t, _mm512_maskz_extracti64x4_epi64(kAll, upper, 0));
    store(12 + t, _mm512_maskz_extracti64x4_epi64(kAll, upper, 1));
  }
}

/// `pointOnLine` of every slice at once at the n-th point of `line`, which lies on the outer
/// pixels of slices of `columns` x `rows`: the pixels beyond them are air, the others are taken
/// from the interleaved values, which the prefetch has asked for as for any point. Taken from each
/// slice's own pixels one by one, these few points of a row cost a tenth of the row.
WIDE_VECTORS __m256i SliceSampler::outerSideBySide(const std::int16_t* interleaved,
                                                   const FixedLine& line, int n, int columns,
                                                   int rows) {
  constexpr int kDrop = kPlaceBits - kWeightBits;
  const std::int64_t u = (line.at[0] + n * line.step[0]) >> kDrop;
  const std::int64_t v = (line.at[1] + n * line.step[1]) >> kDrop;
  const int i = static_cast<int>(u >> kWeightBits), j = static_cast<int>(v >> kWeightBits);
  const auto wu = static_cast<std::int32_t>(u & (kWhole - 1));
  const auto wv = static_cast<std::int32_t>(v & (kWhole - 1));
  const auto pixel = [&](int i, int j) WIDE_VECTORS {
    if (!(i >= 0 && i < columns && j >= 0 && j < rows)) return _mm256_set1_epi16(kAirGrey);
    return loaded(interleaved + (static_cast<std::ptrdiff_t>(j) * columns + i) * kLanes);
  };
  const __m256i p00 = pixel(i, j), p01 = pixel(i + 1, j);
  const __m256i p10 = pixel(i, j + 1), p11 = pixel(i + 1, j + 1);
  if (wu != 0) {
    return samplesOfPixels<false>(p00, p01, p10, p11, (wu << 16) | (kWhole - wu), wv << 16, 2 * wv);
  }
  return samplesOfPixels<true>(p00, p01, p10, p11, kWhole - 1, wv << 16, 2 * wv);
}

std::array<std::int32_t, 5> SliceSampler::placeOf(const FixedLine& line, int columns, int rows,
                                                  int n) {
  constexpr int kDrop = kPlaceBits - kWeightBits;
  const std::int64_t u = (line.at[0] + n * line.step[0]) >> kDrop;
  const std::int64_t v = (line.at[1] + n * line.step[1]) >> kDrop;
  if (!(u > -kWhole && v > -kWhole && u < std::int64_t{columns} * kWhole &&
        v < std::int64_t{rows} * kWhole)) {
    return {0, 0, 0, 0, Places::kAir};
  }
  const int i = static_cast<int>(u >> kWeightBits), j = static_cast<int>(v >> kWeightBits);
  if (!(i >= 0 && j >= 0 && i + 1 < columns && j + 1 < rows)) {
    return {0, 0, 0, 0, Places::kOuter};
  }
  const auto wu = static_cast<std::int32_t>(u & (kWhole - 1));
  const auto wv = static_cast<std::int32_t>(v & (kWhole - 1));
  const std::int32_t index = (j * columns + i) * kLanes;
  if (wu != 0) return {index, (wu << 16) | (kWhole - wu), wv << 16, 2 * wv, Places::kWholeWeights};
  return {index, kWhole - 1, wv << 16, 2 * wv, Places::kWeightsLessOne};
}

WIDE_VECTORS void SliceSampler::placesWide(const FixedLine& line, int columns, int rows, int count,
                                           Places& places) {
  auto [u0, u1, v0, v1, stepU, stepV, lastU, lastV, beforeFirst, pastU, pastV] =
      wideWalk(line, columns, rows);
  const __m256i rest = _mm256_set1_epi32(kWhole - 1), zero = _mm256_setzero_si256();
  const __m256i whole = _mm256_set1_epi32(kWhole), one = _mm256_set1_epi32(1);
  int n = 0;
  for (; n < count; n += 8) {
    const __m256i u = lowerHalves(u0, u1), v = lowerHalves(v0, v1);
    u0 = _mm256_add_epi64(u0, stepU), u1 = _mm256_add_epi64(u1, stepU);
    v0 = _mm256_add_epi64(v0, stepV), v1 = _mm256_add_epi64(v1, stepV);
    const __m256i i = _mm256_srai_epi32(u, kWeightBits), j = _mm256_srai_epi32(v, kWeightBits);
    // Unsigned, a pixel before the first is beyond the last.
    const __m256i inner = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_min_epu32(i, lastU), i),
                                           _mm256_cmpeq_epi32(_mm256_min_epu32(j, lastV), j));
    const __m256i beyond = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpgt_epi32(beforeFirst, u), _mm256_cmpgt_epi32(u, pastU)),
        _mm256_or_si256(_mm256_cmpgt_epi32(beforeFirst, v), _mm256_cmpgt_epi32(v, pastV)));
    const __m256i wu = _mm256_and_si256(u, rest), wv = _mm256_and_si256(v, rest);
    // All ones where the weight along the row is 0: the first is then one less than whole.
    const __m256i lessOne = _mm256_cmpeq_epi32(wu, zero);
    const __m256i alongU = _mm256_or_si256(_mm256_slli_epi32(wu, 16),
                                           _mm256_sub_epi32(_mm256_add_epi32(whole, lessOne), wu));
    const __m256i index = _mm256_and_si256(
        inner, _mm256_slli_epi32(
                   _mm256_add_epi32(_mm256_mullo_epi32(j, _mm256_set1_epi32(columns)), i), 4));
    // kWholeWeights 0, kWeightsLessOne 1, kAir 2, kOuter 3.
    const __m256i kind =
        _mm256_blendv_epi8(_mm256_blendv_epi8(_mm256_set1_epi32(Places::kOuter),
                                              _mm256_set1_epi32(Places::kAir), beyond),
                           _mm256_and_si256(lessOne, one), inner);
    const auto store = [](std::vector<std::int32_t>& to, int at, __m256i values) WIDE_VECTORS {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(to.data() + at), values);
    };
    store(places.index, n, index);
    store(places.alongU, n, alongU);
    store(places.weightUnder, n, _mm256_slli_epi32(wv, 16));
    store(places.twiceUnder, n, _mm256_add_epi32(wv, wv));
    store(places.kind, n, kind);
  }
  std::fill(places.index.begin() + count, places.index.begin() + n, 0);
}

WIDE_VECTORS void SliceSampler::interleave(std::span<const std::int16_t* const> slices,
                                           std::int16_t* to, std::size_t from, std::size_t end) {
  const auto slice = [&](int l) { return slices[std::min<std::size_t>(l, slices.size() - 1)]; };
  std::size_t p = from;
  // Streamed past the caches, where the values lie on whole vectors: the slices that they are
  // read from stay there, and no line is read only to be written whole.
  const bool aligned = reinterpret_cast<std::uintptr_t>(to) % sizeof(__m256i) == 0;
  for (; p + kLanes <= end; p += kLanes) {
    __m256i rows[kLanes];
    for (int l = 0; l < kLanes; ++l) {
      rows[l] = loaded(slice(l) + p);
      _mm_prefetch(reinterpret_cast<const char*>(slice(l) + p + 256), _MM_HINT_T0);
    }
    columnsOf(rows, [&](int q, __m256i values) WIDE_VECTORS {
      if (aligned) {
        _mm256_stream_si256(reinterpret_cast<__m256i*>(to + (p + q) * kLanes), values);
      } else {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + (p + q) * kLanes), values);
      }
    });
  }
  _mm_sfence();
  for (; p < end; ++p) {
    for (int l = 0; l < kLanes; ++l) to[p * kLanes + l] = slice(l)[p];
  }
}

#endif  // defined(__x86_64__)
