#pragma once

#include <algorithm>
#include <array>
#include <vector>

#include "anatomy/nerves/nerve_tracking.h"
#include "tests/support/phantom_data.h"
#include "tests/support/polyline_distance.h"
#include "volume/volume_data.h"

/// The phantom's left canal where its wall is thin: tracked between clicks near its ends, against
/// its own centre line.
namespace test {

/// Gaps of 1, 2 and 3 mm in the wall, and a lumen as dark as the marrow over 5 mm, in mm along
/// the canal from the mandibular foramen; the canal lies in the bone from 8 to 71 mm.
inline std::vector<phantom::CanalStretch> thinWalls() {
  return {{22, 1, false}, {30, 2, false}, {38, 3, false}, {48, 5, true}};
}

inline std::vector<Point3d> leftCanalLine() {
  std::vector<Point3d> line;
  for (const auto& point : phantom::truth().leftCanal) line.emplace_back(point.data());
  return line;
}

/// The phantom's CT about its left canal, in voxels of that size, with those stretches.
inline std::unique_ptr<oxaVolumeData> leftCanalVolume(
    double voxel, std::vector<phantom::CanalStretch> stretches) {
  phantom::VolumeOptions options{.voxelSize = voxel, .low = {12, -29, -38}, .high = {50, 38, 6}};
  options.canalStretches = std::move(stretches);
  auto volume = std::make_unique<oxaVolumeData>();
  volume->setImage(imageOf(phantom::makeVolume(options)));
  volume->computeHistogram();
  return volume;
}

/// With the wall thin over `thinWalls`, or whole.
inline std::unique_ptr<oxaVolumeData> leftCanalVolume(double voxel, bool thin = true) {
  return leftCanalVolume(voxel, thin ? thinWalls() : std::vector<phantom::CanalStretch>{});
}

/// The phantom's canals as a patient's cone-beam CT showed them: in the grey values of an
/// uncalibrated scanner, through trabecular bone whose marrow is as grey as their lumen, with no
/// lining anywhere along them.
inline void unlinedInConeBeamGrey(phantom::VolumeOptions& options) {
  phantom::throughGreyMarrow(options);
  // Longer than either canal from its mandibular foramen on.
  options.canalStretches = {{.from = 0, .length = 1000}};
  options.uncalibrated = true;
}

/// A cone-beam CT of full size, 600 x 600 x 450 voxels of 0.2 mm, of the phantom's canals without
/// a lining in cone-beam grey (`unlinedInConeBeamGrey`), with noise of that deviation in its grey
/// values: the options that make it.
inline phantom::VolumeOptions fullSizeCtOptions(double noise = 25) {
  phantom::VolumeOptions options{
      .voxelSize = 0.2, .low = {-60, -55, -52}, .high = {59.85, 64.85, 37.85}, .noise = noise};
  unlinedInConeBeamGrey(options);
  return options;
}

/// That CT, with its histogram.
inline std::unique_ptr<oxaVolumeData> fullSizeCtThroughGreyMarrow(double noise = 25) {
  const phantom::VolumeOptions options = fullSizeCtOptions(noise);
  auto volume = std::make_unique<oxaVolumeData>();
  volume->setImage(imageOf(phantom::makeVolume(options)));
  volume->computeHistogram();
  return volume;
}

/// Clicks near either end of the canal, the first moved by `off` and the second by the same turned
/// about, in mm.
inline std::array<Point3d, 2> canalClicks(const Vec3d& off) {
  const std::vector<Point3d> line = leftCanalLine();
  const std::size_t n = line.size();
  return {line[n / 10] + off, line[n - 1 - n / 10] + Vec3d(off[2], -off[0], off[1])};
}

/// The click sets tried: on the canal's middle, and up to two voxels off it.
inline std::vector<Vec3d> clickOffsets(double voxel) {
  return {{0, 0, 0}, {2 * voxel, 0, 0}, {0, -2 * voxel, voxel}, {-voxel, voxel, 2 * voxel}};
}

struct CanalMiss {
  double p95 = 0;       ///< Of the distances of the path's points from the centre line, in mm.
  double farthest = 0;  ///< The same, at most.
};

/// How far the points between the ends of a path, which are the clicks, lie from the line.
inline CanalMiss missOf(const std::vector<Point3d>& path, const std::vector<Point3d>& line) {
  std::vector<double> distances;
  for (std::size_t i = 1; i + 1 < path.size(); ++i)
    distances.push_back(distanceToPolyline(path[i], line));
  if (distances.empty()) return {};
  std::ranges::sort(distances);
  return {distances[static_cast<std::size_t>(0.95 * static_cast<double>(distances.size() - 1))],
          distances.back()};
}

}  // namespace test
