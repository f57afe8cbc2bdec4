#include "anatomy/arch_sight.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "anatomy/enamel_level.h"
#include "anatomy/jaw_split.h"

namespace {

// A point of the arch drawn through a crown lies within half a molar's width of its surface.
constexpr double kCrownHalfWidth = 5;
// The arch may be drawn through the crowns, at their necks, in their roots or over their cusps:
// its crowns are looked for from this far towards the jaw's bone to this far beyond.
constexpr double kIntoTheBone = 12;
constexpr double kBeyond = 30;
constexpr double kStep = 0.2;
// Far enough to start outside any CT of a head.
constexpr double kFromAfar = 250;
// From the teeth's side to the front, and a little under the front, where an overbite hides the
// upper edge of the lower incisors.
constexpr double kTilts[] = {0, 30, 50, 70, 90, 105};

ArchSight sightAt(double tilt, double side) {
  const double turn = tilt * std::numbers::pi / 180;
  // The front of the head is -y.
  return {.out = Vec3d(0, -std::sin(turn), side * std::cos(turn)),
          .up = Vec3d(0, side * std::cos(turn), std::sin(turn)),
          .tilt = tilt};
}

// Along the line through each point of the arch, towards the side its teeth point to, the first
// enamel: within the case's crown, near its biting end, whatever the other jaw holds beyond.
std::vector<Point3d> crownsOf(vtkImageData& ct, std::span<const Point3d> arch, double side) {
  std::vector<Point3d> crowns;
  const auto enamel = enamelLevelAbout(ct, arch);
  if (!enamel) return crowns;
  const NearestVoxel value(ct);
  const Vec3d towardsTheTeeth(0, 0, side);
  for (const Point3d& point : arch) {
    for (double along = -kIntoTheBone; along <= kBeyond; along += kStep) {
      const Point3d at = point + towardsTheTeeth * along;
      if (value(at).value_or(-1e300) < *enamel) continue;
      crowns.push_back(at);
      break;
    }
  }
  return crowns;
}

int pointsShown(vtkImageData& ct, std::span<const Point3d> crowns, double boneLevel,
                const Vec3d& out) {
  int shown = 0;
  for (const Point3d& point : crowns) {
    const auto hit = firstReaching(ct, point + out * kFromAfar, -out, boneLevel, 2 * kFromAfar);
    shown += hit && distanceBetween(hit->point, point) <= kCrownHalfWidth;
  }
  return shown;
}

}  // namespace

ArchSight archSight(vtkImageData& ct, std::span<const Point3d> arch, double boneLevel,
                    double side) {
  const std::vector<Point3d> crowns = crownsOf(ct, arch, side);
  ArchSight best = sightAt(0, side);
  best.shown = -1;
  for (const double tilt : kTilts) {
    ArchSight sight = sightAt(tilt, side);
    sight.shown = pointsShown(ct, crowns, boneLevel, sight.out);
    if (sight.shown > best.shown) best = sight;
  }
  return best;
}
