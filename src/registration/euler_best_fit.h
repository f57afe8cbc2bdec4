#pragma once

#include <optional>
#include <span>

#include "kernel/base/statistics.h"
#include "kernel/base/transformation.h"

class CParametricGeometry;

/// A place on the object that moves, and the point that it should reach.
struct FitPair {
  Point3d target;
  Point3d point;
  /// A unit vector. The pair slides in the plane through `point` across it...
  Vec3d normal = {};
  /// ...or over this surface, starting from (u, v)...
  const CParametricGeometry* surface = nullptr;
  double u = 0;
  double v = 0;
  /// ...or not at all.
  bool held = false;
  double weight = 1;

  double gap() const { return distanceBetween(target, point); }
};

struct EulerFitOptions {
  int maxIterations = 30;
  /// Targets on the normal's side of the surface count a tenth or less.
  bool weightByNormals = false;
  /// The targets may all lie the same small distance off the surface without moving it.
  bool freeOffset = false;
};

struct EulerFit {
  C3DTransformation motion;
  double rms = 0;
  /// Of the targets from the moved surface, along its normals; 0 without `freeOffset`.
  double offset = 0;
  /// How far the motion carries the pairs' points.
  ValueStatistics movement;
};

/// The rigid motion near the identity that brings the pairs' surfaces onto their targets by least
/// squares. What the pairs leave open, such as a cylinder's turn about its axis, is not moved.
/// Nothing if there are no pairs or a coordinate is not finite.
std::optional<EulerFit> runEulerBestFit(std::span<const FitPair> pairs,
                                        const EulerFitOptions& options = {});

/// Drops the largest gaps: keeps that share of the pairs, and never all.
void keepSmallestGaps(std::vector<FitPair>& pairs, double share);
