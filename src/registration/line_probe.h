#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "kernel/base/vertex.h"
#include "volume/voxels.h"

/// Reads a volume between its voxels, from any number of threads. The image must outlive it.
class GreyValueField {
 public:
  explicit GreyValueField(vtkImageData& image) : m_grid(gridOf(image)), m_voxels(voxelsOf(image)) {}

  /// Nothing outside the box of the voxels' centres.
  std::optional<double> at(const Point3d& point) const;

  const VoxelGrid& grid() const { return m_grid; }
  std::span<const std::int16_t> voxels() const { return m_voxels; }

 private:
  VoxelGrid m_grid;
  std::span<const std::int16_t> m_voxels;
};

/// The mean over the cube that reaches `size` from `point` along each axis, as far as that lies in
/// the volume; 0 if none of it does.
double meanGreyValueNear(const GreyValueField& field, const Point3d& point, double size);

/// The grey values along a short line through a point of a surface. One probe a thread.
class CLineProbe {
 public:
  /// `count` steps reach `length` along the direction. Against it the line goes as far if it is
  /// `symmetric`, and else 0.6 of that.
  CLineProbe(const GreyValueField& field, double length, bool symmetric, int count);

  /// False for a line that leaves the volume; the other operations then find nothing. `partly`
  /// keeps the stretch about the origin that lies inside, if the origin does.
  bool sample(const Point3d& origin, const Vec3d& direction, bool partly = false);

  struct Crossing {
    double distance;  ///< From the origin, negative against the direction.
    bool falling;     ///< The values drop along the direction, as on the way out of a tooth.
  };
  /// Where the values pass `level` nearest to the origin; with `falling`, only in that sense.
  std::optional<Crossing> nearestCrossing(double level,
                                          std::optional<bool> falling = std::nullopt) const;
  /// The value at that fraction of the steepest step, from its lower end. Nothing for a flat line.
  std::optional<double> jumpLevel(double fraction) const;
  /// The grey values on either side of the steepest step: the least on its lower side and the
  /// largest on its higher side, within `reach` of it. Nothing for a flat line.
  std::optional<std::pair<double, double>> stepSides(double reach) const;
  /// The least and the largest value along the line; nothing for a line that left the volume.
  std::optional<std::pair<double, double>> valueRange() const;

 private:
  const GreyValueField& m_field;
  double m_step;
  int m_first;
  int m_last;
  /// Of the first value sampled.
  int m_start = 0;
  std::vector<double> m_values;
};
