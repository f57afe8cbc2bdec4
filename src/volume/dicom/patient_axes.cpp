#include "volume/dicom/patient_axes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "kernel/base/interval.h"
#include "volume/dicom/pixels.h"
#include "volume/dicom/stack_rows.h"

namespace {

using namespace dicom;
using Vector3 = CVector<double, 3>;

constexpr double kSliceSlack = StackPixels::kSliceSlack;

/// A layer of the grid this close to a slice, in slices, lies in it: the grid's origin, reckoned
/// from the slices' places, may leave every layer a few units in the last place off the slices,
/// and the other slice's share would move no sample by a millionth of a grey value.
constexpr double kInTheSlice = 1e-11;

std::array<Vector3, 3> axesOf(const DicomImageLocation& slice) {
  return {slice.rowDirection, slice.columnDirection, slice.getImagePlaneNormal()};
}

Vector3 patientAxis(const StackTurn& turn, int axis) {
  Vector3 direction(0, 0, 0);
  direction[turn.order[axis]] = turn.reversed[axis] ? -1 : 1;
  return direction;
}

/// Air at `count` voxels, four at a time: a third of a turned series' grid may be air, which a
/// store for each voxel would take longer to write than the samples.
void fillAir(std::int16_t* to, std::ptrdiff_t count) {
  static constexpr std::array<std::int16_t, 4> kFour{kAirGrey, kAirGrey, kAirGrey, kAirGrey};
  std::ptrdiff_t n = 0;
  for (; n + 4 <= count; n += 4) std::memcpy(to + n, kFour.data(), sizeof kFour);
  for (; n < count; ++n) to[n] = kAirGrey;
}

#if defined(__x86_64__)
#define WIDE_VECTORS __attribute__((target("avx2")))

bool hasWideVectors() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

/// One slice's grey values where the stack's row and column coordinates are `u` and `v`.
class SliceSampler {
 public:
  SliceSampler(const std::vector<std::int16_t>& pixels, int columns, int rows)
      : m_pixels(pixels.data()), m_columns(columns), m_rows(rows), m_empty(pixels.empty()) {}

  /// Rounded samples at `count` points along a line, the coordinates of the n-th point being
  /// `c + n * step`, less the slice's `offset`. The points' places are kept in fixed point and
  /// stepped along the line; a sample's weights are whole 1/32768ths of a pixel, the nearest to
  /// its place, and the sums are reckoned in integers, exactly but for a last rounding down below
  /// 1/32768 of a grey value, then rounded half away from zero as `roundedVoxel`. So a sample lies
  /// within |difference of neighbours| / 65536 of the exact bilinear value on each of the two
  /// axes before it is rounded, and the wide and the portable paths give the same values.
  void line(std::int16_t* to, int count, std::array<double, 2> c, std::array<double, 2> step,
            std::array<double, 2> offset, bool wide = true) const {
    if (m_empty) {
      fillAir(to, count);
      return;
    }
    const std::array<double, 2> start{c[0] - offset[0], c[1] - offset[1]};
    if (std::max(std::abs(step[0]), std::abs(step[1])) > kLargestStep) {
      // Points so far apart take at most a few of the slice's pixels: each is a line of its own.
      for (int n = 0; n < count; ++n) {
        line(to + n, 1, {start[0] + n * step[0], start[1] + n * step[1]}, {0, 0}, {0, 0}, wide);
      }
      return;
    }
    // Only the points about the slice are stepped; those beyond it by a pixel or more are air.
    const auto [fromU, endU] = pointsWithin(start[0], step[0], m_columns, count);
    const auto [fromV, endV] = pointsWithin(start[1], step[1], m_rows, count);
    const int first = std::max(fromU, fromV), end = std::max(first, std::min(endU, endV));
    fillAir(to, first);
    fillAir(to + end, count - end);
    if (first == end) return;
    FixedLine fixed;
    for (int axis = 0; axis < 2; ++axis) {
      // Half a weight's unit more, so that taking the whole units below gives the nearest.
      fixed.at[axis] = std::llround((start[axis] + first * step[axis]) * kPlaceUnits) +
                       (std::int64_t{1} << (kPlaceBits - kWeightBits - 1));
      fixed.step[axis] = std::llround(step[axis] * kPlaceUnits);
    }
    int n = first;
#if defined(__x86_64__)
    // The wide loop reckons places and the pixels' indices in 32 bits.
    if (wide && hasWideVectors() && m_columns >= 2 && m_rows >= 2 && m_columns < kWideLimit &&
        m_rows < kWideLimit && std::max(std::abs(step[0]), std::abs(step[1])) < kWideLimit / 8 &&
        (static_cast<std::int64_t>(m_rows) + 1) * m_columns < std::numeric_limits<int>::max()) {
      n = lineWide(to, first, end, fixed);
    }
#endif
    for (; n < end; ++n) to[n] = pointOnLine(fixed, n - first);
  }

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

  /// Of the points `a + n * d` for n in [0, count), those that may lie less than a pixel beyond
  /// [0, size - 1], with a pixel and a point to spare: [first, end).
  static std::pair<int, int> pointsWithin(double a, double d, int size, int count) {
    const double low = -2, high = size + 1;
    if (d == 0) return a > low && a < high ? std::pair{0, count} : std::pair{0, 0};
    double from = (low - a) / d, to = (high - a) / d;
    if (d < 0) std::swap(from, to);
    const auto clamped = [count](double n) {
      return static_cast<int>(std::clamp(n, 0.0, static_cast<double>(count)));
    };
    return {clamped(std::floor(from) - 1), clamped(std::ceil(to) + 2)};
  }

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
  /// `line` eight points at a time from `first`, the integers of `bilinear` lane by lane; a group
  /// of eight with a point on the slice's outer pixels is taken point by point. Returns the point
  /// that it reached.
  WIDE_VECTORS int lineWide(std::int16_t* to, int first, int end, const FixedLine& line) const {
    // The places of the points n to n + 3 and n + 4 to n + 7 in 64-bit lanes.
    __m256i u0 = placesAlong(line, 0, 0), u1 = placesAlong(line, 0, 2);
    __m256i v0 = placesAlong(line, 1, 0), v1 = placesAlong(line, 1, 2);
    const __m256i stepU = _mm256_set1_epi64x(8 * line.step[0]);
    const __m256i stepV = _mm256_set1_epi64x(8 * line.step[1]);
    const __m256i lastU = _mm256_set1_epi32(m_columns - 2), lastV = _mm256_set1_epi32(m_rows - 2);
    const __m256i beforeFirst = _mm256_set1_epi32(1 - kWhole);
    const __m256i pastU = _mm256_set1_epi32(m_columns * kWhole - 1);
    const __m256i pastV = _mm256_set1_epi32(m_rows * kWhole - 1);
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
      const __m128i values =
          samples(u, v, _mm256_and_si256(i, inside), _mm256_and_si256(j, inside));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n), _mm_blendv_epi8(air, values, within));
    }
    return n;
  }

  /// The rounded samples at eight places in 1/2^15 of a pixel, whose whole pixels `i` and `j` lie
  /// on the slice's inner pixels: `bilinear` lane by lane.
  WIDE_VECTORS [[gnu::always_inline]] __m128i samples(__m256i u, __m256i v, __m256i i,
                                                      __m256i j) const {
    const __m256i rest = _mm256_set1_epi32(kWhole - 1);
    const __m256i wu = _mm256_and_si256(u, rest), wv = _mm256_and_si256(v, rest);
    const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(j, _mm256_set1_epi32(m_columns)), i);
    // Each 32 bits hold a pixel and its right neighbour.
    const __m256i above = _mm256_i32gather_epi32(reinterpret_cast<const int*>(m_pixels), index, 2);
    const __m256i under =
        _mm256_i32gather_epi32(reinterpret_cast<const int*>(m_pixels + m_columns), index, 2);
    const __m256i alongU = weightPairs(wu), alongV = weightPairs(wv);
    const __m256i upper = withFirst(_mm256_madd_epi16(above, alongU), above);
    const __m256i lower = withFirst(_mm256_madd_epi16(under, alongU), under);
    const __m256i wholes =
        pairsOf(_mm256_srai_epi32(upper, kWeightBits), _mm256_srai_epi32(lower, kWeightBits));
    const __m256i rests = pairsOf(_mm256_and_si256(upper, rest), _mm256_and_si256(lower, rest));
    const __m256i value = _mm256_add_epi32(
        withFirst(_mm256_madd_epi16(wholes, alongV), wholes),
        _mm256_srli_epi32(withFirst(_mm256_madd_epi16(rests, alongV), rests), kWeightBits));
    // Half away from zero, in whole grey values.
    const __m256i rounded =
        _mm256_srai_epi32(_mm256_add_epi32(_mm256_add_epi32(value, _mm256_set1_epi32(kWhole / 2)),
                                           _mm256_cmpgt_epi32(_mm256_setzero_si256(), value)),
                          kWeightBits);
    const __m256i packed = _mm256_packs_epi32(rounded, rounded);
    return _mm256_castsi256_si128(_mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0)));
  }

  /// The places of the points 0, 1, 4, 5 from `first` or of 2, 3, 6, 7 from it along `axis`.
  WIDE_VECTORS [[gnu::always_inline]] static __m256i placesAlong(const FixedLine& line, int axis,
                                                                 int first) {
    const std::int64_t at = line.at[axis] + first * line.step[axis], step = line.step[axis];
    return _mm256_setr_epi64x(at, at + step, at + 4 * step, at + 5 * step);
  }

  /// The places in 1/2^15 of a pixel of the points 0 to 7, from their places in the two halves
  /// that `placesAlong` gives, in order.
  WIDE_VECTORS [[gnu::always_inline]] static __m256i lowerHalves(__m256i a, __m256i b) {
    constexpr int kDrop = kPlaceBits - kWeightBits;
    return _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(_mm256_srli_epi64(a, kDrop)),
                                                 _mm256_castsi256_ps(_mm256_srli_epi64(b, kDrop)),
                                                 _MM_SHUFFLE(2, 0, 2, 0)));
  }

  /// The two weights of an axis as 16-bit pairs, the first's less one, which `withFirst` adds.
  WIDE_VECTORS [[gnu::always_inline]] static __m256i weightPairs(__m256i w) {
    return _mm256_or_si256(_mm256_slli_epi32(w, 16),
                           _mm256_sub_epi32(_mm256_set1_epi32(kWhole - 1), w));
  }

  /// A sum of products of pairs with `weightPairs`, with the pairs' first values added.
  WIDE_VECTORS [[gnu::always_inline]] static __m256i withFirst(__m256i sum, __m256i pairs) {
    return _mm256_add_epi32(sum, _mm256_srai_epi32(_mm256_slli_epi32(pairs, 16), 16));
  }

  /// 16-bit pairs of the lower halves of `low` and `high`.
  WIDE_VECTORS [[gnu::always_inline]] static __m256i pairsOf(__m256i low, __m256i high) {
    return _mm256_blend_epi16(low, _mm256_slli_epi32(high, 16), 0xAA);
  }
#endif

  [[gnu::always_inline]] double pixel(int i, int j) const {
    const bool inside = i >= 0 && i < m_columns && j >= 0 && j < m_rows;
    return inside ? m_pixels[static_cast<std::ptrdiff_t>(j) * m_columns + i] : kAirGrey;
  }

  const std::int16_t* m_pixels;
  int m_columns, m_rows;
  bool m_empty;
};

/// The stack's coordinates (column, row, slice) as a linear function of a grid's indices.
struct StackCoordinates {
  std::array<double, 3> atFirst{};
  std::array<std::array<double, 3>, 3> perIndex{};  ///< [grid axis][stack axis]

  std::array<double, 3> at(int i, int j, int k) const {
    std::array<double, 3> c = atFirst;
    for (int a = 0; a < 3; ++a)
      c[a] += i * perIndex[0][a] + j * perIndex[1][a] + k * perIndex[2][a];
    return c;
  }
};

}  // namespace

bool StackTurn::isNearlyStraight(const std::array<double, 3>& spacing) const {
  return largestShift <= std::min(0.1, std::ranges::min(spacing) / 2);
}

StackTurn turnOfAxes(const std::array<Vector3, 3>& axes, const std::array<double, 3>& extents) {
  const auto agreement = [&](const std::array<int, 3>& order) {
    return std::abs(axes[0][order[0]]) + std::abs(axes[1][order[1]]) + std::abs(axes[2][order[2]]);
  };
  StackTurn turn;
  for (auto other = turn.order; std::ranges::next_permutation(other).found;) {
    if (agreement(other) > agreement(turn.order)) turn.order = other;
  }
  for (int axis = 0; axis < 3; ++axis) turn.reversed[axis] = axes[axis][turn.order[axis]] < 0;

  // The trace of the turn that leads from the patient's axes to the stack's.
  const double trace = agreement(turn.order);
  const auto degreesOf = [](double trace) {
    return std::acos(std::clamp((trace - 1) / 2, -1.0, 1.0)) * 180 / std::numbers::pi;
  };
  turn.degrees = degreesOf(trace);
  turn.wholeDegrees = degreesOf(axes[0][0] + axes[1][1] + axes[2][2]);

  for (int corner = 0; corner < 8; ++corner) {
    Vector3 shift(0, 0, 0);
    for (int axis = 0; axis < 3; ++axis) {
      const double half = extents[axis] / 2;
      shift += (axes[axis] - patientAxis(turn, axis)) * ((corner >> axis & 1) ? half : -half);
    }
    turn.largestShift = std::max(turn.largestShift, shift.length());
  }
  return turn;
}

StackTurn turnOf(const SliceStack& stack) {
  const DicomImageLocation& first = stack.slices.front();
  const std::array<int, 3> counts{first.file->columns(), first.file->rows(),
                                  static_cast<int>(stack.slices.size())};
  std::array<double, 3> extents{};
  for (int axis = 0; axis < 3; ++axis) extents[axis] = (counts[axis] - 1) * stack.spacing[axis];
  return turnOfAxes(axesOf(first), extents);
}

void sampleSliceRow(const std::vector<std::int16_t>& pixels, int columns, int rows,
                    std::int16_t* to, int count, std::array<double, 2> c,
                    std::array<double, 2> step, std::array<double, 2> offset, bool wide) {
  SliceSampler(pixels, columns, rows).line(to, count, c, step, offset, wide);
}

ImagePointer resampleOntoPatientAxes(const SliceStack& stack, const StackTurn& turn,
                                     const SliceReader& readSlice,
                                     const std::function<void(int percent)>& progress) {
  const DicomImageLocation& first = stack.slices.front();
  const std::array<Vector3, 3> axes = axesOf(first);
  const int columns = first.file->columns(), rows = first.file->rows();
  const int lastSlice = static_cast<int>(stack.slices.size()) - 1;
  const auto& spacing = stack.spacing;

  // Each slice may lie sideways of the first one's normal, as where the gantry was tilted.
  std::vector<std::array<double, 2>> offsets(stack.slices.size());
  std::array<Interval, 2> drift;
  std::array<Interval, 3> extent;
  for (std::size_t k = 0; k < offsets.size(); ++k) {
    const DicomImageLocation& slice = stack.slices[k];
    if (!slice.file) continue;
    for (int axis = 0; axis < 2; ++axis) {
      offsets[k][axis] = dot(slice.position - first.position, axes[axis]) / spacing[axis];
      drift[axis].include(offsets[k][axis] * spacing[axis]);
    }
    for (const double u : {0, columns - 1})
      for (const double v : {0, rows - 1}) {
        const Vector3 corner =
            slice.position + axes[0] * (u * spacing[0]) + axes[1] * (v * spacing[1]);
        for (int axis = 0; axis < 3; ++axis) extent[axis].include(corner[axis]);
      }
  }
  if (std::hypot(drift[0].length(), drift[1].length()) > std::max(lastSlice * spacing[2], 0.05)) {
    throw DicomError(DicomData::tr("The slices do not lie above one another. Reading aborted."));
  }

  // On the lattice of the first slice's first pixel, so that a slice that happens to lie along
  // the patient's axes keeps its values.
  VoxelGrid grid;
  for (int axis = 0; axis < 3; ++axis) {
    const int patient = turn.order[axis];
    const double step = spacing[axis], start = first.position[patient];
    const double low = start + std::floor((extent[patient].start - start) / step + 1e-6) * step;
    grid.spacing[patient] = step;
    grid.origin[patient] = low;
    grid.size[patient] = static_cast<int>(std::ceil((extent[patient].end - low) / step - 1e-6)) + 1;
  }

  StackCoordinates coordinates;
  const Vector3 origin(grid.origin[0], grid.origin[1], grid.origin[2]);
  for (int a = 0; a < 3; ++a) {
    coordinates.atFirst[a] = dot(origin - first.position, axes[a]) / spacing[a];
    for (int g = 0; g < 3; ++g)
      coordinates.perIndex[g][a] = grid.spacing[g] * axes[a][g] / spacing[a];
  }

  const std::size_t sliceCount = stack.slices.size();
  std::vector<std::vector<std::int16_t>> slices(sliceCount);
  std::vector<SliceSampler> samplers(sliceCount, SliceSampler(slices[0], columns, rows));
  StackPixels held{.columns = columns,
                   .rows = rows,
                   .slices = std::vector<const std::int16_t*>(sliceCount),
                   .offsets = offsets};

  // A row that keeps its slice coordinate, as every row does where the stack is turned about its
  // normal, takes the same slices all along: they are chosen once. The values are those of
  // `sampleRowAcrossSlices`, sum for sum.
  const auto fillRowInALayer = [&](std::int16_t* to, int count, const std::array<double, 3>& c,
                                   const std::array<double, 3>& step) {
    const double s = c[2];
    if (s < -kSliceSlack || s > lastSlice + kSliceSlack) {
      fillAir(to, count);
      return;
    }
    const int below = std::clamp(static_cast<int>(std::floor(s)), 0, lastSlice - 1);
    const double t = std::clamp(s - below, 0.0, 1.0);
    if (t <= kInTheSlice || t >= 1 - kInTheSlice) {
      const int k = t <= kInTheSlice ? below : below + 1;
      samplers[k].line(to, count, {c[0], c[1]}, {step[0], step[1]}, offsets[k]);
      return;
    }
    sampleRowBetweenSlices(held, below, t, to, 0, count, c, step);
  };

  // The slices that a layer of the grid takes: those about its least and its largest slice
  // coordinate, which lie at its corners. They move one way from layer to layer, so a slice that
  // the layers at hand no longer take is never taken again.
  const auto slicesOfLayers = [&](int bottom, int top) {
    Interval along;
    for (const int k : {bottom, top})
      for (const int j : {0, grid.size[1] - 1})
        for (const int i : {0, grid.size[0] - 1}) along.include(coordinates.at(i, j, k)[2]);
    return std::pair{std::clamp(static_cast<int>(std::floor(along.start)) - 1, 0, lastSlice),
                     std::clamp(static_cast<int>(std::ceil(along.end)) + 1, 0, lastSlice)};
  };

  const ImagePointer image = allocateImage(grid);
  const auto voxels = voxelsOf(*image);
  // Enough layers at a time to keep every core busy.
  const int layersAtOnce = std::max(16, 2 * parallelCores());
  for (int bottom = 0; bottom < grid.size[2]; bottom += layersAtOnce) {
    const int top = std::min(bottom + layersAtOnce, grid.size[2]) - 1;
    const auto [lowest, highest] = slicesOfLayers(bottom, top);
    for (int k = 0; k < static_cast<int>(sliceCount); ++k) {
      if ((k < lowest || k > highest) && !slices[k].empty()) {
        std::vector<std::int16_t>().swap(slices[k]);
        samplers[k] = SliceSampler(slices[k], columns, rows);
        held.slices[k] = nullptr;
      }
    }
    parallelFor(
        highest - lowest + 1,
        [&](int n) {
          const int k = lowest + n;
          if (!slices[k].empty() || !stack.slices[k].file) return;
          slices[k] = readSlice(k);
          samplers[k] = SliceSampler(slices[k], columns, rows);
          held.slices[k] = slices[k].empty() ? nullptr : slices[k].data();
        },
        1);
    parallelFor(
        top - bottom + 1,
        [&](int n) {
          const int k = bottom + n;
          std::int16_t* to = &voxels[k * grid.sliceVoxels()];
          const auto& step = coordinates.perIndex[0];
          for (int j = 0; j < grid.size[1]; ++j, to += grid.size[0]) {
            const std::array<double, 3> c = coordinates.at(0, j, k);
            if (step[2] == 0) {
              fillRowInALayer(to, grid.size[0], c, step);
            } else {
              sampleRowAcrossSlices(held, to, 0, grid.size[0], c, step);
            }
          }
        },
        1);
    progress(100 * (top + 1) / grid.size[2]);
  }
  return image;
}
