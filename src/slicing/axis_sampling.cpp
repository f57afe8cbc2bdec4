#include "slicing/axis_sampling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

/// The input voxels that one output index along one axis takes, with their weights.
struct Taps {
  std::array<std::int64_t, 4> offsets{};
  std::array<double, 4> weights{};
  int first = 0;  ///< The first tap's index from the volume's edge, before the border clamps it.
};

/// The taps of the piece's indices along one output axis, and the indices whose samples lie
/// within the volume or its border.
struct AxisTable {
  int axis = 0;    ///< Of the volume.
  int voxels = 0;  ///< Along that axis.
  int first = 0;
  int last = -1;
  std::vector<Taps> taps;  ///< From the first index.

  bool inside(int index) const { return index >= first && index <= last; }
  const Taps& at(int index) const { return taps[index - first]; }
};

// Catmull-Rom, in the order of operations of VTK's kernel, so that sums come out alike.
std::array<double, 4> cubicWeights(double f) {
  const double fm1 = f - 1;
  const double fd = f * 0.5;
  const double ft3 = f * 3;
  return {-fd * fm1 * fm1, ((ft3 - 2) * fd - 1) * fm1, -((ft3 - 4) * f - 1) * fd, fd * f * fm1};
}

// VTK finds the voxel below a position and its fraction from the sum with 1.5 times 2^36, which
// leaves the fraction in steps of 2^-16; the weights follow the fraction, so it is found alike.
constexpr double kFloorShift = 103079215104.0;

std::pair<int, double> splitPosition(double position) {
  const double shifted = position + kFloorShift;
  const auto whole = static_cast<std::int64_t>(shifted);
  return {static_cast<int>(whole - static_cast<std::int64_t>(kFloorShift)), shifted - whole};
}

AxisTable tableOf(const AxisSampling& sampling, int outputAxis) {
  const double* matrix = sampling.indexMatrix;
  int axis = 0;
  while (matrix[4 * axis + outputAxis] == 0) ++axis;
  const double scale = matrix[4 * axis + outputAxis];
  const double shift = matrix[4 * axis + 3];
  const int low = sampling.volumeExtent[2 * axis];
  const int high = sampling.volumeExtent[2 * axis + 1];
  const std::int64_t step = sampling.volumeSteps[axis];

  AxisTable table;
  table.axis = axis;
  table.voxels = high - low + 1;
  for (int index = sampling.piece[2 * outputAxis]; index <= sampling.piece[2 * outputAxis + 1];
       ++index) {
    const double position = shift + index * scale;
    if (!(position >= low - sampling.border && position <= high + sampling.border)) continue;
    if (table.taps.empty()) table.first = index;
    table.last = index;
    const auto [whole, f] = splitPosition(position);
    const int start = whole - (sampling.cubic ? 1 : 0);
    Taps taps;
    taps.first = start - low;
    for (int tap = 0; tap < (sampling.cubic ? 4 : 2); ++tap) {
      taps.offsets[tap] = (std::clamp(start + tap, low, high) - low) * step;
    }
    taps.weights = sampling.cubic ? cubicWeights(f) : std::array{1 - f, f, 0.0, 0.0};
    table.taps.push_back(taps);
  }
  return table;
}

// Halves go up, in the same steps of 2^-16.
std::int16_t toVoxel(double value) {
  using Limits = std::numeric_limits<std::int16_t>;
  const double shifted =
      std::clamp<double>(value, Limits::lowest(), Limits::max()) + kFloorShift + 0.5;
  return static_cast<std::int16_t>(static_cast<std::int64_t>(shifted) -
                                   static_cast<std::int64_t>(kFloorShift));
}

// Two doubles that the processor adds and multiplies at once, as it would any one of them.
using Pair = double __attribute__((vector_size(16)));

Pair pairAt(const double* values) {
  Pair pair;
  std::memcpy(&pair, values, sizeof(pair));
  return pair;
}

#if defined(__x86_64__)
#define WIDE_VECTORS __attribute__((target("avx2")))

// Four doubles at once. The products and sums are those of the portable path, lane by lane, so the
// values do not depend on the processor.
bool hasWideVectors() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

/// The sums of the taps of four columns, each the products in the order of the taps: the four
/// columns' products are turned so that each tap's lie in one register.
WIDE_VECTORS void sumCubicTapsWide(const double* line, const int* starts, const double* weights,
                                   std::size_t width, double* sums) {
  for (std::size_t x = 0; x < width; x += 4, weights += 16) {
    __m256d p[4];
    for (int c = 0; c < 4; ++c) {
      p[c] = _mm256_mul_pd(_mm256_loadu_pd(weights + 4 * c), _mm256_loadu_pd(line + starts[x + c]));
    }
    const __m256d low01 = _mm256_unpacklo_pd(p[0], p[1]), high01 = _mm256_unpackhi_pd(p[0], p[1]);
    const __m256d low23 = _mm256_unpacklo_pd(p[2], p[3]), high23 = _mm256_unpackhi_pd(p[2], p[3]);
    __m256d sum = _mm256_add_pd(_mm256_permute2f128_pd(low01, low23, 0x20),
                                _mm256_permute2f128_pd(high01, high23, 0x20));
    sum = _mm256_add_pd(sum, _mm256_permute2f128_pd(low01, low23, 0x31));
    sum = _mm256_add_pd(sum, _mm256_permute2f128_pd(high01, high23, 0x31));
    _mm256_storeu_pd(sums + x, sum);
  }
}

WIDE_VECTORS void lineOfRowWide(const std::int16_t* row, std::size_t count, double* line) {
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i wide =
        _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)));
    _mm256_storeu_pd(line + i, _mm256_cvtepi32_pd(_mm256_castsi256_si128(wide)));
    _mm256_storeu_pd(line + i + 4, _mm256_cvtepi32_pd(_mm256_extracti128_si256(wide, 1)));
  }
  for (; i < count; ++i) line[i] = row[i];
}

/// As `toVoxel`, for four values: clamped, shifted and floored alike.
WIDE_VECTORS __m128i toVoxelsWide(__m256d values) {
  const __m256d shift = _mm256_set1_pd(kFloorShift);
  values = _mm256_max_pd(_mm256_min_pd(values, _mm256_set1_pd(32767)), _mm256_set1_pd(-32768));
  values = _mm256_add_pd(_mm256_add_pd(values, shift), _mm256_set1_pd(0.5));
  values = _mm256_sub_pd(_mm256_floor_pd(values), shift);
  return _mm256_cvttpd_epi32(values);
}

WIDE_VECTORS void storeVoxelsWide(__m256d low, __m256d high, std::int16_t* to) {
  _mm_store_si128(reinterpret_cast<__m128i*>(to),
                  _mm_packs_epi32(toVoxelsWide(low), toVoxelsWide(high)));
}

/// `sumRows` for 32 columns at once.
WIDE_VECTORS void sumRowsWide(std::span<const double> weights, std::span<const double* const> rows,
                              int columns, std::int16_t* out) {
  for (int first = 0; first < columns; first += 32) {
    __m256d a = _mm256_setzero_pd(), b = a, c = a, d = a, e = a, f = a, g = a, h = a;
    for (std::size_t term = 0; term < weights.size(); ++term) {
      const __m256d weight = _mm256_set1_pd(weights[term]);
      const double* const row = rows[term] + first;
      a = _mm256_add_pd(a, _mm256_mul_pd(weight, _mm256_loadu_pd(row)));
      b = _mm256_add_pd(b, _mm256_mul_pd(weight, _mm256_loadu_pd(row + 4)));
      c = _mm256_add_pd(c, _mm256_mul_pd(weight, _mm256_loadu_pd(row + 8)));
      d = _mm256_add_pd(d, _mm256_mul_pd(weight, _mm256_loadu_pd(row + 12)));
      e = _mm256_add_pd(e, _mm256_mul_pd(weight, _mm256_loadu_pd(row + 16)));
      f = _mm256_add_pd(f, _mm256_mul_pd(weight, _mm256_loadu_pd(row + 20)));
      g = _mm256_add_pd(g, _mm256_mul_pd(weight, _mm256_loadu_pd(row + 24)));
      h = _mm256_add_pd(h, _mm256_mul_pd(weight, _mm256_loadu_pd(row + 28)));
    }
    alignas(32) std::int16_t voxels[32];
    storeVoxelsWide(a, b, voxels);
    storeVoxelsWide(c, d, voxels + 8);
    storeVoxelsWide(e, f, voxels + 16);
    storeVoxelsWide(g, h, voxels + 24);
    std::memcpy(out + first, voxels, sizeof(std::int16_t) * std::min(32, columns - first));
  }
}
#else
bool hasWideVectors() { return false; }
#endif

/// The sums along input rows, each over the taps of every column, for the rows asked for last.
class RowSums {
 public:
  // The columns in blocks of this many, whose sums stay in registers.
  static constexpr std::size_t kBlock = 32;

  RowSums(const AxisSampling& sampling, const AxisTable& columns, bool wide)
      : m_sampling(sampling),
        m_step(sampling.volumeSteps[columns.axis]),
        m_taps(sampling.cubic ? 4 : 2),
        m_width((columns.taps.size() + kBlock - 1) / kBlock * kBlock),
        m_voxels(columns.voxels),
        m_wide(wide) {
    // The line is padded with its edge voxels so far that every tap lies on it, as the border
    // would clamp it; the taps of a column are then neighbours.
    int lowest = 0, highest = m_voxels - 1;
    for (const Taps& taps : columns.taps) {
      lowest = std::min(lowest, taps.first);
      highest = std::max(highest, taps.first + m_taps - 1);
    }
    m_before = -lowest;
    m_line.resize(m_before + highest + 1);
    m_starts.resize(m_width);
    m_weights.resize(m_width * m_taps);
    for (std::size_t x = 0; x < columns.taps.size(); ++x) {
      m_starts[x] = columns.taps[x].first + m_before;
      std::copy_n(columns.taps[x].weights.begin(), m_taps, &m_weights[x * m_taps]);
    }
  }

  /// Valid until `kRows` other rows have been asked for; padded to whole blocks.
  const double* row(std::int64_t offset) {
    ++m_time;
    const auto found = std::ranges::find(m_offsets, offset);
    std::size_t slot = found - m_offsets.begin();
    if (found == m_offsets.end()) {
      if (m_offsets.size() < kRows) {
        m_offsets.push_back(offset);
        m_used.push_back(0);
        m_rows.emplace_back(m_width);
      } else {
        slot = std::ranges::min_element(m_used) - m_used.begin();
        m_offsets[slot] = offset;
      }
      fill(offset, m_rows[slot]);
    }
    m_used[slot] = m_time;
    return m_rows[slot].data();
  }

 private:
  // The sixteen rows that a cubic sample between two slices takes, for this output row and the
  // one before.
  static constexpr std::size_t kRows = 32;

  // Each column's products are added in the order of its taps.
  void fill(std::int64_t offset, std::vector<double>& sums) {
    const std::int16_t* const row = m_sampling.volume + offset;
    double* const line = m_line.data() + m_before;
#if defined(__x86_64__)
    if (m_wide && m_step == 1) {
      lineOfRowWide(row, m_voxels, line);
    } else
#endif
    {
      for (int i = 0; i < m_voxels; ++i) line[i] = row[i * m_step];
    }
    std::fill(m_line.begin(), m_line.begin() + m_before, line[0]);
    std::fill(line + m_voxels, m_line.data() + m_line.size(), line[m_voxels - 1]);
#if defined(__x86_64__)
    if (m_wide && m_taps == 4) {
      return sumCubicTapsWide(m_line.data(), m_starts.data(), m_weights.data(), m_width,
                              sums.data());
    }
#endif
    if (m_taps == 4) {
      for (std::size_t x = 0; x < m_width; x += 2) {
        const double* const w = &m_weights[4 * x];
        const double* const first = &m_line[m_starts[x]];
        const double* const second = &m_line[m_starts[x + 1]];
        const Pair a = pairAt(w) * pairAt(first), b = pairAt(w + 2) * pairAt(first + 2);
        const Pair c = pairAt(w + 4) * pairAt(second), d = pairAt(w + 6) * pairAt(second + 2);
        Pair sum = Pair{a[0], c[0]} + Pair{a[1], c[1]};
        sum = sum + Pair{b[0], d[0]};
        sum = sum + Pair{b[1], d[1]};
        std::memcpy(&sums[x], &sum, sizeof(sum));
      }
    } else {
      for (std::size_t x = 0; x < m_width; x += 2) {
        const double* const w = &m_weights[2 * x];
        const Pair a = pairAt(w) * pairAt(&m_line[m_starts[x]]);
        const Pair b = pairAt(w + 2) * pairAt(&m_line[m_starts[x + 1]]);
        const Pair sum = Pair{a[0], b[0]} + Pair{a[1], b[1]};
        std::memcpy(&sums[x], &sum, sizeof(sum));
      }
    }
  }

  const AxisSampling& m_sampling;
  const std::int64_t m_step;
  const int m_taps;
  const std::size_t m_width;
  const int m_voxels;
  const bool m_wide;
  int m_before = 0;               ///< Edge voxels before the line's first.
  std::vector<int> m_starts;      ///< Each column's first tap on the padded line.
  std::vector<double> m_weights;  ///< Each column's, one after the other.
  std::vector<double> m_line;
  std::vector<std::int64_t> m_offsets;
  std::vector<std::uint64_t> m_used;
  std::vector<std::vector<double>> m_rows;
  std::uint64_t m_time = 0;
};

/// One output row's values: for each column the sum of the weighted row sums, in the order of the
/// rows, which is VTK's. A block of columns keeps its sums in registers.
void sumRows(std::span<const double> weights, std::span<const double* const> rows, int columns,
             std::int16_t* out) {
  static_assert(RowSums::kBlock % 16 == 0);
  for (int first = 0; first < columns; first += 16) {
    Pair a{}, b{}, c{}, d{}, e{}, f{}, g{}, h{};
    for (std::size_t term = 0; term < weights.size(); ++term) {
      const Pair weight{weights[term], weights[term]};
      const double* const row = rows[term] + first;
      a += weight * pairAt(row);
      b += weight * pairAt(row + 2);
      c += weight * pairAt(row + 4);
      d += weight * pairAt(row + 6);
      e += weight * pairAt(row + 8);
      f += weight * pairAt(row + 10);
      g += weight * pairAt(row + 12);
      h += weight * pairAt(row + 14);
    }
    const double sums[16] = {a[0], a[1], b[0], b[1], c[0], c[1], d[0], d[1],
                             e[0], e[1], f[0], f[1], g[0], g[1], h[0], h[1]};
    const int count = std::min(16, columns - first);
    for (int k = 0; k < count; ++k) out[first + k] = toVoxel(sums[k]);
  }
}

}  // namespace

bool samplesAlongAxes(const double indexMatrix[16], const int piece[6]) {
  if (piece[4] != piece[5]) return false;
  if (indexMatrix[12] != 0 || indexMatrix[13] != 0 || indexMatrix[14] != 0 ||
      indexMatrix[15] != 1) {
    return false;
  }
  for (int column = 0; column < 3; ++column) {
    int used = 0;
    for (int row = 0; row < 3; ++row) used += indexMatrix[4 * row + column] != 0;
    if (used != 1) return false;
  }
  return true;
}

void sampleAlongAxes(const AxisSampling& sampling, std::int16_t* out, std::int64_t rowStep) {
  const AxisTable columns = tableOf(sampling, 0);
  const AxisTable rows = tableOf(sampling, 1);
  const AxisTable slices = tableOf(sampling, 2);
  const auto& [xBegin, xEnd, yBegin, yEnd, z, zEnd] = sampling.piece;
  const int taps = sampling.cubic ? 4 : 2;

  const bool wide = sampling.wideVectors && hasWideVectors();
  RowSums sums(sampling, columns, wide);
  const int width = static_cast<int>(columns.taps.size());
  std::vector<double> weights;
  std::vector<const double*> terms;
  for (int y = yBegin; y <= yEnd; ++y, out += rowStep) {
    std::int16_t* voxel = out;
    if (!rows.inside(y) || !slices.inside(z) || width == 0) {
      std::fill_n(voxel, xEnd - xBegin + 1, sampling.background);
      continue;
    }
    weights.clear();
    terms.clear();
    const Taps& across = slices.at(z);
    const Taps& down = rows.at(y);
    for (int k = 0; k < taps; ++k) {
      if (across.weights[k] == 0) continue;
      for (int j = 0; j < taps; ++j) {
        weights.push_back(across.weights[k] * down.weights[j]);
        terms.push_back(sums.row(across.offsets[k] + down.offsets[j]));
      }
    }
    voxel = std::fill_n(voxel, columns.first - xBegin, sampling.background);
#if defined(__x86_64__)
    if (wide) {
      sumRowsWide(weights, terms, width, voxel);
    } else
#endif
    {
      sumRows(weights, terms, width, voxel);
    }
    std::fill_n(voxel + width, xEnd - columns.last, sampling.background);
  }
}
