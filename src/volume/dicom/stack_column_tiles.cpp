// The columns of a grid that cross the slices slowly, as a slanted stack's grid along the
// patient's axes has them, taken in tiles on the processor's wider vectors.
//
// A column of such a grid stays between the same two slices for some twenty points, and on each
// slice its points lie about one pixel apart along a row. Each run of points between two slices
// is sampled four points at a time with both slices and their offsets fixed for the run, so that
// no point looks up its slices; the points of a run that lie on a slice's outer pixels, on a
// slice, beyond the slices or on a slice that is missing take the portable steps. The values are
// those of `voxelAcross`, sum for sum.

#include "volume/dicom/stack_column_tiles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "kernel/base/interval.h"
#include "kernel/base/parallel.h"
#include "volume/dicom/pixels.h"
#include "volume/dicom/stack_row_steps.h"
#include "volume/dicom/wide_vectors.h"

#if defined(__x86_64__)

using namespace stack_rows;

namespace {

/// The columns of a tile, side by side along the grid's rows: 64 bytes of each layer.
constexpr int kTileColumns = 32;
/// The layers of a tile.
constexpr int kTileLayers = 64;
/// The slices that the least slice coordinates of a band's tiles span. With the next band's slices
/// read beside a band's tiles, bands of 32 took 3 % less CPU and wall time on six cores than bands
/// of 16, for some 17 MB more held at the peak.
constexpr double kBandSlices = 32;

/// The terms of the coordinates of a row's columns, as `StackCoordinates::at` and a row's n-th
/// point sum them: (first + (acrossRows + n * perLayer)) for the point on the layer n of every
/// column of the row j, to which each column adds its own term along the row, i times the
/// row's step.
struct RowTerms {
  std::array<std::vector<double>, 3> onLayer;
  int firstLayer = 0;

  /// The terms of the row j on the layers [from, end).
  void take(const StackCoordinates& coordinates, int j, int from, int end) {
    const auto& [atFirst, perIndex] = coordinates;
    firstLayer = from;
    for (int a = 0; a < 3; ++a) {
      const double acrossRows = 0 * perIndex[0][a] + j * perIndex[1][a];
      onLayer[a].resize(end - from);
      for (int n = from; n < end; ++n) {
        onLayer[a][n - from] = atFirst[a] + (acrossRows + n * perIndex[2][a]);
      }
    }
  }
  /// The terms of the axis a from the layer n on.
  const double* from(int a, int n) const { return onLayer[a].data() + (n - firstLayer); }
};

/// A column of a row: its points' coordinates, sum for sum those of `voxelAcross`.
struct Column {
  const RowTerms* row;
  std::array<double, 3> alongRow;

  double at(int a, int n) const { return *row->from(a, n) + alongRow[a]; }
};

/// Two neighbouring slices that a run of points lies between, and their offsets.
struct SlicePair {
  int below;
  std::array<const std::int16_t*, 2> pixels;
  std::array<std::array<double, 2>, 2> offsets;
};

/// The first pixel of each of four pairs (a point's pixel and its right neighbour) as doubles, and
/// the second less the first: exact, as the difference of the two as doubles is.
WIDE_VECTORS [[gnu::always_inline]] inline void pairsAsDoubles(__m128i pairs, __m256d& first,
                                                               __m256d& rise) {
  const __m128i firsts = _mm_srai_epi32(_mm_slli_epi32(pairs, 16), 16);
  first = _mm256_cvtepi32_pd(firsts);
  rise = _mm256_cvtepi32_pd(_mm_sub_epi32(_mm_srai_epi32(pairs, 16), firsts));
}

/// 2^52: a whole number under it added to it lies in the low bits of the sum.
constexpr double kIndexBias = 4503599627370496.0;

/// What a column of a tile keeps of its points between the passes that sample them, by their
/// layer from the tile's first, with a group of four to spare.
struct ColumnPlaces {
  static constexpr int kPoints = kTileLayers + 4;
  alignas(32) double within[2][2][kPoints];     ///< [slice][axis]: the place within the pixel
  alignas(32) std::uint64_t index[2][kPoints];  ///< [slice]: the pixel's, plus `kIndexBias`
  alignas(32) double between[kPoints];          ///< from the lower slice to the upper
  alignas(32) double samples[2][kPoints];
};

/// A run of a column's points that lie strictly between the slices of `pair`, on both slices'
/// inner pixels: [from, end).
struct Run {
  int from, end;
  SlicePair pair;
};

/// The voxels `to[n - first]` of the points n of `runs`, sorted and apart, of a column of the tile
/// from the layer `first`: the samples of `StackPixels::at`, product for product, four points at a
/// time. The points are taken in passes (their places on both slices, then each slice's samples,
/// then the voxels), each a loop whose steps do not wait on one another: taken point by point, each
/// point's long chain of steps kept the processor waiting. The pixels come by plain loads, which
/// here took a third of the time of gathers. A run's last group may take points after its end,
/// which the next run takes again; the voxels between the runs and up to three after the last are
/// written over, and each pixel's index is kept within the slice for them.
WIDE_VECTORS void sampleRuns(const Column& column, std::span<const Run> runs, int first,
                             int columns, int rows, std::int16_t* to, ColumnPlaces& places) {
  const __m256d alongU = _mm256_set1_pd(column.alongRow[0]);
  const __m256d alongV = _mm256_set1_pd(column.alongRow[1]);
  const __m256d alongS = _mm256_set1_pd(column.alongRow[2]);
  const __m256d perRow = _mm256_set1_pd(columns), bias = _mm256_set1_pd(kIndexBias);
  const __m256d lastIndex = _mm256_set1_pd(kIndexBias + (rows - 2.0) * columns + columns - 2);
  for (const Run& run : runs) {
    const __m256d below = _mm256_set1_pd(run.pair.below);
    __m256d offsetU[2], offsetV[2];
    for (int x = 0; x < 2; ++x) {
      offsetU[x] = _mm256_set1_pd(run.pair.offsets[x][0]);
      offsetV[x] = _mm256_set1_pd(run.pair.offsets[x][1]);
    }
    for (int n = run.from; n < run.end; n += 4) {
      const int at = n - first;
      const __m256d u = _mm256_add_pd(_mm256_loadu_pd(column.row->from(0, n)), alongU);
      const __m256d v = _mm256_add_pd(_mm256_loadu_pd(column.row->from(1, n)), alongV);
      const __m256d s = _mm256_add_pd(_mm256_loadu_pd(column.row->from(2, n)), alongS);
      _mm256_storeu_pd(places.between + at, _mm256_sub_pd(s, below));
      for (int x = 0; x < 2; ++x) {
        const __m256d su = _mm256_sub_pd(u, offsetU[x]), sv = _mm256_sub_pd(v, offsetV[x]);
        const __m256d i = _mm256_floor_pd(su), j = _mm256_floor_pd(sv);
        _mm256_storeu_pd(places.within[x][0] + at, _mm256_sub_pd(su, i));
        _mm256_storeu_pd(places.within[x][1] + at, _mm256_sub_pd(sv, j));
        const __m256d index = _mm256_add_pd(_mm256_mul_pd(j, perRow), _mm256_add_pd(i, bias));
        const __m256d kept = _mm256_min_pd(_mm256_max_pd(index, bias), lastIndex);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(places.index[x] + at),
                            _mm256_castpd_si256(kept));
      }
    }
  }
  for (int x = 0; x < 2; ++x) {
    for (const Run& run : runs) {
      const std::int16_t* const pixels = run.pair.pixels[x];
      for (int n = run.from; n < run.end; n += 4) {
        const int at = n - first;
        // Each point's pixel and its right neighbour, and the same of the row under them.
        const std::uint64_t* const index = places.index[x] + at;
        const std::int16_t* const at0 = pixels + static_cast<std::uint32_t>(index[0]);
        const std::int16_t* const at1 = pixels + static_cast<std::uint32_t>(index[1]);
        const std::int16_t* const at2 = pixels + static_cast<std::uint32_t>(index[2]);
        const std::int16_t* const at3 = pixels + static_cast<std::uint32_t>(index[3]);
        // Straight into the vector's lanes: copied through an array first, each pair went by
        // the stack, which took longer than all the arithmetic.
        const auto pairsOf = [&](std::ptrdiff_t row) WIDE_VECTORS __attribute__((always_inline)) {
          const auto pair = [row](const std::int16_t* at) {
            std::int32_t value;
            std::memcpy(&value, at + row, sizeof value);
            return value;
          };
          return _mm_insert_epi32(
              _mm_insert_epi32(_mm_insert_epi32(_mm_cvtsi32_si128(pair(at0)), pair(at1), 1),
                               pair(at2), 2),
              pair(at3), 3);
        };
        __m256d p00, d0, p10, d1;
        pairsAsDoubles(pairsOf(0), p00, d0);
        pairsAsDoubles(pairsOf(columns), p10, d1);
        const __m256d fu = _mm256_loadu_pd(places.within[x][0] + at);
        const __m256d fv = _mm256_loadu_pd(places.within[x][1] + at);
        const __m256d upper = _mm256_add_pd(p00, _mm256_mul_pd(fu, d0));
        const __m256d lower = _mm256_add_pd(p10, _mm256_mul_pd(fu, d1));
        _mm256_storeu_pd(places.samples[x] + at,
                         _mm256_add_pd(upper, _mm256_mul_pd(fv, _mm256_sub_pd(lower, upper))));
      }
    }
  }
  const int from = runs.front().from, end = runs.back().end;
  for (int n = from; n < end; n += 4) {
    const int at = n - first;
    const __m256d a = _mm256_loadu_pd(places.samples[0] + at);
    const __m256d b = _mm256_loadu_pd(places.samples[1] + at);
    const __m256d t = _mm256_loadu_pd(places.between + at);
    const __m128i greys = roundedFour(_mm256_add_pd(a, _mm256_mul_pd(t, _mm256_sub_pd(b, a))));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to + at), _mm_packs_epi32(greys, greys));
  }
}

/// The voxels `to[n - first]` for n in [from, end) of the column (i, j) of the row whose terms are
/// `row`, the layer `first` being one of the tile's from which `to` holds the column. Up to three
/// values after `to[end - 1 - first]` may be written over.
WIDE_VECTORS void columnInRuns(const StackPixels& stack, const StackCoordinates& coordinates,
                               const RowTerms& row, int i, int j, int first, int from, int end,
                               std::int16_t* to, ColumnPlaces& places) {
  Column column{&row, {}};
  for (int a = 0; a < 3; ++a) column.alongRow[a] = i * coordinates.perIndex[0][a];
  const int lastSlice = static_cast<int>(stack.slices.size()) - 1;
  const double perLayer = coordinates.perIndex[2][2];
  const double layersPerSlice = perLayer != 0 ? 1 / std::abs(perLayer) : 0;
  // Whether the point n lies on the inner pixels of a slice with this offset.
  const auto inner = [&](int n, const std::array<double, 2>& offset) {
    const double u = column.at(0, n) - offset[0], v = column.at(1, n) - offset[1];
    return u >= 0 && u < stack.columns - 1 && v >= 0 && v < stack.rows - 1;
  };
  // The points that the runs leave, taken point by point once the runs are written.
  std::array<int, kTileLayers> alone;
  int aloneCount = 0;
  std::array<Run, kTileLayers> runs;
  int runCount = 0;
  int n = from;
  while (n < end) {
    const double s = column.at(2, n);
    // On a slice, beyond the slices or on the last: the point takes its slice alone or is air.
    if (!(s > 0 && s < lastSlice) || s == std::floor(s)) {
      alone[aloneCount++] = n++;
      continue;
    }
    const int below = static_cast<int>(s);
    // The slice coordinate rises or falls steadily along the column, each sum being rounded the
    // same way, so the points between these two slices run on from n: estimated, then settled.
    const auto between = [&](int m) {
      const double at = column.at(2, m);
      return at > below && at < below + 1;
    };
    int runEnd = end;
    if (perLayer != 0) {
      const double left = perLayer > 0 ? below + 1 - s : s - below;
      runEnd = static_cast<int>(std::clamp(n + left * layersPerSlice, n + 1.0, double(end)));
    }
    while (runEnd > n + 1 && !between(runEnd - 1)) --runEnd;
    while (runEnd < end && between(runEnd)) ++runEnd;
    const SlicePair pair{below,
                         {stack.slices[below], stack.slices[below + 1]},
                         {stack.offsets[below], stack.offsets[below + 1]}};
    // Along the column each place rises or falls steadily too: the points on both slices' inner
    // pixels lie together.
    const auto onInner = [&](int m) {
      return inner(m, pair.offsets[0]) && inner(m, pair.offsets[1]);
    };
    int innerEnd = runEnd;
    if (pair.pixels[0] && pair.pixels[1]) {
      while (n < runEnd && !onInner(n)) alone[aloneCount++] = n++;
      while (innerEnd > n && !onInner(innerEnd - 1)) --innerEnd;
      if (n < innerEnd) runs[runCount++] = {n, innerEnd, pair};
    } else {
      innerEnd = n;
    }
    for (n = innerEnd; n < runEnd; ++n) alone[aloneCount++] = n;
  }
  if (runCount > 0) {
    sampleRuns(column, std::span(runs.data(), runCount), first, stack.columns, stack.rows, to,
               places);
  }
  // The points left alone mostly lie beyond both slices about them, as those about the stack at a
  // column's ends do: air, as `StackPixels::at` finds, here without its sums.
  const auto beyond = [&](int k, double u, double v) {
    const auto& [offsetU, offsetV] = stack.offsets[k];
    u -= offsetU, v -= offsetV;
    return !stack.slices[k] || !(u > -1 && u < stack.columns && v > -1 && v < stack.rows);
  };
  for (int m = 0; m < aloneCount; ++m) {
    const int k = alone[m];
    const double s = column.at(2, k);
    bool air = s < -StackPixels::kSliceSlack || s > lastSlice + StackPixels::kSliceSlack;
    if (!air) {
      const int below = std::clamp(static_cast<int>(std::floor(s)), 0, lastSlice - 1);
      const double t = std::clamp(s - below, 0.0, 1.0);
      const double u = column.at(0, k), v = column.at(1, k);
      air = (t == 1 || beyond(below, u, v)) && (t == 0 || beyond(below + 1, u, v));
    }
    to[k - first] = air ? kAirGrey : voxelAcross(stack, coordinates, {i, j, k});
  }
}

/// The 8 x 8 values of `rows` turned: `rows[r]` holds eight values of the column r, and the
/// result's r-th vector the r-th value of each.
WIDE_VECTORS [[gnu::always_inline]] inline void turnedEight(const __m128i* rows, __m128i* out) {
  __m128i a[8], b[8];
  for (int r = 0; r < 8; r += 2) {
    a[r] = _mm_unpacklo_epi16(rows[r], rows[r + 1]);
    a[r + 1] = _mm_unpackhi_epi16(rows[r], rows[r + 1]);
  }
  for (int r = 0; r < 8; r += 4) {
    b[r] = _mm_unpacklo_epi32(a[r], a[r + 2]);
    b[r + 1] = _mm_unpackhi_epi32(a[r], a[r + 2]);
    b[r + 2] = _mm_unpacklo_epi32(a[r + 1], a[r + 3]);
    b[r + 3] = _mm_unpackhi_epi32(a[r + 1], a[r + 3]);
  }
  for (int r = 0; r < 4; ++r) {
    out[2 * r] = _mm_unpacklo_epi64(b[r], b[r + 4]);
    out[2 * r + 1] = _mm_unpackhi_epi64(b[r], b[r + 4]);
  }
}

/// A tile: the columns [i0, i0 + width) of the row j, on the layers [k0, k1).
struct Tile {
  int i0, width, j, k0, k1;
};

/// What a thread keeps from tile to tile: the columns of a tile, one after the other, a run's
/// places, and the terms of the row of the last tile.
struct TileBuffer {
  /// Each column's voxels, with a group of four to spare.
  alignas(16) std::int16_t values[kTileColumns][kTileLayers + 8];
  ColumnPlaces places;
  RowTerms row;
  std::array<int, 2> rowOf{-1, -1};
};

/// Samples the voxels of `tile` into the grid: its columns into `buffer`, air before and after
/// each column's points about the stack (`reaches`, for each column of the grid), then the
/// buffer's columns turned into the grid's rows, eight by eight, each layer's values of the tile
/// written together. The layers where no column of the tile meets the stack are air, written at
/// once.
WIDE_VECTORS void sampleTile(const StackPixels& stack, const StackCoordinates& coordinates,
                             const GridVoxels& grid, const std::vector<std::array<int, 2>>& reaches,
                             const Tile& tile, TileBuffer& buffer) {
  const auto [columns, rows, layers] = grid.size;
  const std::ptrdiff_t layerStride = static_cast<std::ptrdiff_t>(columns) * rows;
  std::int16_t* const row = grid.voxels + static_cast<std::ptrdiff_t>(tile.j) * columns + tile.i0;
  std::array<std::array<int, 2>, kTileColumns> points{};
  int lowest = tile.k1, highest = tile.k0;
  for (int c = 0; c < tile.width; ++c) {
    const auto [first, last] = reaches[static_cast<std::size_t>(tile.j) * columns + tile.i0 + c];
    points[c] = {std::max(first, tile.k0), std::min(last, tile.k1)};
    if (points[c][0] < points[c][1]) {
      lowest = std::min(lowest, points[c][0]), highest = std::max(highest, points[c][1]);
    }
  }
  if (lowest >= highest) lowest = highest = tile.k1;
  const auto air = [&](int from, int end) {
    for (int k = from; k < end; ++k) fillAir(row + k * layerStride, tile.width);
  };
  air(tile.k0, lowest);
  air(highest, tile.k1);
  if (lowest == highest) return;

  // The lines that the tile's values go to, one or two in each layer, which its columns'
  // samples take long enough to bring in: written cold, each store waited on its line.
  for (int k = lowest; k < highest; ++k) {
    const std::int16_t* const first = row + k * layerStride;
    __builtin_prefetch(first, 1);
    __builtin_prefetch(first + tile.width - 1, 1);
  }
  if (buffer.rowOf != std::array{tile.j, tile.k0}) {
    // With a group of points to spare after the tile's last layer.
    buffer.row.take(coordinates, tile.j, tile.k0, tile.k1 + 4);
    buffer.rowOf = {tile.j, tile.k0};
  }
  // Whole groups of eight layers from the lowest.
  const int span = (highest - lowest + 7) / 8 * 8;
  for (int c = 0; c < tile.width; ++c) {
    // Indexed from the layer `lowest`: offset back to the grid's first layer, the column's
    // pointer would lie outside the buffer.
    std::int16_t* const column = buffer.values[c];
    const auto [first, last] = points[c];
    if (first >= last) {
      fillAir(column, span);
      continue;
    }
    fillAir(column, first - lowest);
    columnInRuns(stack, coordinates, buffer.row, tile.i0 + c, tile.j, lowest, first, last, column,
                 buffer.places);
    fillAir(column + (last - lowest), span - (last - lowest));
  }
  for (int k = 0; k < span; k += 8) {
    const int count = std::min(8, highest - lowest - k);
    for (int c0 = 0; c0 < tile.width; c0 += 8) {
      const int width = std::min(8, tile.width - c0);
      __m128i in[8], out[8];
      for (int c = 0; c < 8; ++c) {
        // Columns past the tile's width repeat its last: their values are not written.
        in[c] = _mm_load_si128(
            reinterpret_cast<const __m128i*>(buffer.values[c0 + std::min(c, width - 1)] + k));
      }
      turnedEight(in, out);
      for (int r = 0; r < count; ++r) {
        std::int16_t* const to = row + (lowest + k + r) * layerStride + c0;
        if (width == 8) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(to), out[r]);
        } else {
          alignas(16) std::int16_t values[8];
          _mm_store_si128(reinterpret_cast<__m128i*>(values), out[r]);
          std::memcpy(to, values, width * sizeof(std::int16_t));
        }
      }
    }
  }
}

}  // namespace

bool sampleColumnsInTiles(const StackPixels& stack, const StackCoordinates& coordinates,
                          const GridVoxels& grid, const std::function<void(int, int)>& hold,
                          const std::function<void(int percent)>& progress) {
  const int lastSlice = static_cast<int>(stack.slices.size()) - 1;
  if (!hasWideVectors() || lastSlice < 1 || stack.columns < 2 || stack.rows < 2 ||
      static_cast<double>(stack.columns) * (stack.rows + 1) >= 2147483647.0) {
    return false;
  }
  const auto [columns, rows, layers] = grid.size;
  // Each column's points that may lie about the stack: the others are air.
  const Reach reach = reachOf(stack);
  std::vector<std::array<int, 2>> reaches(static_cast<std::size_t>(columns) * rows);
  parallelFor(
      rows,
      [&](int j) {
        for (int i = 0; i < columns; ++i) {
          const auto [first, last] =
              pointsAboutStack(reach, coordinates.at(i, j, 0), coordinates.perIndex[2], 0, layers);
          reaches[static_cast<std::size_t>(j) * columns + i] = {first, last};
        }
      },
      16);

  // The tiles go in bands by the least slice coordinate of their points, which each tile's
  // corners bound, with a slice to spare for the sums' roundings; beyond the stack a tile holds
  // air. Within a band, the tiles of one column of tiles and one run of layers go row by row:
  // the next row's points lie less than a pixel from this one's, whose pixels are still in the
  // caches.
  const int blocks = (columns + kTileColumns - 1) / kTileColumns;
  const int chunks = (layers + kTileLayers - 1) / kTileLayers;
  const int bands = static_cast<int>(std::ceil((lastSlice + 4) / kBandSlices));
  struct Strip {
    int block, chunk, jFrom, jTo;
  };
  struct Band {
    std::vector<Strip> strips;
    Interval slices;
  };
  std::vector<Band> banded(bands);
  for (int block = 0; block < blocks; ++block) {
    const int i0 = block * kTileColumns, i1 = std::min(columns, i0 + kTileColumns) - 1;
    for (int chunk = 0; chunk < chunks; ++chunk) {
      const int k0 = chunk * kTileLayers, k1 = std::min(layers, k0 + kTileLayers) - 1;
      for (int j = 0; j < rows; ++j) {
        Interval along;
        for (const int i : {i0, i1})
          for (const int k : {k0, k1}) along.include(coordinates.at(i, j, k)[2]);
        const double start = std::clamp(along.start - 1, -2.0, lastSlice + 2.0);
        const double end = std::clamp(along.end + 1, -2.0, lastSlice + 2.0);
        const int b = std::clamp(static_cast<int>((start + 2) / kBandSlices), 0, bands - 1);
        Band& band = banded[b];
        if (!band.strips.empty() && band.strips.back().block == block &&
            band.strips.back().chunk == chunk && band.strips.back().jTo == j) {
          ++band.strips.back().jTo;
        } else {
          band.strips.push_back({block, chunk, j, j + 1});
        }
        band.slices.include(start);
        band.slices.include(end);
      }
    }
  }
  // The slices that a band's tiles take, lowest and highest.
  const auto slicesOf = [&](const Band& band) {
    return std::array{std::clamp(static_cast<int>(std::floor(band.slices.start)), 0, lastSlice),
                      std::clamp(static_cast<int>(std::ceil(band.slices.end)) + 1, 0, lastSlice)};
  };
  std::vector<int> taken;
  for (int b = 0; b < bands; ++b) {
    if (!banded[b].strips.empty()) taken.push_back(b);
  }
  // On more than one core the next band's slices are read beside this band's tiles, on one of
  // their threads, with this band's still held: read between the bands, on two threads while the
  // other cores waited, they took a tenth of the tiles' wall time on six cores.
  const bool ahead = parallelCoresHere() > 1;
  std::size_t next = 0;
  for (int b = 0; b < bands; ++b) {
    const Band& band = banded[b];
    if (!band.strips.empty()) {
      const auto [lowest, highest] = slicesOf(band);
      if (!ahead || next == 0) hold(lowest, highest);
      ++next;
      const auto readAhead = [&] {
        if (!ahead || next == taken.size()) return;
        // Those of the next band, which may reach less far than this one's.
        hold(lowest, std::max(highest, slicesOf(banded[taken[next]])[1]));
      };
      const int count = static_cast<int>(band.strips.size());
      parallelForBlocksBeside(readAhead, count, itemsPerBlock(count, 4), [&](int begin, int end) {
        const auto buffer = std::make_unique<TileBuffer>();
        for (int n = begin; n < end; ++n) {
          const Strip& strip = band.strips[n];
          const int i0 = strip.block * kTileColumns, k0 = strip.chunk * kTileLayers;
          for (int j = strip.jFrom; j < strip.jTo; ++j) {
            const Tile tile{i0, std::min(kTileColumns, columns - i0), j, k0,
                            std::min(layers, k0 + kTileLayers)};
            sampleTile(stack, coordinates, grid, reaches, tile, *buffer);
          }
        }
      });
    }
    progress(100 * (b + 1) / bands);
  }
  return true;
}

#else

bool sampleColumnsInTiles(const StackPixels&, const StackCoordinates&, const GridVoxels&,
                          const std::function<void(int, int)>&, const std::function<void(int)>&) {
  return false;
}

#endif
