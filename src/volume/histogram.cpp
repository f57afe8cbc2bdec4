#include "volume/histogram.h"

#include <itkHistogram.h>
#include <itkImage.h>
#include <itkLinearInterpolateImageFunction.h>

#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <ranges>
#include <utility>

#include "volume/dicom/wide_vectors.h"
#include "volume/itk_view.h"
#include "volume/voxels.h"

namespace {

using Histogram = itk::Statistics::Histogram<double>;

/// The least and the largest value, eight at a time where the processor has the lanes: value by
/// value, each comparison waits for the last.
std::pair<int, int> rangeOf(std::span<const std::int16_t> voxels) {
  if (voxels.empty()) return {0, 0};
  int lowest = voxels.front(), highest = voxels.front();
  std::size_t done = 0;
#if defined(__x86_64__)
  constexpr std::size_t kLanes = 8;
  if (voxels.size() >= kLanes) {
    __m128i low = _mm_set1_epi16(voxels.front()), high = low;
    for (; done + kLanes <= voxels.size(); done += kLanes) {
      const __m128i values = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&voxels[done]));
      low = _mm_min_epi16(low, values);
      high = _mm_max_epi16(high, values);
    }
    alignas(16) std::array<std::int16_t, kLanes> lows, highs;
    _mm_store_si128(reinterpret_cast<__m128i*>(lows.data()), low);
    _mm_store_si128(reinterpret_cast<__m128i*>(highs.data()), high);
    lowest = *std::ranges::min_element(lows);
    highest = *std::ranges::max_element(highs);
  }
#endif
  for (; done < voxels.size(); ++done) {
    lowest = std::min<int>(lowest, voxels[done]);
    highest = std::max<int>(highest, voxels[done]);
  }
  return {lowest, highest};
}

Histogram::Pointer histogramOf(std::span<const std::int16_t> voxels) {
  constexpr unsigned kBins = 4096;
  const auto [lowest, highest] = rangeOf(voxels);
  Histogram::SizeType size(1);
  Histogram::MeasurementVectorType lower(1), upper(1);
  size[0] = kBins;
  lower[0] = lowest;
  upper[0] = highest;

  auto histogram = Histogram::New();
  histogram->SetMeasurementVectorSize(1);
  histogram->Initialize(size, lower, upper);
  const auto binOf = [&](int value) {
    return std::min((value - lowest) * kBins / std::max(highest - lowest, 1), kBins - 1);
  };
  std::vector<std::uint64_t> counts(kBins);
  const auto range = static_cast<std::size_t>(highest - lowest) + 1;
  if (voxels.size() < 4 * range) {
    for (const int value : voxels) ++counts[binOf(value)];
  } else {
    // A bin for each grey value found once: a division for each sample took more time than the
    // rest of the count.
    std::vector<std::uint16_t> bins(range);
    for (std::size_t offset = 0; offset < range; ++offset)
      bins[offset] = static_cast<std::uint16_t>(binOf(lowest + static_cast<int>(offset)));
    // Four counts of every bin, taken in turns: air fills a third of a turned volume's samples,
    // and each count of one bin would wait for the one before.
    constexpr std::size_t kTurns = 4;
    std::vector<std::uint64_t> turns(kTurns * kBins);
    const auto binAt = [&](std::size_t i) {
      return std::size_t{bins[static_cast<std::size_t>(voxels[i] - lowest)]};
    };
    std::size_t i = 0;
    for (; i + kTurns <= voxels.size(); i += kTurns) {
      for (std::size_t turn = 0; turn < kTurns; ++turn) ++turns[turn * kBins + binAt(i + turn)];
    }
    for (; i < voxels.size(); ++i) ++turns[binAt(i)];
    for (unsigned bin = 0; bin < kBins; ++bin) {
      for (std::size_t turn = 0; turn < kTurns; ++turn) counts[bin] += turns[turn * kBins + bin];
    }
  }
  for (unsigned bin = 0; bin < kBins; ++bin) histogram->SetFrequency(bin, counts[bin]);
  return histogram;
}

/// The quantiles of ITK's `Histogram::Quantile`, in its sums, from the counts summed once from
/// either end: its search sums them anew for every quantile, which took more time than the rest of
/// the statistics' 101 quantiles.
class Quantiles {
 public:
  explicit Quantiles(const Histogram& histogram) : m_histogram(histogram) {
    const std::size_t bins = histogram.Size();
    m_frequencies.resize(bins);
    m_fromBelow.resize(bins);
    m_fromAbove.resize(bins);
    m_total = static_cast<double>(histogram.GetTotalFrequency());
    double below = 0, above = 0;
    for (std::size_t n = 0; n < bins; ++n) {
      m_frequencies[n] = static_cast<double>(histogram.GetFrequency(n, 0));
      m_fromBelow[n] = below += m_frequencies[n];
    }
    for (std::size_t n = bins; n-- > 0;) m_fromAbove[n] = above += m_frequencies[n];
  }

  /// `Histogram::Quantile(0, p)`: the first bin from below whose count and those before it reach
  /// the share `p`, or for `p` from a half on the first from above, and the point within it by
  /// its count. The shares only grow bin by bin, so the bin is searched by halves.
  double operator()(double p) const {
    const std::size_t last = m_frequencies.size() - 1;
    const auto firstWhere = [last](const auto& goesOn) {
      const auto bins = std::views::iota(std::size_t{0}, last);
      const auto found = std::ranges::partition_point(bins, goesOn);
      return found == bins.end() ? last : *found;
    };
    if (p < 0.5) {
      const std::size_t n = firstWhere([&](std::size_t n) { return m_fromBelow[n] / m_total < p; });
      const double before = n > 0 ? m_fromBelow[n - 1] / m_total : 0.0;
      const double low = m_histogram.GetBinMin(0, n), high = m_histogram.GetBinMax(0, n);
      return low + ((p - before) / (m_frequencies[n] / m_total)) * (high - low);
    }
    const std::size_t n =
        last - firstWhere([&](std::size_t m) { return 1.0 - m_fromAbove[last - m] / m_total > p; });
    const double after = n < last ? 1.0 - m_fromAbove[n + 1] / m_total : 1.0;
    const double low = m_histogram.GetBinMin(0, n), high = m_histogram.GetBinMax(0, n);
    return high - ((after - p) / (m_frequencies[n] / m_total)) * (high - low);
  }

 private:
  const Histogram& m_histogram;
  std::vector<double> m_frequencies, m_fromBelow, m_fromAbove;
  double m_total = 0;
};

GreyStatistics statisticsOf(std::span<const std::int16_t> voxels) {
  const auto histogram = histogramOf(voxels);
  const Quantiles quantileOf(*histogram);
  const auto quantile = [&](double percent) {
    // At the very ends ITK divides by the count of a bin that may be empty.
    if (percent == 0) return histogram->GetBinMin(0, 0);
    if (percent == 100) return histogram->GetBinMax(0, histogram->Size() - 1);
    return quantileOf(percent / 100);
  };
  GreyStatistics result{{quantile(1), quantile(99.99)}, {quantile(2), quantile(99.9)}, {}};
  for (int percent = 0; percent <= 100; ++percent) {
    result.quantileList += QString("%1 %2\n").arg(percent).arg(quantile(percent));
  }
  return result;
}

}  // namespace

/// The copy that ITK's resampling would make with a linear interpolation along the image's own
/// axes, in its own sums: each row of samples runs from its first point's continuous index towards
/// the one past its end, and the sample is cut to a whole grey value.
struct LayeredHistogram::Sampling {
  using Interpolator = itk::LinearInterpolateImageFunction<ItkVolume, double>;
  using ContinuousIndex = itk::ContinuousIndex<double, 3>;

  explicit Sampling(vtkImageData& image) : input(itkViewOf(image)), copy(ItkVolume::New()) {
    const VoxelGrid grid = gridOf(image);
    samples = std::max(std::ranges::max(grid.size) / 6, 5);
    std::array<double, 3> spacing{};
    for (int axis = 0; axis < 3; ++axis)
      spacing[axis] = grid.spacing[axis] * grid.size[axis] / samples;
    copy->SetRegions(ItkVolume::SizeType::Filled(samples));
    copy->SetOrigin(grid.origin.data());
    copy->SetSpacing(spacing.data());
    interpolator->SetInputImage(input);
    values.resize(static_cast<std::size_t>(samples) * samples * samples);
    voxels = voxelsOf(image).data();
    size = {grid.size[0], grid.size[1], grid.size[2]};
    strides = {1, size[0], size[0] * size[1]};
    placeColumns();
  }

  /// Where each point of a row lies along x, reckoned as `sampleRowAlongX` reckons it.
  struct Column {
    std::ptrdiff_t base = 0;
    double distance = 0;
    bool across = false;
    bool inside = false;
  };

  /// The columns of the rows that start and end where the copy's first row does: every row,
  /// where the copy and the image share their axes and origin.
  void placeColumns() {
    const ContinuousIndex start = indexAt({{0, 0, 0}}), end = indexAt({{samples, 0, 0}});
    columnsFrom = {start[0], end[0]};
    const double first = interpolator->GetStartContinuousIndex()[0];
    const double last = interpolator->GetEndContinuousIndex()[0];
    columns.resize(static_cast<std::size_t>(samples));
    for (int x = 0; x < samples; ++x) {
      const double alpha = x / static_cast<double>(samples);
      const double at = start[0] + alpha * (end[0] - start[0]);
      Column& column = columns[static_cast<std::size_t>(x)];
      column.inside = at >= first && at < last;
      column.base = std::max<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(std::floor(at)), 0);
      column.distance = at - static_cast<double>(column.base);
      column.across = column.distance > 0 && column.base + 1 < size[0];
    }
    // The inside columns that have a voxel after their own, which the wide loop takes.
    const auto wide = [&](const Column& column) {
      return column.inside && column.base + 1 < size[0];
    };
    const auto begin = std::ranges::find_if(columns, wide);
    wideColumns = {
        static_cast<int>(begin - columns.begin()),
        static_cast<int>(std::find_if_not(begin, columns.end(), wide) - columns.begin())};
    for (const Column& column : columns) {
      columnBases.push_back(static_cast<std::int32_t>(column.base));
      columnWeights.push_back(column.across ? column.distance : 0.0);
    }
  }

  /// The continuous index in the image of the point of the copy at `index`.
  ContinuousIndex indexAt(const ItkVolume::IndexType& index) const {
    ItkVolume::PointType point;
    copy->TransformIndexToPhysicalPoint(index, point);
    ContinuousIndex at;
    input->TransformPhysicalPointToContinuousIndex(point, at);
    return at;
  }

  static constexpr short kOutside = -4;

  static short cut(double value) {
    return value <= -32768  ? short{-32768}
           : value >= 32767 ? short{32767}
                            : static_cast<short>(value);
  }

  void sampleRow(int z, int y) {
    short* to = values.data() + (static_cast<std::size_t>(z) * samples + y) * samples;
    ItkVolume::IndexType index{{0, y, z}};
    const ContinuousIndex start = indexAt(index);
    index[0] += samples;
    const ContinuousIndex end = indexAt(index);
    if (start[1] == end[1] && start[2] == end[2]) {
      sampleRowAlongX(start, end, to);
      return;
    }
    for (int x = 0; x < samples; ++x) {
      const double alpha = x / static_cast<double>(samples);
      ContinuousIndex at(start);
      for (unsigned axis = 0; axis < 3; ++axis) at[axis] += alpha * (end[axis] - start[axis]);
      if (!interpolator->IsInsideBuffer(at)) {
        *to++ = kOutside;
        continue;
      }
      *to++ = cut(interpolated(at));
    }
  }

  /// Whether each point's index along y depends on its y alone and its index along z on its z
  /// alone, as where the copy and the image both lie along the patient's axes.
  bool alongTheAxes() const {
    ItkVolume::DirectionType identity;
    identity.SetIdentity();
    return input->GetDirection() == identity && copy->GetDirection() == identity;
  }

  /// The rows of the image's layers that the rows of samples at `y` may read, as
  /// `sampleRowAlongX` takes them: the row at or before them and the next, or none where they lie
  /// outside.
  std::vector<int> rowsRead(int y) const {
    const double at = indexAt({{0, y, 0}})[1];
    if (!(at >= interpolator->GetStartContinuousIndex()[1] &&
          at < interpolator->GetEndContinuousIndex()[1])) {
      return {};
    }
    const auto below =
        static_cast<int>(std::max<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(std::floor(at)), 0));
    std::vector<int> rows{below};
    if (below + 1 < size[1]) rows.push_back(below + 1);
    return rows;
  }

  /// The value of every voxel of the image's rows that a row of samples from `row` reads, `along`
  /// y and z voxels on (0 where it takes one row only), where they all hold the same value, as the
  /// air beyond a tipped stack does: each sample inside is then that value, as every weighed
  /// difference in the sums is nought. Where the rows' first, middle and last voxels differ, as
  /// in a turned grid's rows that begin in air, nothing else is read; otherwise the search ends at
  /// the first difference.
  std::optional<short> oneValueOf(const std::int16_t* row,
                                  std::array<std::ptrdiff_t, 2> along) const {
    if (size[0] < 1) return std::nullopt;
    const std::ptrdiff_t last = size[0] - 1;
    const std::int16_t value = row[0];
    const std::array<const std::int16_t*, 4> rows{row, row + along[0], row + along[1],
                                                  row + along[0] + along[1]};
    for (const std::int16_t* other : rows) {
      if (other[0] != value || other[last / 2] != value || other[last] != value) {
        return std::nullopt;
      }
    }
    for (const std::int16_t* other : rows) {
      // Each voxel equal to the next: the row holds one value.
      if (std::memcmp(other, other + 1, static_cast<std::size_t>(last) * sizeof *other) != 0) {
        return std::nullopt;
      }
    }
    return value;
  }

  /// A row whose points share their places along y and z, as wherever the copy lies along the
  /// image's axes: what depends on those is found once for the row, and each point takes the
  /// sums of `interpolated` in their order. Returns the place after the row.
  short* sampleRowAlongX(const ContinuousIndex& start, const ContinuousIndex& end,
                         short* to) const {
    const ContinuousIndex& first = interpolator->GetStartContinuousIndex();
    const ContinuousIndex& last = interpolator->GetEndContinuousIndex();
    const auto isInside = [&](unsigned axis, double at) {
      return at >= first[axis] && at < last[axis];
    };
    if (!isInside(1, start[1]) || !isInside(2, start[2])) return std::fill_n(to, samples, kOutside);
    std::array<std::ptrdiff_t, 3> base{};
    std::array<double, 3> distance{};
    std::array<bool, 3> across{};
    const auto place = [&](int axis, double at) {
      base[axis] = std::max<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(std::floor(at)), 0);
      distance[axis] = at - static_cast<double>(base[axis]);
      across[axis] = distance[axis] > 0 && base[axis] + 1 < size[axis];
    };
    place(1, start[1]);
    place(2, start[2]);
    const std::int16_t* const row = voxels + base[1] * strides[1] + base[2] * strides[2];
    if (start[0] == columnsFrom[0] && end[0] == columnsFrom[1]) {
      if (const std::optional<short> value =
              oneValueOf(row, {across[1] ? strides[1] : 0, across[2] ? strides[2] : 0})) {
        for (int x = 0; x < samples; ++x)
          to[x] = columns[static_cast<std::size_t>(x)].inside ? *value : kOutside;
        return to + samples;
      }
      const auto sampleColumn = [&](const Column& column) {
        if (!column.inside) return kOutside;
        const std::int16_t* const corner = row + column.base;
        const auto alongX = [&](std::ptrdiff_t offset) {
          const double low = corner[offset];
          return column.across ? low + (corner[offset + 1] - low) * column.distance : low;
        };
        const auto alongY = [&](std::ptrdiff_t offset) {
          const double low = alongX(offset);
          return across[1] ? low + (alongX(offset + strides[1]) - low) * distance[1] : low;
        };
        const double low = alongY(0);
        return cut(across[2] ? low + (alongY(strides[2]) - low) * distance[2] : low);
      };
      int x = 0;
#if defined(__x86_64__)
      if (hasWideVectors()) {
        for (; x < wideColumns[0]; ++x) to[x] = sampleColumn(columns[static_cast<std::size_t>(x)]);
        // An axis that is not crossed takes its lower voxel twice, with no weight.
        x = columnsWide(row, {across[1] ? strides[1] : 0, across[2] ? strides[2] : 0},
                        {across[1] ? distance[1] : 0, across[2] ? distance[2] : 0}, to);
      }
#endif
      for (; x < samples; ++x) to[x] = sampleColumn(columns[static_cast<std::size_t>(x)]);
      return to + samples;
    }
    for (int x = 0; x < samples; ++x) {
      const double alpha = x / static_cast<double>(samples);
      const double at = start[0] + alpha * (end[0] - start[0]);
      if (!isInside(0, at)) {
        *to++ = kOutside;
        continue;
      }
      place(0, at);
      const std::int16_t* const corner = row + base[0];
      const auto alongX = [&](std::ptrdiff_t offset) {
        const double low = corner[offset];
        return across[0] ? low + (corner[offset + 1] - low) * distance[0] : low;
      };
      const auto alongY = [&](std::ptrdiff_t offset) {
        const double low = alongX(offset);
        return across[1] ? low + (alongX(offset + strides[1]) - low) * distance[1] : low;
      };
      const double low = alongY(0);
      *to++ = cut(across[2] ? low + (alongY(strides[2]) - low) * distance[2] : low);
    }
    return to;
  }

#if defined(__x86_64__)
  /// The columns `wideColumns` of a row of samples from `row`, four at a time, in the sums of
  /// `sampleRowAlongX`: along y and z `along` voxels on with `weights`. Returns the column that it
  /// reached.
  WIDE_VECTORS int columnsWide(const std::int16_t* row, std::array<std::ptrdiff_t, 2> along,
                               std::array<double, 2> weights, short* to) const {
    const __m256d weightY = _mm256_set1_pd(weights[0]), weightZ = _mm256_set1_pd(weights[1]);
    int x = wideColumns[0];
    for (; x + 4 <= wideColumns[1]; x += 4) {
      const __m256d weightX = _mm256_loadu_pd(&columnWeights[x]);
      const auto alongX = [&](std::ptrdiff_t offset) WIDE_VECTORS {
        // Each 32 bits hold a voxel and the next one along x: four loads, which take less time
        // than a gather.
        const auto pair = [&](int k) {
          std::int32_t values;
          std::memcpy(&values, row + offset + columnBases[x + k], sizeof values);
          return values;
        };
        const __m128i pairs = _mm_setr_epi32(pair(0), pair(1), pair(2), pair(3));
        const __m256d low = _mm256_cvtepi32_pd(_mm_srai_epi32(_mm_slli_epi32(pairs, 16), 16));
        return lerp(low, _mm256_cvtepi32_pd(_mm_srai_epi32(pairs, 16)), weightX);
      };
      const __m256d lowY = lerp(alongX(0), alongX(along[0]), weightY);
      const __m256d highY = lerp(alongX(along[1]), alongX(along[0] + along[1]), weightY);
      // Between two grey values, truncation is `cut`.
      const __m128i values = _mm256_cvttpd_epi32(lerp(lowY, highY, weightZ));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(to + x), _mm_packs_epi32(values, values));
    }
    return x;
  }

  /// `low + (high - low) * weight`, as the sums above; with no weight, `low`.
  WIDE_VECTORS static __m256d lerp(__m256d low, __m256d high, __m256d weight) {
    return _mm256_add_pd(low, _mm256_mul_pd(_mm256_sub_pd(high, low), weight));
  }
#endif

  /// ITK's linear interpolation at a continuous index inside the image, in its sums: along x,
  /// then y, then z, each axis taken only where the point lies past its voxel and a neighbour
  /// follows, from the voxel at the floor of the index, which is held at the first voxel.
  double interpolated(const ContinuousIndex& at) const {
    std::array<std::ptrdiff_t, 3> base{};
    std::array<double, 3> distance{};
    std::array<bool, 3> across{};
    std::ptrdiff_t offset = 0;
    for (int axis = 0; axis < 3; ++axis) {
      base[axis] = std::max<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(std::floor(at[axis])), 0);
      distance[axis] = at[axis] - static_cast<double>(base[axis]);
      across[axis] = distance[axis] > 0 && base[axis] + 1 < size[axis];
      offset += base[axis] * strides[axis];
    }
    const std::int16_t* const corner = voxels + offset;
    const auto along = [&](int axis, const auto& valueAt) {
      const double low = valueAt(0);
      return across[axis] ? low + (valueAt(strides[axis]) - low) * distance[axis] : low;
    };
    return along(2, [&](std::ptrdiff_t z) {
      return along(1, [&](std::ptrdiff_t y) {
        return along(0, [&](std::ptrdiff_t x) { return static_cast<double>(corner[x + y + z]); });
      });
    });
  }

  itk::SmartPointer<ItkVolume> input;
  itk::SmartPointer<ItkVolume> copy;
  Interpolator::Pointer interpolator = Interpolator::New();
  int samples = 0;
  std::vector<short> values;
  const std::int16_t* voxels = nullptr;
  std::array<std::ptrdiff_t, 3> size{};
  std::array<std::ptrdiff_t, 3> strides{};
  /// The x of the first row's start and end, and of its points.
  std::array<double, 2> columnsFrom{};
  std::vector<Column> columns;
  /// The columns' voxels along x, and their weights, 0 where they lie on a voxel.
  std::vector<std::int32_t> columnBases;
  std::vector<double> columnWeights;
  /// The columns that lie inside, with a voxel after their own.
  std::array<int, 2> wideColumns{};
};

LayeredHistogram::LayeredHistogram(vtkImageData& image)
    : m_sampling(std::make_unique<Sampling>(image)) {
  const VoxelGrid grid = gridOf(image);
  const int rows = grid.size[1], layers = grid.size[2], samples = m_sampling->samples;
  const auto sampleRows = static_cast<std::size_t>(samples) * samples;
  m_readers.resize(static_cast<std::size_t>(std::max(layers, 0)));
  m_waiting = std::make_unique<std::atomic<int>[]>(static_cast<std::size_t>(samples));
  m_taken = std::make_unique<std::atomic<bool>[]>(sampleRows);
  m_rowsWaiting = std::make_unique<std::atomic<int>[]>(sampleRows);
  m_layerRowsWaiting = std::make_unique<std::atomic<int>[]>(m_readers.size());
  for (std::size_t layer = 0; layer < m_readers.size(); ++layer) m_layerRowsWaiting[layer] = rows;
  // The rows of samples at one y read the same rows of every layer.
  std::vector<std::vector<int>> rowsRead(static_cast<std::size_t>(samples));
  m_byRows = m_sampling->alongTheAxes();
  if (m_byRows) {
    for (int y = 0; y < samples; ++y) {
      rowsRead[static_cast<std::size_t>(y)] = m_sampling->rowsRead(y);
      for (const int row : rowsRead[static_cast<std::size_t>(y)]) m_rowReaders.emplace_back(row, y);
    }
    std::ranges::sort(m_rowReaders);
  }
  for (int z = 0; z < samples; ++z) {
    // Every point of a layer of samples lies at the same height in the image; the interpolation
    // reads the layer below it and the one above, where there is one.
    const double height = m_sampling->indexAt({{0, 0, z}})[2];
    int waiting = 0;
    if (height >= -0.5 && height < layers - 0.5) {
      const int below = std::clamp(static_cast<int>(std::floor(height)), 0, layers - 1);
      for (const int layer : {below, below + 1}) {
        if (layer >= layers) continue;
        m_readers[static_cast<std::size_t>(layer)].push_back(z);
        ++waiting;
      }
    }
    // A layer of samples that reads none is taken at the end.
    m_waiting[static_cast<std::size_t>(z)] = waiting > 0 ? waiting : -1;
    // And so is a row of samples that reads no row.
    for (int y = 0; y < samples; ++y) {
      const auto reads = static_cast<int>(rowsRead[static_cast<std::size_t>(y)].size());
      m_rowsWaiting[static_cast<std::size_t>(z) * samples + y] =
          waiting > 0 && reads > 0 ? waiting * reads : -1;
    }
  }
}

LayeredHistogram::~LayeredHistogram() = default;

void LayeredHistogram::sampleRow(int z, int y) {
  if (!m_taken[static_cast<std::size_t>(z) * m_sampling->samples + y].exchange(
          true, std::memory_order_acq_rel)) {
    m_sampling->sampleRow(z, y);
  }
}

void LayeredHistogram::sampleLayer(int z) {
  for (int y = 0; y < m_sampling->samples; ++y) sampleRow(z, y);
}

void LayeredHistogram::rowsWritten(int layer, int from, int end) {
  if (layer < 0 || layer >= std::ssize(m_readers) || from >= end) return;
  if (!m_byRows) {
    const int count = end - from;
    if (m_layerRowsWaiting[static_cast<std::size_t>(layer)].fetch_sub(
            count, std::memory_order_acq_rel) == count) {
      layerWritten(layer);
    }
    return;
  }
  const int samples = m_sampling->samples;
  const auto first = std::ranges::lower_bound(m_rowReaders, std::pair{from, 0});
  for (const int z : m_readers[static_cast<std::size_t>(layer)]) {
    for (auto read = first; read != m_rowReaders.end() && read->first < end; ++read) {
      // The last of its rows to be written takes the samples, after the others' writes.
      if (m_rowsWaiting[static_cast<std::size_t>(z) * samples + read->second].fetch_sub(
              1, std::memory_order_acq_rel) == 1) {
        sampleRow(z, read->second);
      }
    }
  }
}

void LayeredHistogram::layerWritten(int layer) {
  if (layer < 0 || layer >= std::ssize(m_readers)) return;
  for (const int z : m_readers[static_cast<std::size_t>(layer)]) {
    // The last of its layers to be written takes the samples, after the others' writes.
    if (m_waiting[static_cast<std::size_t>(z)].fetch_sub(1, std::memory_order_acq_rel) == 1) {
      sampleLayer(z);
    }
  }
}

GreyStatistics LayeredHistogram::statistics() {
  for (int z = 0; z < m_sampling->samples; ++z) sampleLayer(z);
  return statisticsOf(m_sampling->values);
}

GreyStatistics computeImageHistogram(vtkImageData& image) {
  return LayeredHistogram(image).statistics();
}

GreyStatistics computeGreyStatistics(vtkImageData& image) { return statisticsOf(voxelsOf(image)); }

double quantileFromList(const QString& quantileList, int percent) {
  if (percent < 0 || percent > 100) return kDefaultBoneLevel;
  bool isNumber = false;
  const double value =
      quantileList.simplified().split(' ').value(2 * percent + 1).toDouble(&isNumber);
  return isNumber ? value : kDefaultBoneLevel;
}
