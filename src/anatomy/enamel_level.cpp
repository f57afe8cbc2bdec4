/*
 * Derives a grey level for enamel from the CT's own brightness about a set of points, and reads
 * single voxels by position. The level comes from quantiles of a thinned sample, taken once to
 * find metal and again after its removal. The sampled box is clamped to the CT, whereas a single
 * lookup outside it gives none.
 */
#include "anatomy/enamel_level.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kernel/base/box.h"
#include "volume/voxels.h"

namespace {

constexpr double kAcross = 10;
constexpr double kAlong = 20;
constexpr double kEnamelShare = 0.8;
constexpr double kMetalBeyond = 2;
// Counted after the thinning to every second voxel per axis, so it stands for about 8000 voxels of
// the CT.
constexpr std::size_t kLeastVoxels = 1000;

}  // namespace

// Every second voxel along each axis tells the level as well as all of them.
std::optional<double> enamelLevelAbout(vtkImageData& image, std::span<const Point3d> arch) {
  const VoxelGrid grid = gridOf(image);
  const std::span<const std::int16_t> voxels = voxelsOf(image);
  Box3d box;
  for (const Point3d& point : arch) box.include(point);
  if (box.isEmpty()) return std::nullopt;
  const auto index = [&](int axis, double at) {
    return std::clamp(static_cast<int>(std::lround((at - grid.origin[axis]) / grid.spacing[axis])),
                      0, grid.size[axis] - 1);
  };
  const double reach[3] = {kAcross, kAcross, kAlong};
  int low[3], high[3];
  for (int axis = 0; axis < 3; ++axis) {
    low[axis] = index(axis, box.min[axis] - reach[axis]);
    high[axis] = index(axis, box.max[axis] + reach[axis]);
  }
  std::vector<std::int16_t> values;
  for (int k = low[2]; k <= high[2]; k += 2) {
    for (int j = low[1]; j <= high[1]; j += 2) {
      const std::int16_t* row = &voxels[k * grid.sliceVoxels() + j * grid.size[0]];
      for (int i = low[0]; i <= high[0]; i += 2) values.push_back(row[i]);
    }
  }
  // Partial sorting reorders the values but loses none, so it can be called again with another
  // share, and after the erasure it sees the reduced set. It needs at least one value, which the
  // size checks before its calls ensure.
  const auto quantile = [&](double share) {
    const auto at = values.begin() + static_cast<std::ptrdiff_t>(share * (values.size() - 1));
    std::ranges::nth_element(values, at);
    return static_cast<double>(*at);
  };
  if (values.size() < kLeastVoxels) return std::nullopt;
  const double median = quantile(0.5);
  // With a median of 200 and a brightest hundredth from 1700, metal begins above 200 + 2 * 1500 =
  // 3200. Left in, a metal crown could fill the brightest thousandth and lift the level above real
  // enamel.
  const double metal = median + kMetalBeyond * (quantile(0.99) - median);
  std::erase_if(values, [&](std::int16_t value) { return value > metal; });
  if (values.size() < kLeastVoxels) return std::nullopt;
  return kEnamelShare * quantile(0.999);
}

std::optional<double> NearestVoxel::operator()(const Point3d& point) const {
  std::size_t index = 0, stride = 1;
  for (int axis = 0; axis < 3; ++axis) {
    // Rounding lets a point up to half a voxel beyond the outermost centres still count as inside.
    const long i = std::lround((point[axis] - grid.origin[axis]) / grid.spacing[axis]);
    if (i < 0 || i >= grid.size[axis]) return std::nullopt;
    // The x index runs fastest: in slices of 100 by 80, voxel (3, 2, 1) is at 3 + 200 + 8000 =
    // 8203.
    index += static_cast<std::size_t>(i) * stride;
    stride *= static_cast<std::size_t>(grid.size[axis]);
  }
  return values[index];
}
