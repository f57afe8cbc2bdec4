#pragma once

#include <cmath>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

#include "kernel/archive/xform.h"
#include "kernel/mesh/flat_mesh.h"
#include "registration/iso_level_fit.h"
#include "registration/line_probe.h"

/// Fits of a scan to its CT from seeded starts off its true place, as a user's rough match leaves
/// it, and what came of them.
namespace test {

/// How far two placements put a mesh's vertices apart at most: at the far molar of an arch.
inline double farPointMiss(const CFlatMesh& mesh, const ON_Xform& a, const ON_Xform& b) {
  double farthest = 0;
  for (const Point3f& vertex : mesh.vertices()) {
    const ON_3dPoint point(vertex[0], vertex[1], vertex[2]);
    farthest = std::max(farthest, (a * point - b * point).Length());
  }
  return farthest;
}

/// A start `distance` millimetres and `degrees` off `truth`: its centroid shifted that far in a
/// random direction, turned about it by that much about a random axis.
inline ON_Xform startOff(const CFlatMesh& mesh, const ON_Xform& truth, double distance,
                         double degrees, std::mt19937& random) {
  std::normal_distribution<double> normal;
  const auto direction = [&] {
    ON_3dVector v(normal(random), normal(random), normal(random));
    v.Unitize();
    return v;
  };
  ON_3dVector sum(0, 0, 0);
  for (const Point3f& vertex : mesh.vertices())
    sum = sum + ON_3dVector(vertex[0], vertex[1], vertex[2]);
  const ON_3dPoint centre =
      truth * (ON_3dPoint(0, 0, 0) + sum * (1.0 / mesh.getNumberOfVertices()));
  const ON_3dVector axis = direction();
  const ON_3dVector shift = direction() * distance;
  return ON_Xform::Translation(shift) *
         ON_Xform::Rotation(degrees * std::numbers::pi / 180, axis, centre) * truth;
}

struct FitTrials {
  int count = 0;
  int succeeded = 0;
  /// Fits that said they succeeded but lie farther than `kFalseMiss` from the truth.
  int falseSuccesses = 0;
  /// Failures that did not give back their start.
  int movedFailures = 0;
  /// Of the fits that succeeded.
  double worstFarPoint = 0;
  /// Of every fit that said it succeeded, in the order of the starts.
  std::vector<double> farPoints;
};

inline constexpr double kFalseMiss = 0.5;

/// `count` fits from starts `distance` millimetres and, in proportion, up to 15 degrees at 8 mm
/// off `truth`, searching the level each time.
inline FitTrials runFitTrials(const CFlatMesh& scan, const GreyValueField& volume,
                              const ON_Xform& truth, double distance, int count, unsigned seed = 1,
                              std::optional<double> level = {}) {
  std::mt19937 random(seed);
  FitTrials trials;
  trials.count = count;
  for (int trial = 0; trial < count; ++trial) {
    const ON_Xform start = startOff(scan, truth, distance, 15 * distance / 8, random);
    const auto fit = doFitMesh::fitting(
        scan, volume, {.placement = start, .level = level, .searchLevel = !level});
    if (!fit.fitOK) {
      if (!(fit.placement == start)) ++trials.movedFailures;
      continue;
    }
    const double far = farPointMiss(scan, fit.placement, truth);
    trials.farPoints.push_back(far);
    if (far > kFalseMiss) {
      ++trials.falseSuccesses;
      continue;
    }
    ++trials.succeeded;
    trials.worstFarPoint = std::max(trials.worstFarPoint, far);
  }
  return trials;
}

}  // namespace test
