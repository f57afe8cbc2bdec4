#include "anatomy/nerves/canal_block.h"

#include <vtkDataArray.h>
#include <vtkImageData.h>
#include <vtkMatrix3x3.h>
#include <vtkPointData.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <tuple>
#include <vector>

#include "volume/histogram.h"

namespace {

using Index = std::array<int, 3>;

const short* shortVoxels(vtkImageData* image) {
  vtkDataArray* scalars = image ? image->GetPointData()->GetScalars() : nullptr;
  if (!scalars || scalars->GetDataType() != VTK_SHORT || scalars->GetNumberOfComponents() != 1)
    return nullptr;
  return static_cast<const short*>(scalars->GetVoidPointer(0));
}

// The voxels, from the first of the image's extent, within `margin` of the box of two points.
struct Block {
  Index low{}, high{};
  bool empty() const { return low[0] > high[0] || low[1] > high[1] || low[2] > high[2]; }
  Index size() const { return {high[0] - low[0] + 1, high[1] - low[1] + 1, high[2] - low[2] + 1}; }
};

Block blockAbout(vtkImageData& image, const Point3d& a, const Point3d& b, double margin) {
  int extent[6];
  image.GetExtent(extent);
  const double* spacing = image.GetSpacing();
  double ends[2][3];
  for (int end = 0; end < 2; ++end) {
    const Point3d& point = end == 0 ? a : b;
    double xyz[3] = {point.x(), point.y(), point.z()};
    image.TransformPhysicalPointToContinuousIndex(xyz, ends[end]);
  }
  Block block;
  for (int axis = 0; axis < 3; ++axis) {
    const double reach = margin / std::max(std::abs(spacing[axis]), 1e-8);
    const double from = std::min(ends[0][axis], ends[1][axis]) - reach;
    const double to = std::max(ends[0][axis], ends[1][axis]) + reach;
    const int count = extent[2 * axis + 1] - extent[2 * axis];
    block.low[axis] = static_cast<int>(
        std::clamp(std::floor(from) - extent[2 * axis], 0.0, static_cast<double>(count) + 1));
    block.high[axis] = static_cast<int>(
        std::clamp(std::ceil(to) - extent[2 * axis], -1.0, static_cast<double>(count)));
  }
  return block;
}

// The block's first and last voxel along each axis, in indices from the first of the image's
// extent.
Block placeOf(vtkImageData& image, vtkImageData& block) {
  int extent[6], dims[3];
  image.GetExtent(extent);
  block.GetDimensions(dims);
  double first[3], ijk[3];
  block.GetOrigin(first);
  image.TransformPhysicalPointToContinuousIndex(first, ijk);
  Block place;
  for (int axis = 0; axis < 3; ++axis) {
    place.low[axis] = static_cast<int>(std::lround(ijk[axis])) - extent[2 * axis];
    place.high[axis] = place.low[axis] + dims[axis] - 1;
  }
  return place;
}

}  // namespace

bool reachesACutFace(vtkImageData& image, vtkImageData& block, const std::vector<Point3d>& path) {
  int extent[6];
  image.GetExtent(extent);
  const Block place = placeOf(image, block);
  constexpr double kNear = 1.5;
  for (const Point3d& point : path) {
    double xyz[3] = {point.x(), point.y(), point.z()}, ijk[3];
    image.TransformPhysicalPointToContinuousIndex(xyz, ijk);
    for (int axis = 0; axis < 3; ++axis) {
      const double at = ijk[axis] - extent[2 * axis];
      const int last = extent[2 * axis + 1] - extent[2 * axis];
      if ((place.low[axis] > 0 && at < place.low[axis] + kNear) ||
          (place.high[axis] < last && at > place.high[axis] - kNear))
        return true;
    }
  }
  return false;
}

bool holdsTheWholeImage(vtkImageData& image, vtkImageData& block) {
  int extent[6];
  image.GetExtent(extent);
  const Block place = placeOf(image, block);
  for (int axis = 0; axis < 3; ++axis) {
    if (place.low[axis] > 0 || place.high[axis] < extent[2 * axis + 1] - extent[2 * axis])
      return false;
  }
  return true;
}

double lumenNoise(vtkImageData* image, const std::array<Point3d, 2>& middles) {
  const short* voxels = shortVoxels(image);
  if (!voxels) return 0;
  int dims[3], extent[6];
  image->GetDimensions(dims);
  image->GetExtent(extent);
  const double* spacing = image->GetSpacing();
  const auto at = [&](const Index& index) {
    return static_cast<double>(
        voxels[(static_cast<vtkIdType>(index[2]) * dims[1] + index[1]) * dims[0] + index[0]]);
  };
  const auto inImage = [&dims](const Index& index) {
    for (int axis = 0; axis < 3; ++axis) {
      if (index[axis] < 1 || index[axis] >= dims[axis] - 1) return false;
    }
    return true;
  };
  // The mean of a voxel's 27, whose noise is a fifth of the voxel's own.
  const auto meanAbout = [&](const Index& index) {
    double sum = 0;
    for (int k = -1; k <= 1; ++k)
      for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) sum += at({index[0] + i, index[1] + j, index[2] + k});
    return sum / 27;
  };
  std::vector<Index> centres;
  for (const Point3d& middle : middles) {
    double xyz[3] = {middle.x(), middle.y(), middle.z()}, ijk[3];
    image->TransformPhysicalPointToContinuousIndex(xyz, ijk);
    Index centre{};
    for (int axis = 0; axis < 3; ++axis)
      centre[axis] = static_cast<int>(std::lround(ijk[axis])) - extent[2 * axis];
    if (inImage(centre)) centres.push_back(centre);
  }
  // The differences between neighbours within `reach` of a middle whose means lie within
  // `tolerance` of the middle's; the deviation of the noise from the median of their sizes, which
  // is 0.6745 of the deviation of a difference of two voxels where the noise is normal, and then
  // from those of them that it does not set apart.
  const auto noiseWithin = [&](double reach, double tolerance) {
    std::vector<double> differences;
    for (const Index& centre : centres) {
      const double lumen = meanAbout(centre);
      const auto ofTheLumen = [&](const Index& index) {
        return inImage(index) && std::abs(meanAbout(index) - lumen) <= tolerance;
      };
      Index steps{};
      for (int axis = 0; axis < 3; ++axis)
        steps[axis] = std::max(1, static_cast<int>(reach / std::abs(spacing[axis])));
      for (int k = -steps[2]; k <= steps[2]; ++k) {
        for (int j = -steps[1]; j <= steps[1]; ++j) {
          for (int i = -steps[0]; i <= steps[0]; ++i) {
            if (std::hypot(i * spacing[0], j * spacing[1], k * spacing[2]) >
                std::max(reach, std::abs(spacing[0]) * 1.01))
              continue;
            const Index from{centre[0] + i, centre[1] + j, centre[2] + k};
            if (!ofTheLumen(from)) continue;
            for (int axis = 0; axis < 3; ++axis) {
              Index to = from;
              ++to[axis];
              if (ofTheLumen(to)) differences.push_back(std::abs(at(to) - at(from)));
            }
          }
        }
      }
    }
    if (differences.size() < 4) return 0.0;
    const auto middle = differences.begin() + static_cast<std::ptrdiff_t>(differences.size() / 2);
    std::ranges::nth_element(differences, middle);
    const double median = *middle / 0.6745 / std::numbers::sqrt2;
    // The mean square of those within three and a half deviations is steadier than the median.
    double squares = 0;
    int count = 0;
    for (const double difference : differences) {
      if (difference > 3.5 * std::numbers::sqrt2 * median) continue;
      squares += difference * difference, ++count;
    }
    return count > 0 ? std::sqrt(squares / count / 2) : median;
  };
  // First in the core about the middles, which lies in the lumen; then over the lumen's stretch
  // about them, where a mean that strays from the middle's by more than the noise is the wall's or
  // a trabecula's. Edges and trabeculae that pass give a few large differences, which the median
  // passes over.
  double noise = noiseWithin(kLumenCore, std::numeric_limits<double>::max());
  for (int round = 0; round < 2 && noise > 0; ++round) noise = noiseWithin(kLumenReach, noise);
  return noise;
}

namespace {

// The voxels of `block`, x running fastest.
template <typename Value>
std::vector<Value> copyOf(vtkImageData& image, const short* voxels, const Block& block) {
  int dims[3];
  image.GetDimensions(dims);
  const Index size = block.size();
  std::vector<Value> values(static_cast<std::size_t>(size[0]) * size[1] * size[2]);
  for (int k = 0; k < size[2]; ++k) {
    for (int j = 0; j < size[1]; ++j) {
      const short* row =
          voxels +
          (static_cast<vtkIdType>(block.low[2] + k) * dims[1] + block.low[1] + j) * dims[0] +
          block.low[0];
      std::copy(row, row + size[0],
                values.begin() + static_cast<std::ptrdiff_t>(
                                     (static_cast<std::size_t>(k) * size[1] + j) * size[0]));
    }
  }
  return values;
}

}  // namespace

Interval greyRangeAbout(vtkImageData* image, const Point3d& a, const Point3d& b, double margin) {
  const short* voxels = shortVoxels(image);
  if (!voxels) return {};
  const Block block = blockAbout(*image, a, b, margin);
  if (block.empty()) return {};
  const Index size = block.size();
  auto copy = vtkSmartPointer<vtkImageData>::New();
  copy->SetDimensions(size[0], size[1], size[2]);
  copy->AllocateScalars(VTK_SHORT, 1);
  const std::vector<short> values = copyOf<short>(*image, voxels, block);
  std::ranges::copy(values, static_cast<short*>(copy->GetScalarPointer()));
  return computeGreyStatistics(*copy).significantRange;
}

vtkSmartPointer<vtkImageData> smoothedBlockAbout(vtkImageData* image, const Point3d& a,
                                                 const Point3d& b, double margin) {
  const short* voxels = shortVoxels(image);
  if (!voxels) return nullptr;
  const Block block = blockAbout(*image, a, b, margin);
  if (block.empty()) return nullptr;
  int extent[6];
  image->GetExtent(extent);
  const Index size = block.size();
  const auto count = static_cast<std::size_t>(size[0]) * size[1] * size[2];
  std::vector<float> values = copyOf<float>(*image, voxels, block);
  // One pass of [1 2 1] / 4 along each axis, the block's edge voxels standing in for those beyond.
  // Along x a row at a time; along y and z a row or a slice at a time, each from the one before
  // it as it was and the one after it, so that the pass reads the block in the order it lies in.
  const std::size_t row = static_cast<std::size_t>(size[0]), slice = row * size[1];
  if (size[0] >= 3) {
    std::vector<float> line(row);
    const int n = size[0];
    for (std::size_t first = 0; first < count; first += row) {
      std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(first), row, line.begin());
      for (int s = 0; s < n; ++s) {
        const float before = line[std::max(s - 1, 0)], after = line[std::min(s + 1, n - 1)];
        values[first + s] = 0.25f * (before + after) + 0.5f * line[s];
      }
    }
  }
  std::vector<float> was, is;
  for (const auto& [n, plane, whole] : {std::tuple{size[1], row, slice}, {size[2], slice, count}}) {
    if (n < 3) continue;
    was.resize(plane), is.resize(plane);
    for (std::size_t first = 0; first < count; first += whole) {
      for (int s = 0; s < n; ++s) {
        float* at = values.data() + first + s * plane;
        std::copy_n(at, plane, is.begin());
        const float* before = s > 0 ? was.data() : is.data();
        const float* after = s + 1 < n ? at + plane : is.data();
        for (std::size_t e = 0; e < plane; ++e)
          at[e] = 0.25f * (before[e] + after[e]) + 0.5f * is[e];
        std::swap(was, is);
      }
    }
  }
  auto smoothed = vtkSmartPointer<vtkImageData>::New();
  smoothed->SetDimensions(size[0], size[1], size[2]);
  smoothed->SetSpacing(image->GetSpacing());
  smoothed->SetDirectionMatrix(image->GetDirectionMatrix());
  const int first[3] = {extent[0] + block.low[0], extent[2] + block.low[1],
                        extent[4] + block.low[2]};
  double origin[3];
  image->TransformIndexToPhysicalPoint(first, origin);
  smoothed->SetOrigin(origin);
  smoothed->AllocateScalars(VTK_SHORT, 1);
  auto* out = static_cast<short*>(smoothed->GetScalarPointer());
  for (std::size_t i = 0; i < count; ++i)
    out[i] = static_cast<short>(std::clamp(std::lround(values[i]), -32768L, 32767L));
  return smoothed;
}
