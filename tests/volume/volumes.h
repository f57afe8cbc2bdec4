/*
 * Builds patterned test images and the volumes made from them, and compares images by grid and
 * voxels, so that a shifted or swapped slice shows up as a difference.
 */
#pragma once

#include <gmock/gmock.h>

#include "tests/support/test_files.h"
#include "volume/volume_data.h"

namespace test {

/// Every voxel differs from its neighbours, and the slices from each other.
inline ImagePointer patternedImage(const std::array<int, 3>& size) {
  // Before toVoxel the values run from -1000 to at most 4002: voxel (1, 2, 3) gets 1 + 74 + 1503 -
  // 1000 = 578.
  return makeImage(
      {size, {0.2, 0.1 + 0.2, 1.0 / 3}, {-51.123456789, 7, 1e-3}},
      [](int i, int j, int k) { return toVoxel((i + 37 * j + 501 * k) % 5003 - 1000); });
}

inline oxaVolumeData volumeOf(const ImagePointer& image) {
  oxaVolumeData volume;
  EXPECT_TRUE(volume.setImage(image));
  return volume;
}

inline int voxelAt(vtkImageData* image, int i, int j, int k) {
  return static_cast<int>(image->GetScalarComponentAsDouble(i, j, k, 0));
}

// The grids are compared first, because equal voxel sequences can belong to images of different
// shape.
inline testing::AssertionResult sameImage(vtkImageData* a, vtkImageData* b) {
  if (!a || !b) return testing::AssertionFailure() << "no image";
  if (gridOf(*a) != gridOf(*b)) return testing::AssertionFailure() << "the grids differ";
  if (std::ranges::equal(voxelsOf(*a), voxelsOf(*b))) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the voxels differ";
}

}  // namespace test
