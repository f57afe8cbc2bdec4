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

namespace {

using namespace dicom;
using Vector3 = CVector<double, 3>;

/// Sampling points this far beyond the first or the last slice still take its values.
constexpr double kSliceSlack = 1e-6;

std::array<Vector3, 3> axesOf(const DicomImageLocation& slice) {
  return {slice.rowDirection, slice.columnDirection, slice.getImagePlaneNormal()};
}

Vector3 patientAxis(const StackTurn& turn, int axis) {
  Vector3 direction(0, 0, 0);
  direction[turn.order[axis]] = turn.reversed[axis] ? -1 : 1;
  return direction;
}

/// `std::floor` of a value above -1, without the library's call.
int floorAbove(double value) {
  const int whole = static_cast<int>(value);
  return whole - (value < whole);
}

/// `std::round` (halves away from zero) of a grey value, without the library's call and without
/// branches, whose outcome would be a toss of a coin for every voxel.
std::int16_t roundedVoxel(double value) {
  const int whole = static_cast<int>(value);
  const double rest = value - whole;
  const int rounded = whole + (rest >= 0.5) - (rest <= -0.5);
  return static_cast<std::int16_t>(std::clamp(rounded, -32768, 32767));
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

  // Inlined, so that the wide loop's points at the slice's edges are taken in its own instructions:
  // a call out of it into the portable code costs many times the sample.
  [[gnu::always_inline]] double at(double u, double v) const {
    if (m_empty || !(u > -1 && u < m_columns && v > -1 && v < m_rows)) return kAirGrey;
    const int i = floorAbove(u), j = floorAbove(v);
    const double fu = u - i, fv = v - j;
    double corners[4];
    if (i >= 0 && j >= 0 && i + 1 < m_columns && j + 1 < m_rows) {
      const std::int16_t* row = m_pixels + static_cast<std::ptrdiff_t>(j) * m_columns + i;
      corners[0] = row[0], corners[1] = row[1];
      corners[2] = row[m_columns], corners[3] = row[m_columns + 1];
    } else {
      corners[0] = pixel(i, j), corners[1] = pixel(i + 1, j);
      corners[2] = pixel(i, j + 1), corners[3] = pixel(i + 1, j + 1);
    }
    const double upper = corners[0] + fu * (corners[1] - corners[0]);
    const double lower = corners[2] + fu * (corners[3] - corners[2]);
    return upper + fv * (lower - upper);
  }

  /// Rounded samples at `count` points along a line, the coordinates of the n-th point being
  /// `c + n * step`, less the slice's `offset`: those of `at`, sum for sum.
  void line(std::int16_t* to, int count, std::array<double, 2> c, std::array<double, 2> step,
            std::array<double, 2> offset, bool wide = true) const {
    if (m_empty) {
      std::fill_n(to, count, kAirGrey);
      return;
    }
    int n = 0;
#if defined(__x86_64__)
    // The wide loop reckons the pixels' indices in 32 bits.
    if (wide && hasWideVectors() &&
        (static_cast<std::int64_t>(m_rows) + 1) * m_columns < std::numeric_limits<int>::max()) {
      n = lineWide(to, count, c, step, offset);
    }
#endif
    for (; n < count; ++n) to[n] = pointOnLine(n, c, step, offset);
  }

 private:
  /// The rounded sample at the n-th point of `line`.
  [[gnu::always_inline]] std::int16_t pointOnLine(int n, const std::array<double, 2>& c,
                                                  const std::array<double, 2>& step,
                                                  const std::array<double, 2>& offset) const {
    const double u = (c[0] + n * step[0]) - offset[0], v = (c[1] + n * step[1]) - offset[1];
    if (!(u >= 0 && v >= 0 && u < m_columns - 1 && v < m_rows - 1)) return roundedVoxel(at(u, v));
    const int i = static_cast<int>(u), j = static_cast<int>(v);
    const double fu = u - i, fv = v - j;
    const std::int16_t* row = m_pixels + static_cast<std::ptrdiff_t>(j) * m_columns + i;
    const double c0 = row[0], c1 = row[1], c2 = row[m_columns], c3 = row[m_columns + 1];
    const double upper = c0 + fu * (c1 - c0), lower = c2 + fu * (c3 - c2);
    return roundedVoxel(upper + fv * (lower - upper));
  }

#if defined(__x86_64__)
  /// `line` four points at a time, lane by lane the sums of `pointOnLine`; a group of four that
  /// leaves the slice's inner pixels is taken point by point. Returns how many points it did.
  WIDE_VECTORS int lineWide(std::int16_t* to, int count, const std::array<double, 2>& c,
                            const std::array<double, 2>& step,
                            const std::array<double, 2>& offset) const {
    const __m256d c0 = _mm256_set1_pd(c[0]), c1 = _mm256_set1_pd(c[1]);
    const __m256d step0 = _mm256_set1_pd(step[0]), step1 = _mm256_set1_pd(step[1]);
    const __m256d offset0 = _mm256_set1_pd(offset[0]), offset1 = _mm256_set1_pd(offset[1]);
    const __m256d lastU = _mm256_set1_pd(m_columns - 1), lastV = _mm256_set1_pd(m_rows - 1);
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1), half = _mm256_set1_pd(0.5);
    const __m256d minusOne = _mm256_set1_pd(-1), columns = _mm256_set1_pd(m_columns);
    const __m256d rows = _mm256_set1_pd(m_rows);
    const __m128i air = _mm_set1_epi16(kAirGrey);
    __m256d along = _mm256_setr_pd(0, 1, 2, 3);
    int n = 0;
    for (; n + 4 <= count; n += 4, along = _mm256_add_pd(along, _mm256_set1_pd(4))) {
      const __m256d u = _mm256_sub_pd(_mm256_add_pd(c0, _mm256_mul_pd(along, step0)), offset0);
      const __m256d v = _mm256_sub_pd(_mm256_add_pd(c1, _mm256_mul_pd(along, step1)), offset1);
      const __m256d inside = _mm256_and_pd(
          _mm256_and_pd(_mm256_cmp_pd(u, zero, _CMP_GE_OQ), _mm256_cmp_pd(v, zero, _CMP_GE_OQ)),
          _mm256_and_pd(_mm256_cmp_pd(u, lastU, _CMP_LT_OQ), _mm256_cmp_pd(v, lastV, _CMP_LT_OQ)));
      if (_mm256_movemask_pd(inside) != 0xF) {
        // Beyond the slice by a pixel or more, as where a row of the grid passes its corners.
        const __m256d beyond = _mm256_or_pd(_mm256_or_pd(_mm256_cmp_pd(u, minusOne, _CMP_NGT_UQ),
                                                         _mm256_cmp_pd(v, minusOne, _CMP_NGT_UQ)),
                                            _mm256_or_pd(_mm256_cmp_pd(u, columns, _CMP_NLT_UQ),
                                                         _mm256_cmp_pd(v, rows, _CMP_NLT_UQ)));
        if (_mm256_movemask_pd(beyond) == 0xF) {
          _mm_storel_epi64(reinterpret_cast<__m128i*>(to + n), air);
        } else {
          for (int k = n; k < n + 4; ++k) to[k] = pointOnLine(k, c, step, offset);
        }
        continue;
      }
      // The conversions between doubles and integers bound the loop: the whole parts are taken as
      // doubles, and the pixels' indices reckoned in them, exactly, and converted once.
      const __m256d i = _mm256_round_pd(u, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
      const __m256d j = _mm256_round_pd(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
      const __m256d fu = _mm256_sub_pd(u, i), fv = _mm256_sub_pd(v, j);
      const __m128i first = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(j, columns), i));
      // Each 32 bits hold a pixel and its right neighbour.
      alignas(16) int index[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(index), first);
      const auto pair = [&](int index) {
        int both;
        std::memcpy(&both, m_pixels + index, sizeof both);
        return both;
      };
      const __m128i above =
          _mm_setr_epi32(pair(index[0]), pair(index[1]), pair(index[2]), pair(index[3]));
      const __m128i below = _mm_setr_epi32(pair(index[0] + m_columns), pair(index[1] + m_columns),
                                           pair(index[2] + m_columns), pair(index[3] + m_columns));
      const __m256d p0 = _mm256_cvtepi32_pd(_mm_srai_epi32(_mm_slli_epi32(above, 16), 16));
      const __m256d p1 = _mm256_cvtepi32_pd(_mm_srai_epi32(above, 16));
      const __m256d p2 = _mm256_cvtepi32_pd(_mm_srai_epi32(_mm_slli_epi32(below, 16), 16));
      const __m256d p3 = _mm256_cvtepi32_pd(_mm_srai_epi32(below, 16));
      const __m256d upper = _mm256_add_pd(p0, _mm256_mul_pd(fu, _mm256_sub_pd(p1, p0)));
      const __m256d lower = _mm256_add_pd(p2, _mm256_mul_pd(fu, _mm256_sub_pd(p3, p2)));
      const __m256d value = _mm256_add_pd(upper, _mm256_mul_pd(fv, _mm256_sub_pd(lower, upper)));
      // As `roundedVoxel`: the whole part, one up or down for a rest of a half or more.
      const __m256d whole = _mm256_round_pd(value, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
      const __m256d rest = _mm256_sub_pd(value, whole);
      const __m256d rounded = _mm256_sub_pd(
          _mm256_add_pd(whole, _mm256_and_pd(_mm256_cmp_pd(rest, half, _CMP_GE_OQ), one)),
          _mm256_and_pd(_mm256_cmp_pd(rest, _mm256_sub_pd(zero, half), _CMP_LE_OQ), one));
      const __m128i voxels = _mm256_cvttpd_epi32(rounded);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(to + n), _mm_packs_epi32(voxels, voxels));
    }
    return n;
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
  const auto valueAt = [&](const std::array<double, 3>& c) {
    const double s = c[2];
    if (s < -kSliceSlack || s > lastSlice + kSliceSlack) return double{kAirGrey};
    const int below = std::clamp(static_cast<int>(std::floor(s)), 0, lastSlice - 1);
    const double t = std::clamp(s - below, 0.0, 1.0);
    const auto sample = [&](int k) {
      return samplers[k].at(c[0] - offsets[k][0], c[1] - offsets[k][1]);
    };
    if (t == 0) return sample(below);
    if (t == 1) return sample(below + 1);
    const double a = sample(below);
    return a + t * (sample(below + 1) - a);
  };

  // The n-th voxel of a row lies at `c + n * step`, with one rounding for each product and sum
  // however long the row.
  const auto fillRow = [&](std::int16_t* to, int count, const std::array<double, 3>& c,
                           const std::array<double, 3>& step) {
    for (int n = 0; n < count; ++n) {
      *to++ = roundedVoxel(valueAt({c[0] + n * step[0], c[1] + n * step[1], c[2] + n * step[2]}));
    }
  };
  // A row that keeps its slice coordinate, as every row does where the stack is turned about its
  // normal, takes the same slices all along: they are chosen once. The values are those of
  // `fillRow`, sum for sum.
  const auto fillRowInALayer = [&](std::int16_t* to, int count, const std::array<double, 3>& c,
                                   const std::array<double, 3>& step) {
    const double s = c[2];
    if (s < -kSliceSlack || s > lastSlice + kSliceSlack) {
      std::fill_n(to, count, kAirGrey);
      return;
    }
    const int below = std::clamp(static_cast<int>(std::floor(s)), 0, lastSlice - 1);
    const double t = std::clamp(s - below, 0.0, 1.0);
    if (t == 0 || t == 1) {
      const int k = t == 0 ? below : below + 1;
      samplers[k].line(to, count, {c[0], c[1]}, {step[0], step[1]}, offsets[k]);
      return;
    }
    const SliceSampler &lower = samplers[below], &upper = samplers[below + 1];
    const auto& lowerOffset = offsets[below];
    const auto& upperOffset = offsets[below + 1];
    for (int n = 0; n < count; ++n) {
      const double u = c[0] + n * step[0], v = c[1] + n * step[1];
      const double a = lower.at(u - lowerOffset[0], v - lowerOffset[1]);
      *to++ = roundedVoxel(a + t * (upper.at(u - upperOffset[0], v - upperOffset[1]) - a));
    }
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
      }
    }
    parallelFor(
        highest - lowest + 1,
        [&](int n) {
          const int k = lowest + n;
          if (!slices[k].empty() || !stack.slices[k].file) return;
          slices[k] = readSlice(k);
          samplers[k] = SliceSampler(slices[k], columns, rows);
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
              fillRow(to, grid.size[0], c, step);
            }
          }
        },
        1);
    progress(100 * (top + 1) / grid.size[2]);
  }
  return image;
}
