#include "anatomy/jaw_split.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "anatomy/parting_surface.h"
#include "volume/voxels.h"

namespace {

constexpr double kToothShare = 0.65;
constexpr double kEnamelShare = 0.8;
// Of the most enamel any layer holds, what the rows on either side of a split hold at least in one
// of their layers.
constexpr double kRowEnamel = 0.1;
constexpr double kReach = 10;
// Where the cusps of one row stand between those of the other, the layer in which they meet still
// holds more than half as much tooth as the thinner row.
constexpr double kRowsDeeper = 0.6;
// A flat layer that holds no more tooth than this of the thinner row parts the rows where they
// meet at a few cusps.
constexpr double kPlaneParts = 0.15;
constexpr double kTeethReach = 15;

IndexRange indicesWithin(const VoxelGrid& grid, int axis, double low, double high) {
  const auto index = [&](double at) { return (at - grid.origin[axis]) / grid.spacing[axis]; };
  return {std::max(0, static_cast<int>(std::ceil(index(low)))),
          std::min(grid.size[axis] - 1, static_cast<int>(std::floor(index(high))))};
}

// The grey values of the voxels in a box.
struct Histogram {
  std::vector<std::size_t> counts = std::vector<std::size_t>(1 << 16);
  std::size_t total = 0;

  // The value below which all but the brightest `share` of the voxels lie.
  int brightest(double share) const {
    std::size_t above = 0;
    for (int value = (1 << 16) - 1; value > 0; --value) {
      above += counts[value];
      if (static_cast<double>(above) >= share * static_cast<double>(total)) return value - 32768;
    }
    return -32768;
  }
};

Histogram histogramOf(std::span<const std::int16_t> voxels, const VoxelGrid& grid,
                      const IndexRange& x, const IndexRange& y, const IndexRange& z) {
  Histogram histogram;
  for (int k = z.from; k <= z.to; ++k) {
    for (int j = y.from; j <= y.to; ++j) {
      const std::int16_t* row = &voxels[k * grid.sliceVoxels() + j * grid.size[0]];
      for (int i = x.from; i <= x.to; ++i, ++histogram.total) ++histogram.counts[row[i] + 32768];
    }
  }
  return histogram;
}

// The split in layer `best`, with the teeth of either row up to `kTeethReach` from it, drawn from
// the grey values below `cap`. Where a
// head's bone outweighs its teeth, its brightest voxels are bone; near the split they are the
// teeth's.
JawSplit splitAt(const VoxelGrid& grid, std::span<const std::int16_t> voxels, const IndexRange& x,
                 const IndexRange& y, JawSplit split, double cap) {
  const IndexRange z = indicesWithin(grid, 2, split.z - kTeethReach, split.z + kTeethReach);
  Histogram near = histogramOf(voxels, grid, x, y, z);
  for (int value = static_cast<int>(std::ceil(cap)) + 32768; value < (1 << 16); ++value) {
    near.total -= near.counts[value];
    near.counts[value] = 0;
  }
  const double enamel = kEnamelShare * near.brightest(1e-3);
  for (int k = z.from; k <= z.to; ++k) {
    for (int j = y.from; j <= y.to; ++j) {
      const std::int16_t* row = &voxels[k * grid.sliceVoxels() + j * grid.size[0]];
      for (int i = x.from; i <= x.to; ++i) {
        if (row[i] < enamel) continue;
        const Point3d at(grid.origin[0] + i * grid.spacing[0], grid.origin[1] + j * grid.spacing[1],
                         grid.origin[2] + k * grid.spacing[2]);
        (at[2] < split.heightAt(at[0], at[1]) ? split.lowerTeeth : split.upperTeeth).include(at);
      }
    }
  }
  return split;
}

// Trilinear; none outside the box of the voxels' centres.
std::optional<double> valueAt(const VoxelGrid& grid, std::span<const std::int16_t> voxels,
                              const Point3d& point) {
  std::array<int, 3> base{};
  std::array<double, 3> fraction{};
  for (int axis = 0; axis < 3; ++axis) {
    const double at = (point[axis] - grid.origin[axis]) / grid.spacing[axis];
    if (!(at >= 0 && at <= grid.size[axis] - 1)) return std::nullopt;
    base[axis] = std::min(static_cast<int>(at), std::max(0, grid.size[axis] - 2));
    fraction[axis] = at - base[axis];
  }
  double value = 0;
  for (int corner = 0; corner < 8; ++corner) {
    double weight = 1;
    std::size_t index = 0;
    std::size_t stride = 1;
    for (int axis = 0; axis < 3; ++axis) {
      const int step = (corner >> axis) & 1;
      weight *= step ? fraction[axis] : 1 - fraction[axis];
      index += static_cast<std::size_t>(std::min(base[axis] + step, grid.size[axis] - 1)) * stride;
      stride *= grid.size[axis];
    }
    if (weight > 0) value += weight * voxels[index];
  }
  return value;
}

}  // namespace

std::optional<LevelHit> firstReaching(vtkImageData& ct, const Point3d& from, const Vec3d& direction,
                                      double level, double reach) {
  constexpr double kStep = 0.1;
  const VoxelGrid grid = gridOf(ct);
  const std::span<const std::int16_t> voxels = voxelsOf(ct);
  // The line may begin outside the CT, as at the camera.
  double along = 0;
  std::optional<double> before;
  for (; along <= reach && !before; along += kStep)
    before = valueAt(grid, voxels, from + direction * along);
  if (!before) return std::nullopt;
  along -= kStep;
  if (*before >= level) return LevelHit{from + direction * along, -direction, true};
  for (; along + kStep <= reach; along += kStep) {
    const auto after = valueAt(grid, voxels, from + direction * (along + kStep));
    if (!after) return std::nullopt;
    if (*after >= level) {
      const double share = *after > *before ? (level - *before) / (*after - *before) : 0;
      const Point3d point = from + direction * (along + std::clamp(share, 0.0, 1.0) * kStep);
      constexpr double kHalf = 0.5;
      Vec3d gradient(0, 0, 0);
      for (int axis = 0; axis < 3; ++axis) {
        Vec3d offset(0, 0, 0);
        offset[axis] = kHalf;
        const auto high = valueAt(grid, voxels, point + offset);
        const auto low = valueAt(grid, voxels, point - offset);
        if (high && low) gradient[axis] = *high - *low;
      }
      const double length = gradient.length();
      return LevelHit{point, length > 0 ? gradient / -length : -direction};
    }
    before = after;
  }
  return std::nullopt;
}

namespace {

// A crown of metal outshines enamel by far, and where it fills the brightest thousandth the levels
// drawn from that would leave the teeth dark. Above the median, what lies more than this many times
// as far above it as the brightest hundredth does is metal, and no level is drawn from it.
constexpr double kMetalBeyond = 2;

// Of the layers from `z.from` to `z.to`, the one in which the least tooth lies between rows that
// hold more, at `tooth` and `enamel` levels; none where no layer lies between two rows.
std::optional<Layer> thinnestLayer(const VoxelGrid& grid, std::span<const std::int16_t> voxels,
                                   const IndexRange& x, const IndexRange& y, const IndexRange& z,
                                   double tooth, double enamel) {
  std::vector<double> layers(grid.size[2]), enamelLayers(grid.size[2]);
  const int low = std::max(0, z.from - 1), high = std::min(grid.size[2] - 1, z.to + 1);
  const int reach = std::max(1, static_cast<int>(std::lround(kReach / grid.spacing[2])));
  // The rows are read up to `reach` beyond the layers searched.
  const int first = std::max(0, low - reach), last = std::min(grid.size[2] - 1, high + reach);
  for (int k = first; k <= last; ++k) {
    for (int j = y.from; j <= y.to; ++j) {
      const std::int16_t* row = &voxels[k * grid.sliceVoxels() + j * grid.size[0]];
      for (int i = x.from; i <= x.to; ++i) {
        layers[k] += row[i] >= tooth;
        enamelLayers[k] += row[i] >= enamel;
      }
    }
  }
  // Two layers of bone with less between them, as the tables of a skull, are no rows of teeth; nor
  // are one row's crowns and its roots, or its roots and the bone over them: both rows hold enamel,
  // or a crown that outshines it.
  const double rowEnamel = std::max(1.0, kRowEnamel * *std::ranges::max_element(enamelLayers));
  // Over a millimetre, so that one slice that the voxels cut unluckily does not count.
  const int half = std::max(0, static_cast<int>(std::lround(0.5 / grid.spacing[2])));
  std::vector<double> smooth(layers.size());
  for (int k = first; k <= last; ++k) {
    int n = 0;
    for (int m = std::max(first, k - half); m <= std::min(last, k + half); ++m, ++n)
      smooth[k] += layers[m];
    smooth[k] /= n;
  }
  const double most = *std::ranges::max_element(smooth);
  if (most <= 0) return std::nullopt;
  // Of each layer, how much tooth it holds against the thinner of the rows on either side; none
  // where either row holds little of all the tooth there is.
  std::vector<double> ratios(layers.size(), 1e300), rowsAbout(layers.size());
  // A row is read over the whole reach on its side: where the CT ends sooner, as one cut short in
  // a row's crowns, what lies beyond is not seen, and the crowns' cut end is no second row.
  for (int k = std::max(reach, low); k <= std::min(grid.size[2] - 1 - reach, high); ++k) {
    double below = 0, above = 0, enamelBelow = 0, enamelAbove = 0;
    for (int m = std::max(0, k - reach); m < k; ++m) {
      below = std::max(below, smooth[m]);
      enamelBelow = std::max(enamelBelow, enamelLayers[m]);
    }
    for (int m = k + 1; m <= std::min(grid.size[2] - 1, k + reach); ++m) {
      above = std::max(above, smooth[m]);
      enamelAbove = std::max(enamelAbove, enamelLayers[m]);
    }
    const double rows = std::min(below, above);
    if (rows >= 0.25 * most && std::min(enamelBelow, enamelAbove) >= rowEnamel) {
      ratios[k] = smooth[k] / rows;
      rowsAbout[k] = rows;
    }
  }
  const auto thinnest = std::ranges::min_element(ratios);
  if (*thinnest > 1e299) return std::nullopt;
  const int at = static_cast<int>(thinnest - ratios.begin());
  if (*thinnest > kRowsDeeper) return Layer{at, *thinnest, rowsAbout[at]};
  // Between rows that do not touch, the middle of the gap.
  constexpr double kAsThin = 0.02;
  int from = at, to = from;
  while (from > 0 && ratios[from - 1] <= *thinnest + kAsThin) --from;
  while (to + 1 < grid.size[2] && ratios[to + 1] <= *thinnest + kAsThin) ++to;
  return Layer{(from + to) / 2, *thinnest, rowsAbout[at]};
}

// The grey values of the voxels in a box but those of metal, and the level above which metal lies.
struct WithoutMetal {
  Histogram histogram;
  double metal = 0;
};

WithoutMetal withoutMetal(std::span<const std::int16_t> voxels, const VoxelGrid& grid,
                          const IndexRange& x, const IndexRange& y, const IndexRange& z) {
  WithoutMetal result{histogramOf(voxels, grid, x, y, z)};
  Histogram& histogram = result.histogram;
  const double median = histogram.brightest(0.5);
  result.metal = median + kMetalBeyond * (histogram.brightest(1e-2) - median);
  for (int value = static_cast<int>(std::ceil(result.metal)) + 32768; value < (1 << 16); ++value) {
    histogram.total -= histogram.counts[value];
    histogram.counts[value] = 0;
  }
  return result;
}

}  // namespace

namespace {

// What the split is read from: the box's columns, the grey levels of tooth and enamel, the layer
// that holds the least tooth between the rows, and the level above which metal lies.
struct RowsRead {
  VoxelGrid grid;
  std::span<const std::int16_t> voxels;
  IndexRange x, y;
  double tooth = 0, enamel = 0, cap = 0;
  Layer best;
  RowsBox box() const { return {grid, voxels, x, y, tooth, enamel}; }
};

std::optional<RowsRead> readRows(vtkImageData& ct, const Box3d& region) {
  RowsRead read;
  read.grid = gridOf(ct);
  read.voxels = voxelsOf(ct);
  const VoxelGrid& grid = read.grid;
  const std::span<const std::int16_t> voxels = read.voxels;
  const IndexRange x = read.x = indicesWithin(grid, 0, region.min[0], region.max[0]);
  const IndexRange y = read.y = indicesWithin(grid, 1, region.min[1], region.max[1]);
  const IndexRange z = indicesWithin(grid, 2, region.min[2], region.max[2]);
  if (x.from > x.to || y.from > y.to || z.from > z.to || grid.size[2] < 3) return std::nullopt;
  // The grey values where the rows may lie: bone far below or above them does not count.
  const IndexRange near = indicesWithin(grid, 2, region.min[2] - kReach, region.max[2] + kReach);
  const auto [all, metal] = withoutMetal(voxels, grid, x, y, near);
  const double brightest = all.brightest(1e-3);
  if (brightest <= 0) return std::nullopt;
  // Enamel is judged over the CT's whole height about the arch, where the crowns are the brightest
  // thousandth whatever the box holds: near a row's roots alone that is dentine or bone, and about
  // a crown of metal the brightest ten-thousandth is its streaks, over which no enamel shows.
  const Histogram column = withoutMetal(voxels, grid, x, y, {0, grid.size[2] - 1}).histogram;
  read.tooth = kToothShare * brightest;
  read.enamel = kEnamelShare * column.brightest(1e-3);
  read.cap = std::min(metal, brightest);
  const auto best = thinnestLayer(grid, voxels, x, y, z, read.tooth, read.enamel);
  if (!best) return std::nullopt;
  read.best = *best;
  return read;
}

std::optional<JawSplit> splitOf(const RowsRead* read) {
  if (!read) return std::nullopt;
  JawSplit split;
  split.z = read->grid.origin[2] + read->best.k * read->grid.spacing[2];
  // A flat layer that cuts little tooth parts the rows as well as any surface; one that cuts more
  // is kept only where no surface that cuts as little as it may is found.
  if (read->best.share > kPlaneParts) {
    split.surface = partingSurface(read->box(), read->best, kRowsDeeper);
    if (!split.surface && read->best.share > kRowsDeeper) return std::nullopt;
  }
  return splitAt(read->grid, read->voxels, read->x, read->y, split, read->cap);
}

std::optional<TeethRows> teethOf(const RowsRead* read, const Box3d& region) {
  if (!read) return std::nullopt;
  const auto [band, rows] = toothRows(read->box(), read->best);
  // Beyond the band about the layer where the rows meet, a row's tooth lies on its own side.
  const VoxelGrid& grid = read->grid;
  const IndexRange whole = indicesWithin(grid, 2, region.min[2], region.max[2]);
  const IndexRange z{std::min(band.from, whole.from), std::max(band.to, whole.to)};
  TeethRows found;
  found.size = {read->x.to - read->x.from + 1, read->y.to - read->y.from + 1, z.to - z.from + 1};
  found.spacing = grid.spacing;
  found.origin = {grid.origin[0] + read->x.from * grid.spacing[0],
                  grid.origin[1] + read->y.from * grid.spacing[1],
                  grid.origin[2] + z.from * grid.spacing[2]};
  const std::size_t layer = static_cast<std::size_t>(found.size[0]) * found.size[1];
  found.rows.reserve(layer * found.size[2]);
  for (int k = z.from; k <= z.to; ++k) {
    for (int j = read->y.from; j <= read->y.to; ++j) {
      const std::int16_t* voxel = &read->voxels[k * grid.sliceVoxels() + j * grid.size[0]];
      for (int i = read->x.from; i <= read->x.to; ++i) {
        Row row = Row::None;
        if (k >= band.from && k <= band.to) {
          row =
              rows[(k - band.from) * layer +
                   static_cast<std::size_t>(j - read->y.from) * found.size[0] + (i - read->x.from)];
        } else if (voxel[i] >= read->tooth) {
          row = k < band.from ? Row::Lower : Row::Upper;
        }
        found.rows.push_back(row == Row::Lower   ? TeethRows::Row::Lower
                             : row == Row::Upper ? TeethRows::Row::Upper
                                                 : TeethRows::Row::None);
      }
    }
  }
  return found;
}

}  // namespace

std::optional<JawSplit> findJawSplit(vtkImageData& ct, const Box3d& region) {
  const auto read = readRows(ct, region);
  return splitOf(read ? &*read : nullptr);
}

std::optional<TeethRows> findTeethRows(vtkImageData& ct, const Box3d& region) {
  const auto read = readRows(ct, region);
  return teethOf(read ? &*read : nullptr, region);
}

RowsOfTeeth readRowsOfTeeth(vtkImageData& ct, const Box3d& region) {
  // Both from one reading of the grey values.
  const auto read = readRows(ct, region);
  const RowsRead* rows = read ? &*read : nullptr;
  return {splitOf(rows), teethOf(rows, region)};
}

TeethRows::Row TeethRows::at(const Point3d& point) const {
  std::size_t index = 0, stride = 1;
  for (int axis = 0; axis < 3; ++axis) {
    const long at = std::lround((point[axis] - origin[axis]) / spacing[axis]);
    if (at < 0 || at >= size[axis]) return Row::None;
    index += static_cast<std::size_t>(at) * stride;
    stride *= static_cast<std::size_t>(size[axis]);
  }
  return rows[index];
}
