#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "kernel/base/vertex.h"
#include "volume/voxels.h"

/// A CT's grey values between the voxels' centres, trilinear; air outside the volume. Holds the
/// image's voxels without owning them.
class GreyValues {
 public:
  explicit GreyValues(vtkImageData& image);

  double at(const Point3d& point) const;
  /// Whether the point lies between the voxels' centres, where `at` reads the CT.
  bool contains(const Point3d& point) const;
  /// Small enough that a wall of cortical bone is not stepped over.
  double step() const;
  /// The grey value of the CT's air, its darkest tissue: the darkest percent of a sample of its
  /// voxels. Reads the voxels once, on the first call; not to be shared between threads.
  double airGrey() const;

 private:
  VoxelGrid m_grid;
  std::span<const std::int16_t> m_voxels;
  mutable std::optional<double> m_air;
};

/// Where the bone begins along a path from `from` in the unit `direction`, within `reach`: between
/// the last sample below `level` and the first at or above it, where the grey value crosses the
/// level. None where the path starts in bone or meets none; samples beyond the CT are not known,
/// so none either where the path enters the CT within bone.
std::optional<Point3d> boneAlong(const GreyValues& grey, double level, const Point3d& from,
                                 const Vec3d& direction, double reach);
