#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "volume/voxels.h"

namespace test {

/// A lower jaw biting on an upper one round a circle of radius 25 about the z axis, where the arch
/// of `ImplantsOnAnArch` runs at z = 0. Grey values as in Hounsfield units.
///
/// The lower jaw's bone reaches from z = -28 up to its crest at z = -8, 11 mm across, with a canal
/// at z = -19. On the patient's left (+x) it holds a row of crowns whose tops, at z = 0.75, lie
/// above the arch: a point of the arch there is inside a crown. On the right it has none, and the
/// cortex of its crest is too faint to reach a bone level of 800 (a thin crest, blurred): below
/// the arch the level is first reached at the inner face of the mandible's lower border. Upper
/// crowns from z = 1.25 and the upper jaw's bone above them run all round; a chin rest of plastic
/// lies under the jaw. The volume's middle lies at the origin, where an arch drawn on its middle
/// axial slice runs.
struct BitingJaw {
  static constexpr double kRadius = 25;
  static constexpr double kCrest = -8;
  static constexpr double kLowerBorder = -28;
  static constexpr double kHalfWidth = 5.5;
  static constexpr double kCanalHeight = -19;

  static std::int16_t valueAt(double x, double y, double z) {
    const double across = std::hypot(x, y) - kRadius;
    const double a = std::abs(across);
    const bool teeth = x > 3;
    // The upper jaw: crowns, then bone.
    if (a <= 4.5 && z >= 1.25 && z <= 8) return a > 3.5 || z < 2.25 ? 2600 : 1750;
    if (a <= 6 && z > 8 && z <= 20) return a > 4.5 || z > 18.5 ? 1400 : 380;
    // The lower crowns and their roots, with a pulp.
    if (teeth && a <= 1 && z >= -18 && z <= -3) return 40;
    if (teeth && a <= 4.5 && z > -8 && z <= 0.75) return a > 3.5 || z > -0.25 ? 2600 : 1750;
    if (teeth && a <= 3 && z >= -20 && z <= -8) return 1750;
    // The lower jaw.
    if (a <= kHalfWidth && z >= kLowerBorder && z <= kCrest) {
      if (std::hypot(across, z - kCanalHeight) <= 1.3) return 40;
      if (a > kHalfWidth - 1.5 || z < kLowerBorder + 1.5) return 1400;
      if (z > kCrest - 1) return teeth ? 1400 : 600;
      return 380;
    }
    // The chin rest.
    if (a <= 15 && z >= -46 && z <= -42) return 1100;
    if (a <= 9 && z >= -32 && z <= 12) return 40;
    return -1000;
  }

  static constexpr VoxelGrid kGrid{{144, 144, 188}, {0.5, 0.5, 0.5}, {-35.75, -35.75, -46.75}};

  /// The same patient in a smaller field of view: the voxels of `kGrid` whose centres lie between
  /// `low` and `high`.
  static VoxelGrid fieldOfView(const std::array<double, 3>& low,
                               const std::array<double, 3>& high) {
    VoxelGrid grid = kGrid;
    for (int axis = 0; axis < 3; ++axis) {
      const double step = kGrid.spacing[axis];
      const int first =
          std::max(0, static_cast<int>(std::ceil((low[axis] - kGrid.origin[axis]) / step)));
      const int last =
          std::min(kGrid.size[axis] - 1,
                   static_cast<int>(std::floor((high[axis] - kGrid.origin[axis]) / step)));
      grid.origin[axis] = kGrid.origin[axis] + first * step;
      grid.size[axis] = last - first + 1;
    }
    return grid;
  }

  static ImagePointer image(const VoxelGrid& grid = kGrid) {
    return makeImage(grid, [&](int i, int j, int k) {
      return valueAt(grid.origin[0] + grid.spacing[0] * i, grid.origin[1] + grid.spacing[1] * j,
                     grid.origin[2] + grid.spacing[2] * k);
    });
  }
};

}  // namespace test
