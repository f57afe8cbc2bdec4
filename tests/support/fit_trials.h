#pragma once

#include <cmath>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

#include "kernel/archive/xform.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/tools/marching_cubes.h"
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

/// The starts of the benches' fits of a scan whose place is `truth`: 8 mm and 15 degrees off (0),
/// the fourteenth of the seeded starts 6, 8, 10 and 12 mm off, four each, whose passes do not come
/// to rest (1), and 22 mm off (2).
inline ON_Xform benchStart(const CFlatMesh& mesh, const ON_Xform& truth, int which) {
  if (which == 2) return ON_Xform::Translation(ON_3dVector(22, -15, 9)) * truth;
  std::mt19937 random(3);
  if (which == 0) return startOff(mesh, truth, 8, 15, random);
  ON_Xform start = truth;
  int n = 0;
  for (const double off : {6.0, 8.0, 10.0, 12.0}) {
    for (int i = 0; i < 4; ++i, ++n) {
      const ON_Xform seeded = startOff(mesh, truth, off, 15 * off / 8, random);
      if (n == 13) start = seeded;
    }
  }
  return start;
}

/// A scan as its own CT shows it: where the grey values meet `level` between `low` and `high`,
/// sampled every `step` mm, its vertices shaken by `noise` mm, with a hole 3 mm across about a
/// place on its teeth. It lies in the CT's coordinates.
inline CFlatMesh isoSurfaceScan(const GreyValueField& volume, const Point3d& low,
                                const Point3d& high, double level, double step, double noise) {
  std::array<int, 3> cells{};
  for (int axis = 0; axis < 3; ++axis)
    cells[axis] = static_cast<int>(std::floor((high[axis] - low[axis]) / step));
  // The mesher's inside is below its level, and the scan faces away from the teeth.
  std::vector<float> field;
  for (int k = 0; k <= cells[2]; ++k) {
    for (int j = 0; j <= cells[1]; ++j) {
      for (int i = 0; i <= cells[0]; ++i) {
        const Point3d at = low + Vec3d(i, j, k) * step;
        field.push_back(static_cast<float>(-volume.at(at).value_or(0)));
      }
    }
  }
  IsoSurfaceMesher mesher;
  const auto length = static_cast<float>(step);
  mesher.build(field, static_cast<float>(-level), cells, {length, length, length});
  std::mt19937 random(7);
  std::normal_distribution<double> shake(0, noise);
  std::vector<Point3f> points;
  for (const Point3f& vertex : mesher.vertices()) {
    const Point3d at = low + Vec3d(vertex[0], vertex[1], vertex[2]);
    points.emplace_back(at[0] + shake(random), at[1] + shake(random), at[2] + shake(random));
  }
  const Point3f hole = points.empty() ? Point3f() : points[points.size() / 3];
  std::vector<std::array<int, 3>> triangles;
  for (const auto& triangle : mesher.triangles()) {
    if (distanceBetween(points[triangle[0]], hole) >= 1.5) triangles.push_back(triangle);
  }
  return {points, triangles};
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
/// off `truth`, or `degrees`, searching the level each time; with `otherJaw`, the scan's other jaw
/// beyond it.
inline FitTrials runFitTrials(const CFlatMesh& scan, const GreyValueField& volume,
                              const ON_Xform& truth, double distance, int count, unsigned seed = 1,
                              std::optional<double> level = {},
                              std::optional<doFitMesh::OtherJaw> otherJaw = {},
                              std::optional<double> degrees = {}) {
  std::mt19937 random(seed);
  FitTrials trials;
  trials.count = count;
  for (int trial = 0; trial < count; ++trial) {
    const ON_Xform start =
        startOff(scan, truth, distance, degrees.value_or(15 * distance / 8), random);
    const auto fit = doFitMesh::fitting(
        scan, volume,
        {.placement = start, .level = level, .searchLevel = !level, .otherJaw = otherJaw});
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
