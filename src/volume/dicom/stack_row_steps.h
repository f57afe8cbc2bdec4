#pragma once

// The steps that the portable and the wide sampling of a stack's rows share, and the wide walks
// that the portable one hands its rows to.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include "volume/dicom/stack_rows.h"
#include "volume/dicom/wide_vectors.h"

namespace stack_rows {

/// `std::floor` of a value above -1, without the library's call.
inline int floorAbove(double value) {
  const int whole = static_cast<int>(value);
  return whole - (value < whole);
}

/// Rows of a layer asked for ahead of those written (`fetchRowsAhead`).
constexpr int kRowsFetchedAhead = 4;

/// Asks for the lines of the grid's row of `columns` voxels from `row`, to be written.
[[gnu::always_inline]] inline void fetchRow(const std::int16_t* row, int columns) {
  constexpr std::uintptr_t kLine = 64;
  const auto start = reinterpret_cast<std::uintptr_t>(row);
  const std::uintptr_t end = start + static_cast<std::uintptr_t>(columns) * sizeof(std::int16_t);
  for (std::uintptr_t line = start & ~(kLine - 1); line < end; line += kLine) {
    __builtin_prefetch(reinterpret_cast<const void*>(line), 1);
  }
}

/// Asks for the lines of the grid's rows that the loop over the rows [from, end) of a layer writes
/// `kRowsFetchedAhead` rows after row j, and at its first row for those up to there; beyond its
/// last row, those of the rows `after`, which its caller writes next. A tipped stack's rows are
/// written in bands of a few rows in each layer, whose lines have left the caches since the kernel
/// cleared their pages: asked for ahead, they arrive while the rows before are blended, where each
/// row's stores waited for its lines one after another, some 6 ms of a tipped import's 62 on one
/// core. Asked for across the end of a layer's rows in a band too, the next layer's first rows
/// no longer wait at its start: 0.97 of the import's CPU time.
[[gnu::always_inline]] inline void fetchRowsAhead(std::int16_t* layer, int columns, int j, int from,
                                                  int end, const RowsAfter& after) {
  for (int m = j == from ? j : j + kRowsFetchedAhead; m <= j + kRowsFetchedAhead; ++m) {
    if (m < end) {
      fetchRow(layer + static_cast<std::ptrdiff_t>(m) * columns, columns);
    } else if (m - end < after.count) {
      fetchRow(after.first + static_cast<std::ptrdiff_t>(m - end) * columns, columns);
    }
  }
}

/// A row of a layer that lies between two of the stack's slices: its first point, the slice
/// below it and the share of the one above.
struct RowBetweenSlices {
  std::array<double, 3> start;
  int below;
  double t;
};

/// Row `j` of layer `k` between the stack's slices, or none where it lies beyond them, in the air.
/// Inlined into the loops over a layer's rows, those on the 512-bit vectors too, which the compiler
/// would otherwise leave calling it for each row.
[[gnu::always_inline]] inline std::optional<RowBetweenSlices> rowBetweenSlices(
    const StackPixels& stack, const StackCoordinates& coordinates, int j, int k) {
  const int lastSlice = static_cast<int>(stack.slices.size()) - 1;
  const std::array<double, 3> c = coordinates.at(0, j, k);
  const double s = c[2];
  if (s < -StackPixels::kSliceSlack || s > lastSlice + StackPixels::kSliceSlack) {
    return std::nullopt;
  }
  // Above -1, so truncated less one where it falls short, as `std::floor` would give.
  const int below = std::clamp(floorAbove(s), 0, lastSlice - 1);
  return RowBetweenSlices{c, below, std::clamp(s - below, 0.0, 1.0)};
}

/// `std::round` (halves away from zero) of a grey value, without the library's call and without
/// branches, whose outcome would be a toss of a coin for every voxel.
inline std::int16_t roundedVoxel(double value) {
  const int whole = static_cast<int>(value);
  const double rest = value - whole;
  const int rounded = whole + (rest >= 0.5) - (rest <= -0.5);
  return static_cast<std::int16_t>(std::clamp(rounded, -32768, 32767));
}

#if defined(__x86_64__)
/// `roundedVoxel` of four values, as 32-bit integers: each value truncated with the largest double
/// under a half, of its sign, added. Where the value's rest is a half or more, the sum reaches the
/// next whole number in size, or falls short of it by no more than half a unit in its last place
/// and is rounded to it; where the rest is less, the sum falls short of it by more than that.
WIDE_VECTORS [[gnu::always_inline]] inline __m128i roundedFour(__m256d value) {
  const __m256d sign =
      _mm256_castsi256_pd(_mm256_set1_epi64x(std::numeric_limits<std::int64_t>::min()));
  const __m256d signedHalf =
      _mm256_or_pd(_mm256_and_pd(value, sign), _mm256_set1_pd(0.49999999999999994));
  return _mm256_cvttpd_epi32(_mm256_add_pd(value, signedHalf));
}
#endif

inline void betweenSlicesFrom(const StackPixels& stack, int below, double t, std::int16_t* to,
                              int n, int end, const std::array<double, 3>& c,
                              const std::array<double, 3>& step) {
  for (; n < end; ++n) {
    const double u = c[0] + n * step[0], v = c[1] + n * step[1];
    const double a = stack.at(below, u - stack.offsets[below][0], v - stack.offsets[below][1]);
    const double b =
        stack.at(below + 1, u - stack.offsets[below + 1][0], v - stack.offsets[below + 1][1]);
    to[n] = roundedVoxel(a + t * (b - a));
  }
}

inline void acrossSlicesFrom(const StackPixels& stack, std::int16_t* to, int n, int end,
                             const std::array<double, 3>& c, const std::array<double, 3>& step) {
  for (; n < end; ++n) {
    to[n] = roundedVoxel(stack.at({c[0] + n * step[0], c[1] + n * step[1], c[2] + n * step[2]}));
  }
}

/// The voxel (i, j, k), whose point lies at the n-th point of its row from (0, j, k).
inline std::int16_t voxelAcross(const StackPixels& stack, const StackCoordinates& coordinates,
                                const std::array<int, 3>& at) {
  const std::array<double, 3> c = coordinates.at(0, at[1], at[2]);
  const auto& step = coordinates.perIndex[0];
  return roundedVoxel(
      stack.at({c[0] + at[0] * step[0], c[1] + at[0] * step[1], c[2] + at[0] * step[2]}));
}

/// How far the slices reach in the first one's column and row coordinates, and their count.
struct Reach {
  std::array<double, 2> low, high;
  int lastSlice;
};

inline Reach reachOf(const StackPixels& stack) {
  Reach reach{{-1, -1},
              {double(stack.columns), double(stack.rows)},
              static_cast<int>(stack.slices.size()) - 1};
  std::array<double, 2> least{0, 0}, most{0, 0};
  for (const auto& offset : stack.offsets) {
    for (int a = 0; a < 2; ++a) {
      least[a] = std::min(least[a], offset[a]);
      most[a] = std::max(most[a], offset[a]);
    }
  }
  for (int a = 0; a < 2; ++a) reach.low[a] += least[a], reach.high[a] += most[a];
  return reach;
}

/// Of the points `c + n * step` for n in [from, end), those that may lie less than a pixel beyond
/// a slice or less than a slice beyond the stack, with a pixel and a point to spare: [first,
/// last). The others are air.
inline std::pair<int, int> pointsAboutStack(const Reach& reach, const std::array<double, 3>& c,
                                            const std::array<double, 3>& step, int from, int end) {
  double first = from, last = end;
  const std::array<double, 3> low{reach.low[0] - 1, reach.low[1] - 1, -1};
  const std::array<double, 3> high{reach.high[0] + 1, reach.high[1] + 1, reach.lastSlice + 1.0};
  for (int a = 0; a < 3; ++a) {
    if (step[a] == 0) {
      if (!(c[a] > low[a] && c[a] < high[a])) return {from, from};
      continue;
    }
    double enter = (low[a] - c[a]) / step[a], leave = (high[a] - c[a]) / step[a];
    if (step[a] < 0) std::swap(enter, leave);
    first = std::max(first, std::floor(enter) - 1);
    last = std::min(last, std::ceil(leave) + 2);
  }
  if (!(first < last)) return {from, from};
  return {static_cast<int>(first), static_cast<int>(last)};
}

#if defined(__x86_64__)
/// Where a row between two slices steps by one whole pixel along the slices' rows and keeps its
/// row, from a whole pixel of each slice, as the rows of a stack tipped about its rows do on the
/// lattice of its first pixel: each point lies on a column of pixels of both slices.
struct OnWholePixels {
  /// For the lower slice and the upper, the pixel rows above and under the row, or a row of air
  /// where the slice has none there or is missing.
  std::array<std::array<const std::int16_t*, 2>, 2> rows;
  /// For each slice the pixel row after those two, which the grid's next row mostly takes.
  std::array<const std::int16_t*, 2> following;
  /// Where the pixel of the point n lies in each slice's rows, less n.
  std::array<std::ptrdiff_t, 2> column;
  std::array<double, 2> down;  ///< The weight of the row under it.
  int first = 0, end = 0;      ///< The points on the columns of both slices that hold pixels there.
  /// The points before `airBefore` and from `airAfter` lie beyond both slices' columns: air.
  int airBefore = 0, airAfter = 0;
};

/// `sampleRowBetweenSlices` for a row on whole pixels, as nearly every row of a tipped stack is,
/// from `from` to `end`: false, and nothing written, where the row is not.
WIDE_VECTORS bool betweenSlicesOnWholePixels(const StackPixels& stack, int below, double t,
                                             std::int16_t* to, int from, int end,
                                             const std::array<double, 3>& c,
                                             const std::array<double, 3>& step);

/// `sampleRowsBetweenSlices` on the wider vectors.
WIDE_VECTORS int rowsBetweenSlicesWide(const StackPixels& stack,
                                       const StackCoordinates& coordinates, std::int16_t* layer,
                                       int columns, int k, int from, int end, double inTheSlice,
                                       const RowsAfter& after);

/// `betweenSlicesFrom` four points at a time; with `keepsRow`, for a row whose step keeps its row
/// coordinate. Returns the point that it reached.
template <bool keepsRow>
WIDE_VECTORS int betweenSlicesWide(const StackPixels& stack, int below, double t, std::int16_t* to,
                                   int n, int end, const std::array<double, 3>& c,
                                   const std::array<double, 3>& step);

/// `acrossSlicesFrom` four points at a time. Returns the point that it reached.
WIDE_VECTORS int acrossSlicesWide(const StackPixels& stack, std::int16_t* to, int n, int end,
                                  const std::array<double, 3>& c,
                                  const std::array<double, 3>& step);

/// The voxels of `grid` for n in [n, end) along its axis `along` (1 or 2), the others fixed at
/// `at`, four at a time. Returns the index that it reached.
WIDE_VECTORS int columnAcrossWide(const StackPixels& stack, const StackCoordinates& coordinates,
                                  const GridVoxels& grid, std::array<int, 3> at, int along, int n,
                                  int end);

/// `columnAcrossWide` on the 512-bit vectors, eight at a time. Returns the index that it reached.
WIDEST_VECTORS int columnAcrossWidest(const StackPixels& stack, const StackCoordinates& coordinates,
                                      const GridVoxels& grid, std::array<int, 3> at, int along,
                                      int n, int end);
#endif

}  // namespace stack_rows
