#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kernel/base/vertex.h"
#include "tests/support/phantom_data.h"
#include "tools/phantom/phantom.h"

/// The phantom's own lower jaw at its gap at 46, between the roots of 45 and 47, and how near an
/// implant's body there comes to the phantom's teeth.
namespace test {

/// The CT of the phantom's own lower jaw, in voxels of 0.5 mm.
inline vtkImageData& ownJawCt() {
  static const ImagePointer own = imageOf(phantom::makeVolume({.voxelSize = 0.5}));
  return *own;
}

/// The gap at 46: the middle of its crest, and the way to 45 along the arch.
struct GapAt46 {
  Point3d middle;
  Vec3d mesial;
};
inline GapAt46 gapAt46() {
  const phantom::Truth& truth = phantom::truth();
  const auto site = std::ranges::find(truth.implantSites, 46, &phantom::ImplantSite::fdi);
  const auto tooth45 = std::ranges::find(truth.teeth, 45, &phantom::Tooth::fdi);
  const Point3d middle(site->crest.data());
  const Vec3d mesial = Point3d(tooth45->neck.data()) - middle;
  return {middle, Vec3d(mesial[0], mesial[1], 0).normalized()};
}

/// The same CT with a tooth standing in the gap 0.5 mm distal of its middle: a root and its crown,
/// dentine up to the cusps' height, 2.5 mm about a vertical axis. The phantom's teeth know nothing
/// of it.
inline vtkImageData& ownJawCtWithAToothIn46() {
  static const ImagePointer own = [] {
    const GapAt46 gap = gapAt46();
    const Point3d at = gap.middle - 3 * gap.mesial;
    constexpr double kRadius = 2.5;
    phantom::Volume volume = phantom::makeVolume({.voxelSize = 0.5});
    for (int k = 0; k < volume.size[2]; ++k) {
      const double z = volume.origin[2] + k * volume.voxelSize;
      if (z < -30 || z > 0) continue;
      for (int j = 0; j < volume.size[1]; ++j) {
        for (int i = 0; i < volume.size[0]; ++i) {
          const double x = volume.origin[0] + i * volume.voxelSize;
          const double y = volume.origin[1] + j * volume.voxelSize;
          if (std::hypot(x - at[0], y - at[1]) > kRadius) continue;
          volume.voxels[(static_cast<std::size_t>(k) * volume.size[1] + j) * volume.size[0] + i] =
              phantom::hounsfield::kDentine;
        }
      }
    }
    return imageOf(volume);
  }();
  return *own;
}

/// The standing tooth nearest to the surface of an implant's body, other than the tooth `fdi`,
/// by the phantom's own teeth (of the patient who bites with `bite`, in `rows`).
inline phantom::NearestTooth nearestToothToBody(const Point3d& shoulder, const Vec3d& outward,
                                                double length, double radius, int fdi, bool bite,
                                                const phantom::Bite& rows = {}) {
  const Vec3d axis = outward.normalized();
  const Vec3d side = std::abs(axis[0]) < 0.9 ? Vec3d(1, 0, 0) : Vec3d(0, 1, 0);
  const Vec3d u = cross(axis, side).normalized();
  const Vec3d v = cross(axis, u);
  phantom::NearestTooth nearest{.fdi = 0, .distance = 1e9};
  // Within the body too: a root as thin as an incisor's fits inside it.
  for (double depth = 0; depth <= length; depth += 0.25) {
    for (const double share : {0.0, 0.5, 1.0}) {
      for (int step = 0; step < (share > 0 ? 72 : 1); ++step) {
        const double turn = step * std::numbers::pi / 36;
        const Point3d p =
            shoulder - depth * axis + share * radius * (std::cos(turn) * u + std::sin(turn) * v);
        const phantom::NearestTooth tooth =
            phantom::nearestTooth({p[0], p[1], p[2]}, bite, fdi, rows);
        // Inside the tooth, it is as deep in it as the body's surface would be.
        const double distance =
            tooth.distance < 0 ? tooth.distance - (1 - share) * radius : tooth.distance;
        if (distance < nearest.distance) nearest = {tooth.fdi, distance};
      }
    }
  }
  return nearest;
}

}  // namespace test
