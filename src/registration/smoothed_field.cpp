/*
 * Builds a small blurred copy of part of a volume in three steps. The constructor cuts the box to
 * the volume's voxels, averages blocks of them into coarse ones, and has blurAxis add the blur
 * still lacking along one axis after another, which together makes a Gaussian in space. The values
 * stay floats until the end, so that rounding to voxels happens once.
 */
#include "registration/smoothed_field.h"

#include <cmath>

#include "kernel/base/parallel.h"

namespace {

// Along one axis of a grid of floats, in place.
void blurAxis(std::vector<float>& values, const std::array<int, 3>& size, int axis, double sigma) {
  // Here sigma counts voxels. Below 0.2 a neighbour would weigh less than 4 millionths of the
  // middle, and a sigma of 0 would divide by zero in the kernel.
  if (sigma < 0.2) return;
  const int radius = static_cast<int>(std::ceil(3 * sigma));
  std::vector<double> kernel(2 * radius + 1);
  for (int i = -radius; i <= radius; ++i)
    kernel[i + radius] = std::exp(-0.5 * i * i / (sigma * sigma));

  const std::size_t stride = axis == 0 ? 1 : axis == 1 ? size[0] : std::size_t(size[0]) * size[1];
  const int length = size[axis];
  const int lines = static_cast<int>(values.size() / length);
  parallelFor(
      lines,
      [&](int line) {
        // The lines of an axis start at the voxels whose index along it is 0.
        const std::size_t low = line % stride, high = line / stride;
        const std::size_t start = low + high * stride * length;
        // The line is copied because its values are overwritten while later ones still need them.
        // Lines share no voxels, so they can run in parallel.
        std::vector<float> in(length);
        for (int i = 0; i < length; ++i) in[i] = values[start + i * stride];
        for (int i = 0; i < length; ++i) {
          double sum = 0, weight = 0;
          for (int j = std::max(0, i - radius); j <= std::min(length - 1, i + radius); ++j) {
            sum += kernel[j - i + radius] * in[j];
            weight += kernel[j - i + radius];
          }
          // Dividing by the weight actually used keeps an even grey even at the ends, where part
          // of the kernel falls outside.
          values[start + i * stride] = static_cast<float>(sum / weight);
        }
      },
      64);
}

}  // namespace

SmoothedField::SmoothedField(const GreyValueField& volume, const Point3d& low, const Point3d& high,
                             double sigma, const std::optional<CutAway>& cut) {
  const VoxelGrid& grid = volume.grid();
  std::array<int, 3> factor{}, first{}, size{};
  VoxelGrid coarse;
  for (int axis = 0; axis < 3; ++axis) {
    const double spacing = grid.spacing[axis];
    // A sigma of 2 mm on voxels of 0.3 mm gives 3.33, so blocks of 3 and coarse voxels of 0.9 mm.
    factor[axis] = std::max(1, static_cast<int>(std::lround(sigma / 2 / spacing)));
    first[axis] =
        std::max(0, static_cast<int>(std::floor((low[axis] - grid.origin[axis]) / spacing)));
    const int last =
        std::min(grid.size[axis] - 1,
                 static_cast<int>(std::ceil((high[axis] - grid.origin[axis]) / spacing)));
    // An incomplete last block is left out: voxels 10 to 20 in blocks of 3 give 3 coarse voxels,
    // which end at 18.
    size[axis] = (last - first[axis] + 1) / factor[axis];
    // Leaving here keeps m_field unset, which is what empty() reports.
    if (size[axis] < 2) return;
    coarse.size[axis] = size[axis];
    coarse.spacing[axis] = factor[axis] * spacing;
    // The origin is the middle of the first block, not its first voxel: with a factor of 3 it lies
    // one voxel further in. Without this the copy would be shifted against the volume.
    coarse.origin[axis] = grid.origin[axis] + (first[axis] + (factor[axis] - 1) / 2.0) * spacing;
  }

  // Each coarse voxel is the mean of a block of the volume's.
  std::vector<float> values(coarse.voxels());
  const auto voxels = volume.voxels();
  parallelFor(
      size[2],
      [&](int k) {
        for (int j = 0; j < size[1]; ++j) {
          for (int i = 0; i < size[0]; ++i) {
            double sum = 0;
            for (int c = 0; c < factor[2]; ++c) {
              for (int b = 0; b < factor[1]; ++b) {
                const std::size_t row = (first[2] + k * factor[2] + c) * grid.sliceVoxels() +
                                        std::size_t(first[1] + j * factor[1] + b) * grid.size[0] +
                                        first[0] + i * factor[0];
                if (!cut) {
                  for (int a = 0; a < factor[0]; ++a) sum += voxels[row + a];
                  continue;
                }
                const int i0 = first[0] + i * factor[0];
                const Point3d start(
                    grid.origin[0] + i0 * grid.spacing[0],
                    grid.origin[1] + (first[1] + j * factor[1] + b) * grid.spacing[1],
                    grid.origin[2] + (first[2] + k * factor[2] + c) * grid.spacing[2]);
                for (int a = 0; a < factor[0]; ++a) {
                  // A voxel for which beyond gives exactly 0 keeps its own grey value.
                  const bool away =
                      cut->where->beyond(start + Vec3d(a * grid.spacing[0], 0, 0)) > 0;
                  sum += away ? cut->value : voxels[row + a];
                }
              }
            }
            values[(std::size_t(k) * size[1] + j) * size[0] + i] =
                static_cast<float>(sum / (factor[0] * factor[1] * factor[2]));
          }
        }
      },
      1);
  // The blocks blurred already by their width over the square root of twelve.
  for (int axis = 0; axis < 3; ++axis) {
    const double block = factor[axis] * grid.spacing[axis];
    // Variances add, so the blocks' share is subtracted: sigma 2 and blocks of 0.9 leave the root
    // of 4 - 0.0675, about 1.98 mm or 2.2 coarse voxels. Where the blocks alone blur more than
    // sigma, the rest is 0 and blurAxis changes nothing.
    const double rest = std::sqrt(std::max(0.0, sigma * sigma - block * block / 12));
    blurAxis(values, size, axis, rest / coarse.spacing[axis]);
  }

  m_image = allocateImage(coarse);
  std::ranges::transform(values, voxelsOf(*m_image).begin(),
                         [](float value) { return toVoxel(std::lround(value)); });
  m_field.emplace(*m_image);
}
