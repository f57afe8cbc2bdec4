#pragma once

#include <optional>
#include <span>
#include <vector>

#include "kernel/base/transformation.h"

struct PointListFit {
  /// Carries the moving points onto the fixed ones.
  C3DTransformation motion;
  double rms = 0;
  /// For each moving point, the fixed one that it was paired with.
  std::vector<int> partners;
};

/// The fits try every pairing, which is too many for more points than this.
inline constexpr int kMaxPermutedPoints = 9;

/// Fits points that were picked in any order. Among pairings that fit about equally well it takes
/// the one whose normals agree best, if each list has a normal for every point.
///
/// Nothing for fewer than three points, lists of unequal length, or points on one line, which leave
/// a turn open. More than `kMaxPermutedPoints` are paired as given.
std::optional<PointListFit> pointListBestFit(std::span<const Point3d> fixed,
                                             std::span<const Vec3d> fixedNormals,
                                             std::span<const Point3d> moving,
                                             std::span<const Vec3d> movingNormals);

/// The same without normals, for as many points as both lists have.
std::optional<PointListFit> vertexListToSurfaceBestFit(std::span<const Point3d> fixed,
                                                       std::span<const Point3d> moving,
                                                       bool tryPermutations);
