#pragma once

#include <vtkImageData.h>
#include <vtkSmartPointer.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "kernel/base/parallel.h"

// Every image of this folder holds one signed 16-bit value a voxel, x running fastest. Its indices
// start at 0 and its axes are those of the world.

using ImagePointer = vtkSmartPointer<vtkImageData>;

struct VoxelGrid {
  std::array<int, 3> size{};
  std::array<double, 3> spacing{1, 1, 1};
  std::array<double, 3> origin{};  ///< Centre of the first voxel.

  std::size_t sliceVoxels() const { return static_cast<std::size_t>(size[0]) * size[1]; }
  std::size_t voxels() const { return sliceVoxels() * size[2]; }

  friend bool operator==(const VoxelGrid&, const VoxelGrid&) = default;
};

/// The voxels are not initialised. Throws std::bad_alloc.
ImagePointer allocateImage(const VoxelGrid& grid);

/// Also for an image whose indices do not start at 0.
VoxelGrid gridOf(vtkImageData& image);
void setGrid(vtkImageData& image, const VoxelGrid& grid);
std::span<std::int16_t> voxelsOf(vtkImageData& image);

/// Another image over the same voxels in the same place, with indices from 0. VTK's filters write
/// to the image that they read, so each thread needs one of its own.
ImagePointer viewOf(vtkImageData& image);

/// A copy with that fraction of the voxels along each axis.
ImagePointer resampled(vtkImageData& image, double fraction);

/// An image of the values `valueAt(i, j, k)`, which are asked for on all cores.
template <class ValueAt>
ImagePointer makeImage(const VoxelGrid& grid, const ValueAt& valueAt) {
  ImagePointer image = allocateImage(grid);
  const auto fillSlice = [&, voxels = voxelsOf(*image)](int k) {
    std::int16_t* to = &voxels[k * grid.sliceVoxels()];
    for (int j = 0; j < grid.size[1]; ++j) {
      for (int i = 0; i < grid.size[0]; ++i) *to++ = valueAt(i, j, k);
    }
  };
  parallelFor(grid.size[2], fillSlice, 8);
  return image;
}

/// Truncates, and stops at the ends of the range instead of wrapping round.
inline std::int16_t toVoxel(double value) {
  return static_cast<std::int16_t>(value > -32768 ? std::min(value, 32767.0) : -32768);
}
