#pragma once

#include <optional>
#include <span>

#include "kernel/base/vertex.h"
#include "volume/voxels.h"

/// The grey value from which on the CT shows enamel about an arch's points: four fifths of the
/// brightest thousandth within 10 mm across and 20 mm up and down of them, metal left out, where
/// metal is what lies more than twice as far above the median as the brightest hundredth does.
/// None where the CT holds too little there.
std::optional<double> enamelLevelAbout(vtkImageData& ct, std::span<const Point3d> arch);

/// The CT's value at the voxel nearest to a point; none outside it.
struct NearestVoxel {
  explicit NearestVoxel(vtkImageData& ct) : grid(gridOf(ct)), values(voxelsOf(ct)) {}
  std::optional<double> operator()(const Point3d& point) const;

  VoxelGrid grid;
  std::span<const std::int16_t> values;
};
