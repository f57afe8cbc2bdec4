// The rows of a tipped stack on the processor's wider vectors: most lie on whole pixels, and
// those are blended sixteen points at a time in integers, or thirty-two on the 512-bit vectors,
// wherever these round as the doubles do.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "volume/dicom/pixels.h"
#include "volume/dicom/stack_row_steps.h"

#if defined(__x86_64__)

namespace stack_rows {

namespace {

/// A row of air of `columns` values for this thread, kept until it ends.
[[gnu::noinline]] const std::int16_t* airRowAnew(int columns) {
  thread_local std::vector<std::int16_t> air;
  air.assign(columns, kAirGrey);
  return air.data();
}

/// A row of air at least as long as a slice's rows, for this thread. Every row of a tipped stack
/// asks for it: its pointer and length are held apart from the vector, which the thread's first
/// call would otherwise set up behind a check on every call.
[[gnu::always_inline]] inline const std::int16_t* airRow(int columns) {
  thread_local const std::int16_t* air = nullptr;
  thread_local int length = 0;
  if (columns > length) [[unlikely]] {
    air = airRowAnew(columns);
    length = columns;
  }
  return air;
}

/// What `onWholePixels` takes of the two slices about a row and of its first column: the same for
/// the few rows of a layer that lie between the same two slices, so reckoned once for them.
struct SlicesOnWholePixels {
  int below = -1;
  double u = 0;  ///< The rows' first column coordinate.
  /// Whether that coordinate and the slices' column offsets are whole pixels.
  bool whole = false;
  const std::int16_t* air = nullptr;
  std::array<const std::int16_t*, 2> pixels{};
  std::array<double, 2> offsetV{};
  /// Where the pixel of the point n lies in each slice's rows, less n.
  std::array<std::int64_t, 2> column{};
  /// Both slices held, and what a row inside the rows of both takes of them: its points on both
  /// slices' columns, and the air before and after them, as `OnWholePixels` has them, for rows
  /// from the same `from` to the same `end`, as those of one run are. Reckoned once for the rows
  /// between the same slices, they took some 8 of a row's 75 ns, reckoned for each.
  bool bothHeld = false;
  int first = 0, end = 0, airBefore = 0, airAfter = 0;
};

/// The points of `betweenSlicesFrom` whose samples `onWholePixelsWide` takes, in `row`, if the row
/// has any. Their places are whole numbers, so every sum that makes them is exact and their weight
/// along the row is zero: the sample of each slice is its pixel row's value with the weight of the
/// row under it, as `StackPixels::at` reckons it, where a row beyond the slice and a missing slice
/// give air. Nearly every row of a tipped stack takes this way, so it is inlined into the row's
/// sampling: called apart, with the row returned as a copy, it took some 6 % of a row's time.
/// `slices` keeps what the row shares with the rows before it between the same slices.
[[gnu::always_inline]] inline bool onWholePixels(const StackPixels& stack, int below,
                                                 const std::array<double, 3>& c,
                                                 const std::array<double, 3>& step, int from,
                                                 int end, OnWholePixels& row,
                                                 SlicesOnWholePixels& slices) {
  constexpr double kExact = 1 << 30;
  if (step[0] != 1 || step[1] != 0 || stack.columns < 1) return false;
  if (below != slices.below || !(c[0] == slices.u)) {
    slices.below = below, slices.u = c[0];
    slices.whole = std::abs(c[0]) < kExact && c[0] == std::floor(c[0]);
    slices.air = airRow(stack.columns);
    for (int side = 0; side < 2; ++side) {
      const auto& [offsetU, offsetV] = stack.offsets[below + side];
      slices.whole = slices.whole && offsetU == std::floor(offsetU) && std::abs(offsetU) < kExact;
      slices.pixels[side] = stack.slices[below + side];
      slices.offsetV[side] = offsetV;
      // The point n lies on the pixel column c[0] - offsetU + n.
      slices.column[side] = slices.whole ? static_cast<std::int64_t>(c[0] - offsetU) : 0;
    }
    slices.bothHeld = slices.whole && slices.pixels[0] && slices.pixels[1];
    if (slices.bothHeld) {
      const auto [columnA, columnB] = slices.column;
      const auto within = [&](std::int64_t n) {
        return static_cast<int>(std::clamp<std::int64_t>(n, from, end));
      };
      slices.airBefore = within(std::min(-columnA, -columnB));
      slices.airAfter = within(std::max(stack.columns - columnA, stack.columns - columnB));
      slices.first = within(std::max(-columnA, -columnB));
      slices.end = within(std::min(stack.columns - columnA, stack.columns - columnB));
      if (slices.first >= slices.end) slices.first = slices.end = slices.airBefore;
    }
  }
  if (!slices.whole) return false;
  const std::int16_t* air = slices.air;
  // Most rows lie inside the rows of both slices: each takes two rows of each and the next one's.
  if (slices.bothHeld) {
    const double vA = c[1] - slices.offsetV[0], vB = c[1] - slices.offsetV[1];
    const double lastBetween = stack.rows - 1;
    if (vA >= 0 && vA < lastBetween && vB >= 0 && vB < lastBetween) {
      const int jA = static_cast<int>(vA), jB = static_cast<int>(vB);
      row.down = {vA - jA, vB - jB};
      const std::ptrdiff_t columns = stack.columns;
      const std::int16_t* a = slices.pixels[0] + jA * columns;
      const std::int16_t* b = slices.pixels[1] + jB * columns;
      row.rows = {{{a, a + columns}, {b, b + columns}}};
      row.following = {jA + 2 < stack.rows ? a + 2 * columns : air,
                       jB + 2 < stack.rows ? b + 2 * columns : air};
      row.column = slices.column;
      row.first = slices.first, row.end = slices.end;
      row.airBefore = slices.airBefore, row.airAfter = slices.airAfter;
      return true;
    }
  }
  std::int64_t latestFirst = from, earliestEnd = end, earliest = end, latest = from;
  row.column = {0, 0}, row.down = {0, 0};
  std::array<bool, 2> held{};
  for (int side = 0; side < 2; ++side) {
    const std::int16_t* pixels = slices.pixels[side];
    // As `StackPixels::at` takes the row coordinate: the row's, less the slice's offset.
    const double v = c[1] - slices.offsetV[side];
    row.rows[side] = {air, air};
    row.following[side] = air;
    if (!pixels || !(v > -1 && v < stack.rows)) continue;
    held[side] = true;
    const int j = floorAbove(v);
    row.down[side] = v - j;
    const auto rowOf = [&](int j) {
      return j >= 0 && j < stack.rows ? pixels + static_cast<std::ptrdiff_t>(j) * stack.columns
                                      : air;
    };
    row.rows[side] = {rowOf(j), rowOf(j + 1)};
    row.following[side] = rowOf(j + 2);
    const std::int64_t column = slices.column[side];
    row.column[side] = column;
    latestFirst = std::max(latestFirst, -column);
    earliestEnd = std::min(earliestEnd, stack.columns - column);
    earliest = std::min(earliest, -column);
    latest = std::max(latest, stack.columns - column);
  }
  // A side of air alone reads its row of air along the other side's columns.
  for (int side = 0; side < 2; ++side) {
    if (!held[side]) row.column[side] = row.column[1 - side];
  }
  const auto within = [&](std::int64_t n) {
    return static_cast<int>(std::clamp<std::int64_t>(n, from, end));
  };
  if (!held[0] && !held[1]) {
    row.first = row.end = row.airBefore = row.airAfter = from;
    return true;
  }
  row.airBefore = within(earliest), row.airAfter = within(latest);
  row.first = within(latestFirst), row.end = within(earliestEnd);
  if (row.first >= row.end) row.first = row.end = row.airBefore;
  return true;
}

/// 2^52 + 2^51: a double whose units in the last place are ones, so that a 32-bit integer added
/// to its bits gives its sum with the integer.
constexpr double kWholeBias = 6755399441055744.0;

/// Four grey values from `at` as doubles plus `kWholeBias`, by integer sums alone.
WIDE_VECTORS [[gnu::always_inline]] inline __m256d fourBiasedPixels(const std::int16_t* at) {
  const __m256i values =
      _mm256_cvtepi16_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)));
  return _mm256_castsi256_pd(
      _mm256_add_epi64(values, _mm256_castpd_si256(_mm256_set1_pd(kWholeBias))));
}

/// Fractional bits of a sample's weights in the integers' blend, and of their upper part: 15, so
/// that it fits `_mm256_madd_epi16`'s signed 16 bits; the lower part has the other 14.
constexpr int kWeightBits = 29, kUpperBits = 15, kLowerBits = kWeightBits - kUpperBits;

/// A sample's four weights in `kWeightBits` fractional bits, each as its upper and lower bits, two
/// pixel rows' weights side by side as `_mm256_madd_epi16` takes them, in the four 32-bit lanes:
/// the upper bits of the lower slice's and of the upper slice's, then the lower bits of each. The
/// weights are those of the pixels above and under of the lower slice and of the upper one in the
/// sample `a + t * (b - a)`, where each slice's sample is `above + down * (under - above)`, each
/// rounded to the nearest unit and kept under 2^29 so that its upper bits fit 15; in [0, 1], their
/// units fit 32 bits.
WIDE_VECTORS [[gnu::always_inline]] inline __m128i fixedWeights(const std::array<double, 2>& down,
                                                                double t) {
  const __m256d one = _mm256_set1_pd(1);
  const __m256d slices = _mm256_setr_pd(1 - t, 1 - t, t, t);
  const __m256d downs = _mm256_setr_pd(down[0], down[0], down[1], down[1]);
  // 1 - d and d, 1 - e and e.
  const __m256d rows = _mm256_blend_pd(_mm256_sub_pd(one, downs), downs, 0b1010);
  const __m256d units =
      _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(slices, rows), _mm256_set1_pd(1 << kWeightBits)),
                    _mm256_set1_pd(0.5));
  const __m128i fixed =
      _mm_min_epi32(_mm256_cvttpd_epi32(units), _mm_set1_epi32((1 << kWeightBits) - 1));
  // Each upper and lower part as 16 bits, the upper parts' four then the lower parts'.
  return _mm_packs_epi32(_mm_srli_epi32(fixed, kLowerBits),
                         _mm_and_si128(fixed, _mm_set1_epi32((1 << kLowerBits) - 1)));
}

/// The rounded samples of `betweenSlicesFrom` for the four points of `row` from `at`, in doubles,
/// product for product: each pixel as a double plus `kWholeBias`, exact, so that the difference of
/// two pixels is their biased values' and only the pixel that a sample starts from is unbiased.
WIDE_VECTORS [[gnu::always_inline]] inline __m128i fourInDoubles(const OnWholePixels& row, double t,
                                                                 std::ptrdiff_t at) {
  const __m256d bias = _mm256_set1_pd(kWholeBias);
  const auto [lower, upper] = row.rows;
  const __m256d a0 = fourBiasedPixels(lower[0] + (row.column[0] + at));
  const __m256d a1 = fourBiasedPixels(lower[1] + (row.column[0] + at));
  const __m256d b0 = fourBiasedPixels(upper[0] + (row.column[1] + at));
  const __m256d b1 = fourBiasedPixels(upper[1] + (row.column[1] + at));
  const __m256d sampleA = _mm256_add_pd(
      _mm256_sub_pd(a0, bias), _mm256_mul_pd(_mm256_set1_pd(row.down[0]), _mm256_sub_pd(a1, a0)));
  const __m256d sampleB = _mm256_add_pd(
      _mm256_sub_pd(b0, bias), _mm256_mul_pd(_mm256_set1_pd(row.down[1]), _mm256_sub_pd(b1, b0)));
  return roundedFour(
      _mm256_add_pd(sampleA, _mm256_mul_pd(_mm256_set1_pd(t), _mm256_sub_pd(sampleB, sampleA))));
}

/// The rounded sample of `betweenSlicesFrom` for the point `at` of `row`, in doubles, stored: the
/// same products and sums as `fourInDoubles`.
[[gnu::always_inline]] inline void oneInDoubles(const OnWholePixels& row, double t,
                                                std::ptrdiff_t at, std::int16_t* to) {
  const auto [lower, upper] = row.rows;
  const double a0 = lower[0][row.column[0] + at], a1 = lower[1][row.column[0] + at];
  const double b0 = upper[0][row.column[1] + at], b1 = upper[1][row.column[1] + at];
  const double sampleA = a0 + row.down[0] * (a1 - a0), sampleB = b0 + row.down[1] * (b1 - b0);
  to[at] = roundedVoxel(sampleA + t * (sampleB - sampleA));
}

/// `fourInDoubles` for the sixteen points from `at`, stored.
WIDE_VECTORS [[gnu::always_inline]] inline void sixteenInDoubles(const OnWholePixels& row, double t,
                                                                 std::ptrdiff_t at,
                                                                 std::int16_t* to) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at),
                   _mm_packs_epi32(fourInDoubles(row, t, at), fourInDoubles(row, t, at + 4)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at + 8),
                   _mm_packs_epi32(fourInDoubles(row, t, at + 8), fourInDoubles(row, t, at + 12)));
}

/// How near a half, in units of 2^-15, the integers' blend of a point may lie and still round as
/// the doubles do (`onWholePixelsWide`).
constexpr int kNear = 5;

/// `betweenSlicesFrom` for the points of `row` from `n` to `end`, sixteen points a step and four at
/// the end.
///
/// Each group of sixteen is first taken in integers: X, the four pixels' blend with the weights of
/// `fixedWeights`, in units of 2^-15, as the sum of the upper parts' products plus that of the
/// lower parts' products shifted down by 14. Let E be the exact blend with the weights in doubles,
/// in the same units. Each weight's units lie within a half of its exact value (the one clamped
/// under 2^29 within one, where the other three are under a half together), so their errors sum to
/// 2 units of 2^-29 at most, and with every pixel within 2^15 in size the products' sum lies within
/// 2^16 units of 2^-29 of the exact one: X lies within 4 units of E, before the shift; the shift
/// takes off less than one more. So E - X lies in [-4, 5), and the doubles' sample likewise: their
/// roundings, and those that reckon the weights, move it by less than 2^-18 units. Let R be the
/// rest of X + 2^14 (a half) modulo 2^15. Where R is at least 5 and less than 2^15 - 5, the half
/// added to E cannot reach the next multiple of 2^15 (that would take E - X >= 6) nor fall under
/// this one (E - X < -5), so X and the doubles round to the same grey value, which
/// `(X + 2^14) >> 15` gives; a point within 5 of a half, 0.03 % of them where the fractions spread
/// evenly, sends its group of sixteen (0.5 %) to the doubles. With a margin of 3, pixels near the
/// ends of the 16 bits and weights whose rounding errs the same way round a few samples the wrong
/// way.
///
/// The sums do not leave 32 bits: an upper part is under 2^15 and the two of a pixel row sum to
/// 2^15 at most, a lower part is under 2^14, so each `_mm256_madd_epi16` of upper parts lies within
/// 2^30, and the four lower products of a point within 2^31. Returns the point that it reached.
WIDE_VECTORS [[gnu::always_inline]] inline int onWholePixelsWide(const OnWholePixels& row, int n,
                                                                 int end, double t,
                                                                 std::int16_t* to) {
  const auto [lower, upper] = row.rows;
  const auto [columnA, columnB] = row.column;
  const auto [followingA, followingB] = row.following;
  // The bounds above hold for weights in [0, 1], as a sample between its two slices has them.
  const bool inIntegers = t >= 0 && t <= 1;
  const __m256i weights = _mm256_broadcastsi128_si256(fixedWeights(row.down, inIntegers ? t : 0));
  const __m256i upperA = _mm256_shuffle_epi32(weights, 0x00);
  const __m256i upperB = _mm256_shuffle_epi32(weights, 0x55);
  const __m256i lowerA = _mm256_shuffle_epi32(weights, 0xAA);
  const __m256i lowerB = _mm256_shuffle_epi32(weights, 0xFF);
  // X plus a half and `kNear`, so that R is within `kNear` of a half where its rest modulo 2^15,
  // so raised, is under 2 * kNear.
  const auto raised = [&](__m256i a, __m256i b) WIDE_VECTORS __attribute__((always_inline)) {
    const __m256i whole =
        _mm256_add_epi32(_mm256_madd_epi16(a, upperA), _mm256_madd_epi16(b, upperB));
    const __m256i rest = _mm256_srai_epi32(
        _mm256_add_epi32(_mm256_madd_epi16(a, lowerA), _mm256_madd_epi16(b, lowerB)), kLowerBits);
    return _mm256_add_epi32(_mm256_add_epi32(whole, rest), _mm256_set1_epi32((1 << 14) + kNear));
  };
  const auto load = [&](const std::int16_t* at) WIDE_VECTORS __attribute__((always_inline)) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  };
  for (; n + 16 <= end; n += 16) {
    // The next row of the grid mostly takes the pixel rows under these: each is fetched into the
    // caches a row early, where the processor would find it only after several misses.
    _mm_prefetch(reinterpret_cast<const char*>(followingA + (columnA + n)), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(followingB + (columnB + n)), _MM_HINT_T0);
    if (inIntegers) {
      const __m256i a0 = load(lower[0] + (columnA + n)), a1 = load(lower[1] + (columnA + n));
      const __m256i b0 = load(upper[0] + (columnB + n)), b1 = load(upper[1] + (columnB + n));
      // The points 0 to 3 and 8 to 11, then 4 to 7 and 12 to 15, which the packs put back in turn.
      const __m256i first = raised(_mm256_unpacklo_epi16(a0, a1), _mm256_unpacklo_epi16(b0, b1));
      const __m256i second = raised(_mm256_unpackhi_epi16(a0, a1), _mm256_unpackhi_epi16(b0, b1));
      // The sixteen rests, each under 2^15, in 16 bits.
      const __m256i rest = _mm256_set1_epi32(0x7FFF);
      const __m256i rests =
          _mm256_packs_epi32(_mm256_and_si256(first, rest), _mm256_and_si256(second, rest));
      const __m256i far = _mm256_cmpgt_epi16(rests, _mm256_set1_epi16(2 * kNear - 1));
      if (_mm256_movemask_epi8(far) == -1) {
        // Less `kNear` the rest is still at least `kNear`: the shift gives the sample rounded.
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(to + n),
            _mm256_packs_epi32(_mm256_srai_epi32(first, 15), _mm256_srai_epi32(second, 15)));
        continue;
      }
    }
    sixteenInDoubles(row, t, n, to);
  }
  for (; n + 4 <= end; n += 4) {
    const __m128i values = fourInDoubles(row, t, n);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to + n), _mm_packs_epi32(values, values));
  }
  return n;
}

/// The first part of `betweenSlicesOnWholePixels`: what lies before the row's points on both
/// slices' columns, air and those sampled alone, written. False, and nothing written, where the row
/// is not on whole pixels.
WIDE_VECTORS [[gnu::always_inline]] inline bool begunOnWholePixels(
    const StackPixels& stack, int below, double t, std::int16_t* to, int from, int end,
    const std::array<double, 3>& c, const std::array<double, 3>& step, OnWholePixels& row,
    SlicesOnWholePixels& slices) {
  if (!onWholePixels(stack, below, c, step, from, end, row, slices)) return false;
  fillAir(to + from, row.airBefore - from);
  betweenSlicesFrom(stack, below, t, to, row.airBefore, row.first, c, step);
  return true;
}

/// The last part of `betweenSlicesOnWholePixels`: the points from `n`, which the blend reached.
WIDE_VECTORS [[gnu::always_inline]] inline void endedOnWholePixels(
    const StackPixels& stack, int below, double t, std::int16_t* to, int n, int end,
    const std::array<double, 3>& c, const std::array<double, 3>& step, const OnWholePixels& row) {
  betweenSlicesFrom(stack, below, t, to, n, row.airAfter, c, step);
  fillAir(to + row.airAfter, end - row.airAfter);
}

/// `betweenSlicesOnWholePixels`, inlined where rows are taken in runs.
WIDE_VECTORS [[gnu::always_inline]] inline bool onWholePixelsRow(
    const StackPixels& stack, int below, double t, std::int16_t* to, int from, int end,
    const std::array<double, 3>& c, const std::array<double, 3>& step,
    SlicesOnWholePixels& slices) {
  OnWholePixels row;
  if (!begunOnWholePixels(stack, below, t, to, from, end, c, step, row, slices)) return false;
  const int n = onWholePixelsWide(row, row.first, row.end, t, to);
  endedOnWholePixels(stack, below, t, to, n, end, c, step, row);
  return true;
}

/// `onWholePixelsWide` thirty-two points a step on the 512-bit vectors, the same blend in
/// integers, lane for lane (the unpacks and packs keep to 128-bit lanes, as on the 256-bit ones):
/// a point near a half is then taken again in doubles, alone, where sending its group to the
/// 256-bit steps, with their weights reckoned anew and sixteen points in doubles, cost some 1 of a
/// row's 67 ns, as one row in six has such a point.
/// Points beyond the last whole group, and every point of a sample outside its two slices, are
/// left to `onWholePixelsWide`. Returns the point that it reached.
WIDEST_VECTORS [[gnu::always_inline]] inline int onWholePixelsWidest(const OnWholePixels& row,
                                                                     int n, double t,
                                                                     std::int16_t* to) {
  if (!(t >= 0 && t <= 1)) return n;
  // Every lane, in the masked forms, whose unmasked ones this compiler warns of as reading a
  // value never set.
  constexpr __mmask16 kAll = 0xFFFF;
  const auto [lower, upper] = row.rows;
  const auto [columnA, columnB] = row.column;
  const auto [followingA, followingB] = row.following;
  const __m512i weights = _mm512_maskz_broadcast_i32x4(kAll, fixedWeights(row.down, t));
  const __m512i upperA = _mm512_maskz_shuffle_epi32(kAll, weights, _MM_PERM_AAAA);
  const __m512i upperB = _mm512_maskz_shuffle_epi32(kAll, weights, _MM_PERM_BBBB);
  const __m512i lowerA = _mm512_maskz_shuffle_epi32(kAll, weights, _MM_PERM_CCCC);
  const __m512i lowerB = _mm512_maskz_shuffle_epi32(kAll, weights, _MM_PERM_DDDD);
  const auto raised = [&](__m512i a, __m512i b) WIDEST_VECTORS __attribute__((always_inline)) {
    const __m512i whole =
        _mm512_add_epi32(_mm512_madd_epi16(a, upperA), _mm512_madd_epi16(b, upperB));
    const __m512i rest = _mm512_maskz_srai_epi32(
        kAll, _mm512_add_epi32(_mm512_madd_epi16(a, lowerA), _mm512_madd_epi16(b, lowerB)),
        kLowerBits);
    return _mm512_add_epi32(_mm512_add_epi32(whole, rest), _mm512_set1_epi32((1 << 14) + kNear));
  };
  const auto load = [&](const std::int16_t* at) WIDEST_VECTORS __attribute__((always_inline)) {
    return _mm512_loadu_si512(at);
  };
  const __m512i restBits = _mm512_set1_epi32(0x7FFF), near = _mm512_set1_epi32(2 * kNear - 1);
  const int end = row.end;
  for (; n + 32 <= end; n += 32) {
    // A row early, as on the 256-bit vectors: a step takes one line of the caches from each.
    _mm_prefetch(reinterpret_cast<const char*>(followingA + (columnA + n)), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(followingB + (columnB + n)), _MM_HINT_T0);
    const __m512i a0 = load(lower[0] + (columnA + n)), a1 = load(lower[1] + (columnA + n));
    const __m512i b0 = load(upper[0] + (columnB + n)), b1 = load(upper[1] + (columnB + n));
    // In each 128-bit lane its first four points, then its last four.
    const __m512i first = raised(_mm512_unpacklo_epi16(a0, a1), _mm512_unpacklo_epi16(b0, b1));
    const __m512i second = raised(_mm512_unpackhi_epi16(a0, a1), _mm512_unpackhi_epi16(b0, b1));
    const __mmask16 farFirst = _mm512_cmpgt_epi32_mask(_mm512_and_si512(first, restBits), near);
    const __mmask16 farSecond = _mm512_cmpgt_epi32_mask(_mm512_and_si512(second, restBits), near);
    _mm512_storeu_si512(to + n, _mm512_packs_epi32(_mm512_maskz_srai_epi32(kAll, first, 15),
                                                   _mm512_maskz_srai_epi32(kAll, second, 15)));
    if ((farFirst & farSecond) != 0xFFFF) [[unlikely]] {
      // The packs put each 128-bit lane's four points of `first` before its four of `second`.
      const auto inDoubles = [&](unsigned near, int half) {
        for (; near != 0; near &= near - 1) {
          const int lane = __builtin_ctz(near);
          oneInDoubles(row, t, n + (lane >> 2) * 8 + half * 4 + (lane & 3), to);
        }
      };
      inDoubles(static_cast<__mmask16>(~farFirst), 0);
      inDoubles(static_cast<__mmask16>(~farSecond), 1);
    }
  }
  return n;
}

/// `onWholePixelsRow` on the 512-bit vectors.
WIDEST_VECTORS [[gnu::always_inline]] inline bool onWholePixelsRowWidest(
    const StackPixels& stack, int below, double t, std::int16_t* to, int from, int end,
    const std::array<double, 3>& c, const std::array<double, 3>& step,
    SlicesOnWholePixels& slices) {
  OnWholePixels row;
  if (!begunOnWholePixels(stack, below, t, to, from, end, c, step, row, slices)) return false;
  int n = onWholePixelsWidest(row, row.first, t, to);
  // Most rows end on a whole group: the 256-bit steps' weights are then not reckoned.
  if (n < row.end) n = onWholePixelsWide(row, n, row.end, t, to);
  endedOnWholePixels(stack, below, t, to, n, end, c, step, row);
  return true;
}

/// `betweenSlicesOnWholePixels` on the 512-bit vectors.
WIDEST_VECTORS bool betweenSlicesOnWholePixelsWidest(const StackPixels& stack, int below, double t,
                                                     std::int16_t* to, int from, int end,
                                                     const std::array<double, 3>& c,
                                                     const std::array<double, 3>& step) {
  SlicesOnWholePixels slices;
  return onWholePixelsRowWidest(stack, below, t, to, from, end, c, step, slices);
}

/// `rowsBetweenSlicesWide` on the 512-bit vectors: the same rows, each on whole pixels blended
/// thirty-two points a step.
WIDEST_VECTORS int rowsBetweenSlicesWidest(const StackPixels& stack,
                                           const StackCoordinates& coordinates, std::int16_t* layer,
                                           int columns, int k, int from, int end, double inTheSlice,
                                           const RowsAfter& after) {
  const auto& step = coordinates.perIndex[0];
  SlicesOnWholePixels slices;
  for (int j = from; j < end; ++j) {
    fetchRowsAhead(layer, columns, j, from, end, after);
    std::int16_t* to = layer + static_cast<std::ptrdiff_t>(j) * columns;
    const std::optional<RowBetweenSlices> row = rowBetweenSlices(stack, coordinates, j, k);
    if (!row) {
      fillAir(to, columns);
      continue;
    }
    const RowBetweenSlices& r = *row;
    if (r.t <= inTheSlice || r.t >= 1 - inTheSlice) return j;
    if (!onWholePixelsRowWidest(stack, r.below, r.t, to, 0, columns, r.start, step, slices)) {
      sampleRowBetweenSlices(stack, r.below, r.t, to, 0, columns, r.start, step);
    }
  }
  return end;
}

}  // namespace

/// `sampleRowBetweenSlices` of a row on whole pixels (`onWholePixels`): air beyond both slices'
/// columns, as its samples there would be, and sampled alone where only one slice reaches.
WIDE_VECTORS bool betweenSlicesOnWholePixels(const StackPixels& stack, int below, double t,
                                             std::int16_t* to, int from, int end,
                                             const std::array<double, 3>& c,
                                             const std::array<double, 3>& step) {
  if (hasWidestVectors()) {
    return betweenSlicesOnWholePixelsWidest(stack, below, t, to, from, end, c, step);
  }
  SlicesOnWholePixels slices;
  return onWholePixelsRow(stack, below, t, to, from, end, c, step, slices);
}

/// `sampleRowsBetweenSlices` on the wider vectors: each row's reckoning inlined, from its place
/// to its samples, as the rows of a tipped stack take some 200 ns each, a fifth of which went to
/// the calls and checks that every row repeated.
WIDE_VECTORS int rowsBetweenSlicesWide(const StackPixels& stack,
                                       const StackCoordinates& coordinates, std::int16_t* layer,
                                       int columns, int k, int from, int end, double inTheSlice,
                                       const RowsAfter& after) {
  if (hasWidestVectors()) {
    return rowsBetweenSlicesWidest(stack, coordinates, layer, columns, k, from, end, inTheSlice,
                                   after);
  }
  const auto& step = coordinates.perIndex[0];
  SlicesOnWholePixels slices;
  for (int j = from; j < end; ++j) {
    fetchRowsAhead(layer, columns, j, from, end, after);
    std::int16_t* to = layer + static_cast<std::ptrdiff_t>(j) * columns;
    const std::optional<RowBetweenSlices> row = rowBetweenSlices(stack, coordinates, j, k);
    if (!row) {
      fillAir(to, columns);
      continue;
    }
    // Taken in place: copied out by a structured binding, its coordinates were stored one by one
    // and read back in pairs, which waited for the stores.
    const RowBetweenSlices& r = *row;
    if (r.t <= inTheSlice || r.t >= 1 - inTheSlice) return j;
    if (!onWholePixelsRow(stack, r.below, r.t, to, 0, columns, r.start, step, slices)) {
      sampleRowBetweenSlices(stack, r.below, r.t, to, 0, columns, r.start, step);
    }
  }
  return end;
}

}  // namespace stack_rows

#endif
