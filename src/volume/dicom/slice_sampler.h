#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "volume/dicom/pixels.h"
#include "volume/dicom/wide_vectors.h"

// The rows of a grid that lie in one slice, sampled in integers.

/// One slice's grey values where the stack's row and column coordinates are `u` and `v`.
class SliceSampler {
 public:
  SliceSampler(std::span<const std::int16_t> pixels, int columns, int rows)
      : m_pixels(pixels.data()), m_columns(columns), m_rows(rows), m_empty(pixels.empty()) {}
  SliceSampler(const std::vector<std::int16_t>& pixels, int columns, int rows)
      : SliceSampler(std::span(pixels), columns, rows) {}

  /// Rounded samples at `count` points along a line, the coordinates of the n-th point being
  /// `c + n * step`, less the slice's `offset`. The points' places are kept in fixed point and
  /// stepped along the line; a sample's weights are whole 1/32768ths of a pixel, the nearest to
  /// its place, and the sums are reckoned in integers, exactly but for a last rounding down below
  /// 1/32768 of a grey value, then rounded half away from zero as `roundedVoxel`. So a sample lies
  /// within |difference of neighbours| / 65536 of the exact bilinear value on each of the two
  /// axes before it is rounded, and the wide and the portable paths give the same values.
  void line(std::int16_t* to, int count, std::array<double, 2> c, std::array<double, 2> step,
            std::array<double, 2> offset, bool wide = true) const;

 private:
  /// Places along the slice's axes in 1/2^32 of a pixel.
  static constexpr int kPlaceBits = 32;
  static constexpr double kPlaceUnits = 4294967296.0;
  /// A sample's weights in 1/2^15 of a pixel: the two weights of an axis and the pixels fit the
  /// processor's products of 16-bit pairs.
  static constexpr int kWeightBits = 15;
  static constexpr std::int32_t kWhole = 1 << kWeightBits;
  /// Steps up to this many pixels keep the places of the points about the slice in 64 bits.
  static constexpr double kLargestStep = 1 << 20;
  /// The wide loop's places in 1/2^15 of a pixel fit 32 bits below this many pixels.
  static constexpr int kWideLimit = 1 << 15;

  /// The line's place at its first point about the slice, and its step, in 1/2^32 of a pixel.
  struct FixedLine {
    std::array<std::int64_t, 2> at, step;
  };

  /// The line from `start` by `step` in fixed point, from its point `first` on.
  static FixedLine fixedLine(std::array<double, 2> start, std::array<double, 2> step, int first);

  /// Of the points `a + n * d` for n in [0, count), those that may lie less than a pixel beyond
  /// [0, size - 1], with a pixel and a point to spare: [first, end).
  static std::pair<int, int> pointsWithin(double a, double d, int size, int count);

  /// The rounded bilinear sample of four pixels, the weights along the row and the column in
  /// 1/2^15 of a pixel: in 32-bit integers, each product and sum within their range for any 16-bit
  /// pixels.
  [[gnu::always_inline]] static std::int16_t bilinear(std::int32_t p00, std::int32_t p01,
                                                      std::int32_t p10, std::int32_t p11,
                                                      std::int32_t wu, std::int32_t wv) {
    // The rows' values in 1/2^15 of a grey value, split into whole grey values and the rest.
    const std::int32_t upper = p00 * (kWhole - wu) + p01 * wu;
    const std::int32_t lower = p10 * (kWhole - wu) + p11 * wu;
    const std::int32_t upperWhole = upper >> kWeightBits, upperRest = upper & (kWhole - 1);
    const std::int32_t lowerWhole = lower >> kWeightBits, lowerRest = lower & (kWhole - 1);
    const std::int32_t value = upperWhole * (kWhole - wv) + lowerWhole * wv +
                               ((upperRest * (kWhole - wv) + lowerRest * wv) >> kWeightBits);
    // Half away from zero, in whole grey values.
    const std::int32_t rounded = (value + kWhole / 2 - (value < 0)) >> kWeightBits;
    return static_cast<std::int16_t>(std::clamp(rounded, -32768, 32767));
  }

  /// The rounded sample at the n-th point of a fixed line.
  [[gnu::always_inline]] std::int16_t pointOnLine(const FixedLine& line, int n) const {
    constexpr int kDrop = kPlaceBits - kWeightBits;
    const std::int64_t u = (line.at[0] + n * line.step[0]) >> kDrop;
    const std::int64_t v = (line.at[1] + n * line.step[1]) >> kDrop;
    if (!(u > -kWhole && v > -kWhole && u < std::int64_t{m_columns} * kWhole &&
          v < std::int64_t{m_rows} * kWhole)) {
      return kAirGrey;
    }
    const int i = static_cast<int>(u >> kWeightBits), j = static_cast<int>(v >> kWeightBits);
    const auto wu = static_cast<std::int32_t>(u & (kWhole - 1));
    const auto wv = static_cast<std::int32_t>(v & (kWhole - 1));
    if (i >= 0 && j >= 0 && i + 1 < m_columns && j + 1 < m_rows) {
      const std::int16_t* row = m_pixels + static_cast<std::ptrdiff_t>(j) * m_columns + i;
      return bilinear(row[0], row[1], row[m_columns], row[m_columns + 1], wu, wv);
    }
    return bilinear(pixel(i, j), pixel(i + 1, j), pixel(i, j + 1), pixel(i + 1, j + 1), wu, wv);
  }

#if defined(__x86_64__)
  // The steps on the wider vectors, each described where it is defined.
  WIDE_VECTORS int lineWide(std::int16_t* to, int first, int end, const FixedLine& line) const;
  WIDE_VECTORS [[gnu::always_inline]] __m128i samples(__m256i u, __m256i v, __m256i i,
                                                      __m256i j) const;
  template <bool lessOne>
  WIDE_VECTORS [[gnu::always_inline]] static __m256i samplesSideBySide(const std::int16_t* at,
                                                                       std::ptrdiff_t below,
                                                                       std::int32_t pairsU,
                                                                       std::int32_t weightUnder,
                                                                       std::int32_t twiceUnder);
  template <bool lessOne>
  WIDE_VECTORS [[gnu::always_inline]] static __m256i samplesOfPixels(__m256i p00, __m256i p01,
                                                                     __m256i p10, __m256i p11,
                                                                     std::int32_t pairsU,
                                                                     std::int32_t weightUnder,
                                                                     std::int32_t twiceUnder);
  WIDE_VECTORS static __m256i outerSideBySide(const std::int16_t* interleaved,
                                              const FixedLine& line, int n, int columns, int rows);
  WIDE_VECTORS [[gnu::always_inline]] static __m256i loaded(const std::int16_t* from);
  template <bool lessOne>
  WIDE_VECTORS [[gnu::always_inline]] static __m256i sampledPairs(__m256i above, __m256i under,
                                                                  __m256i alongU,
                                                                  __m256i weightUnder,
                                                                  __m256i twiceUnder);
  template <class Column>
  WIDE_VECTORS [[gnu::always_inline]] static void columnsOf(const __m256i* rows,
                                                            const Column& column);
  WIDE_VECTORS [[gnu::always_inline]] static void airWide(std::int16_t* to, std::ptrdiff_t count);
  WIDE_VECTORS [[gnu::always_inline]] static void columnsOfEight(const __m256i* a, __m256i* d);
  WIDE_VECTORS [[gnu::always_inline]] static __m256i placesAlong(const FixedLine& line, int axis,
                                                                 int first);
  struct WideWalk;
  WIDE_VECTORS [[gnu::always_inline]] static WideWalk wideWalk(const FixedLine& line, int columns,
                                                               int rows);
  WIDE_VECTORS [[gnu::always_inline]] static __m256i lowerHalves(__m256i a, __m256i b);
  WIDE_VECTORS [[gnu::always_inline]] static __m256i weightPairs(__m256i w);
  template <bool lessOne>
  WIDE_VECTORS [[gnu::always_inline]] static __m256i summed(__m256i sum, __m256i pairs);
  WIDE_VECTORS [[gnu::always_inline]] static __m256i withFirst(__m256i sum, __m256i pairs);
#endif

 public:
#if defined(__x86_64__)
  /// `line` of up to `kLanes` slices of one size at once, each into its own `to[l]`, at the same
  /// points: `interleaved` holds the slices' grey values pixel by pixel, `kLanes` of them side by
  /// side (lanes past `lanes.size()` repeat the last slice). A sample takes its four pixels of
  /// all the slices with four plain loads, and the points' places and weights are reckoned once
  /// for all of them. Each sample is `pointOnLine`'s, so the values are `line`'s.
  /// With `widest`, the points whose pixels are all inner take the 512-bit vectors where the
  /// processor has them, giving the same values.
  WIDE_VECTORS static void linesSideBySide(std::span<const SliceSampler* const> lanes,
                                           const std::int16_t* interleaved, std::int16_t* const* to,
                                           int count, std::array<double, 2> start,
                                           std::array<double, 2> step, bool widest = true);

  /// The points of a line that `linesSideBySide` samples, reckoned once for all its slices: the
  /// index of each one's pixel among the interleaved values, its weights along the row as a pair,
  /// that of the row under in the upper 16 bits (`weightUnder`) and twice it in the lower
  /// (`twiceUnder`), as `sampledPairs` takes them, and its kind: whether the weight along the row
  /// is 0.
  struct Places {
    enum Kind : std::int32_t { kWholeWeights, kWeightsLessOne, kAir, kOuter };
    std::vector<std::int32_t> index, alongU, weightUnder, twiceUnder, kind;

    /// Room for `count` points and those that the prefetch looks ahead to, which lie on index 0.
    void take(int count) {
      const std::size_t size = static_cast<std::size_t>(count) + kAhead + kLanes;
      for (auto* values : {&index, &alongU, &weightUnder, &twiceUnder, &kind}) {
        if (values->size() < size) values->resize(size);
      }
      std::fill(index.begin() + count, index.begin() + static_cast<std::ptrdiff_t>(size), 0);
    }
    void set(int m, const std::array<std::int32_t, 5>& place) {
      index[m] = place[0], alongU[m] = place[1], weightUnder[m] = place[2];
      twiceUnder[m] = place[3], kind[m] = place[4];
    }
  };

  /// The n-th point of `line` as `Places` holds it, on the slice of `columns` x `rows` pixels.
  static std::array<std::int32_t, 5> placeOf(const FixedLine& line, int columns, int rows, int n);

  /// `placeOf` of the points 0 to `count` - 1, eight at a time, in 32 bits as `lineWide`.
  WIDE_VECTORS static void placesWide(const FixedLine& line, int columns, int rows, int count,
                                      Places& places);

  /// The slices that `linesSideBySide` takes at once.
  static constexpr int kLanes = 16;

  /// Whether the indices of `pixels` interleaved, and of the next pixel, fit `Places`.
  static bool fitsSideBySide(std::size_t pixels) {
    return (pixels + 1) * kLanes < static_cast<std::size_t>(std::numeric_limits<int>::max());
  }
  /// How many points ahead `linesSideBySide` asks for the pixels.
  static constexpr int kAhead = 64;

  /// Pixels `from` to `end` (a multiple of `kLanes`, or the slices' end) of `slices` into
  /// `to` as `linesSideBySide` takes them; past the caches where `to` lies on 32 bytes.
  WIDE_VECTORS static void interleave(std::span<const std::int16_t* const> slices, std::int16_t* to,
                                      std::size_t from, std::size_t end);

  /// `interleave` of up to `kLanes` slices' stored samples, each turned into its grey values by
  /// its own `lanes` on the way, so that the grey values are never written apart: the values of
  /// `SampleLanes::greyValue`. All `lanes` go up, or all down, and all have padding or none.
  /// With `widest`, the 512-bit vectors turn 32 samples at a time where the processor has them,
  /// and stream them past the caches where `to` lies on 32 bytes; the wider vectors write them
  /// through the caches. Returns how many values were held at an end of 16 bits.
  WIDE_VECTORS static std::size_t interleaveStored(std::span<const std::uint16_t* const> slices,
                                                   std::span<const SampleLanes> lanes,
                                                   std::int16_t* to, std::size_t from,
                                                   std::size_t end, bool widest = true);

  /// Whether `linesSideBySide` takes points this far apart from the interleaved values alone.
  static bool stepsSideBySide(std::array<double, 2> step) {
    return std::max(std::abs(step[0]), std::abs(step[1])) <= kLargestStep;
  }

 private:
  /// The points `from` to `end` of a row that `linesSideBySide` walks, and where they go.
  struct SideBySide {
    const std::int16_t* interleaved;
    std::int16_t* const* to;
    std::ptrdiff_t lanes;
    int from, end, columns, rows;
    const FixedLine* line;
    const Places* places;
  };
  WIDE_VECTORS [[gnu::always_inline]] static __m256i pointSideBySide(const SideBySide& walk, int m);
  WIDE_VECTORS [[gnu::always_inline]] static void storeSideBySide(const SideBySide& walk,
                                                                  __m256i* block, int n,
                                                                  int points);
  WIDE_VECTORS static void walkSideBySideWide(const SideBySide& walk);
  WIDE_VECTORS [[gnu::always_inline]] static void blockWide(const SideBySide& walk, int n);
  WIDEST_VECTORS static void walkSideBySideWidest(const SideBySide& walk);
  WIDEST_VECTORS [[gnu::always_inline]] static __m512i samplesWidest(const std::int16_t* at,
                                                                     std::ptrdiff_t below,
                                                                     __m512i pairing,
                                                                     const Places& places, int m);
  WIDEST_VECTORS [[gnu::always_inline]] static void blockWidest(const SideBySide& walk,
                                                                __m512i pairing, int n);
  WIDEST_VECTORS [[gnu::always_inline]] static void storeWidest(const SideBySide& walk,
                                                                const __m512i* samples, int n);
  template <bool up, bool padded>
  WIDEST_VECTORS static std::size_t interleaveStoredWidest(const std::uint16_t* const* samples,
                                                           const SampleLanes* const* lanes,
                                                           std::int16_t* to, std::size_t& p,
                                                           std::size_t end, bool aligned);
  template <bool up, bool padded>
  WIDE_VECTORS static std::size_t interleaveStoredAs(std::span<const std::uint16_t* const> slices,
                                                     std::span<const SampleLanes> lanes,
                                                     std::int16_t* to, std::size_t from,
                                                     std::size_t end, bool widest);
#endif

 private:
  [[gnu::always_inline]] double pixel(int i, int j) const {
    const bool inside = i >= 0 && i < m_columns && j >= 0 && j < m_rows;
    return inside ? m_pixels[static_cast<std::ptrdiff_t>(j) * m_columns + i] : kAirGrey;
  }

  const std::int16_t* m_pixels;
  int m_columns, m_rows;
  bool m_empty;
};
