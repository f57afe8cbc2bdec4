#include "slicing/axis_sampling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <utility>
#include <vector>

namespace {

/// The input voxels that one output index along one axis takes, with their weights.
struct Taps {
  std::array<std::int64_t, 4> offsets{};
  std::array<double, 4> weights{};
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

/// The sums along input rows, each over the taps of every column, for the rows asked for last.
class RowSums {
 public:
  // The columns in blocks of this many, whose sums stay in registers.
  static constexpr std::size_t kBlock = 8;

  RowSums(const AxisSampling& sampling, const AxisTable& columns)
      : m_sampling(sampling),
        m_step(sampling.volumeSteps[columns.axis]),
        m_taps(sampling.cubic ? 4 : 2),
        m_width((columns.taps.size() + kBlock - 1) / kBlock * kBlock),
        m_line(columns.voxels) {
    for (int tap = 0; tap < m_taps; ++tap) {
      m_at[tap].resize(m_width);
      m_weights[tap].resize(m_width);
      for (std::size_t x = 0; x < columns.taps.size(); ++x) {
        m_at[tap][x] = static_cast<int>(columns.taps[x].offsets[tap] / m_step);
        m_weights[tap][x] = columns.taps[x].weights[tap];
      }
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

  // Each tap's products are added in the order of the taps, two columns at a time.
  void fill(std::int64_t offset, std::vector<double>& sums) {
    const std::int16_t* const row = m_sampling.volume + offset;
    for (std::size_t i = 0; i < m_line.size(); ++i) m_line[i] = row[i * m_step];
    const auto product = [this](int tap, std::size_t x) {
      const int* at = &m_at[tap][x];
      return pairAt(&m_weights[tap][x]) * Pair{m_line[at[0]], m_line[at[1]]};
    };
    for (std::size_t x = 0; x < m_width; x += 2) {
      Pair sum = product(0, x) + product(1, x);
      if (m_taps == 4) sum = sum + product(2, x) + product(3, x);
      std::memcpy(&sums[x], &sum, sizeof(sum));
    }
  }

  const AxisSampling& m_sampling;
  const std::int64_t m_step;
  const int m_taps;
  const std::size_t m_width;
  std::array<std::vector<int>, 4> m_at;
  std::array<std::vector<double>, 4> m_weights;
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
  static_assert(RowSums::kBlock == 8);
  for (int first = 0; first < columns; first += 8) {
    Pair a{}, b{}, c{}, d{};
    for (std::size_t term = 0; term < weights.size(); ++term) {
      const Pair weight{weights[term], weights[term]};
      const double* const row = rows[term] + first;
      a += weight * pairAt(row);
      b += weight * pairAt(row + 2);
      c += weight * pairAt(row + 4);
      d += weight * pairAt(row + 6);
    }
    const double sums[8] = {a[0], a[1], b[0], b[1], c[0], c[1], d[0], d[1]};
    const int count = std::min(8, columns - first);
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

  RowSums sums(sampling, columns);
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
    sumRows(weights, terms, width, voxel);
    std::fill_n(voxel + width, xEnd - columns.last, sampling.background);
  }
}
