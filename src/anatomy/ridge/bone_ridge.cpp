#include "anatomy/ridge/bone_ridge.h"

#include <vtkImageData.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "volume/voxels.h"

namespace {

constexpr double kSearchReach = 30;  ///< How far from the point the bone may lie.
constexpr double kAbove = 15;      ///< How far up from a point within the bone its surface may lie.
constexpr double kWallReach = 10;  ///< From the middle of the ridge to where walls are sought.
constexpr double kFirstDepth = 2;  ///< The round top of a ridge says little of its course.
constexpr int kFewestWalls = 4;
constexpr double kSteepestTilt = 25;

/// Grey values between the voxels' centres, trilinear; air outside the volume.
class GreyValues {
 public:
  explicit GreyValues(vtkImageData& image) : m_grid(gridOf(image)), m_voxels(voxelsOf(image)) {}

  double at(const Point3d& point) const {
    std::array<int, 3> low{};
    std::array<double, 3> share{};
    for (int axis = 0; axis < 3; ++axis) {
      const double index = (point[axis] - m_grid.origin[axis]) / m_grid.spacing[axis];
      if (!(index >= 0 && index <= m_grid.size[axis] - 1)) return kAir;
      low[axis] = std::min(static_cast<int>(index), m_grid.size[axis] - 2);
      share[axis] = index - low[axis];
      if (m_grid.size[axis] == 1) low[axis] = 0, share[axis] = 0;
    }
    double value = 0;
    for (int corner = 0; corner < 8; ++corner) {
      double weight = 1;
      std::array<int, 3> index = low;
      for (int axis = 0; axis < 3; ++axis) {
        const int upper = (corner >> axis) & 1;
        weight *= upper ? share[axis] : 1 - share[axis];
        index[axis] = std::min(index[axis] + upper, m_grid.size[axis] - 1);
      }
      if (weight == 0) continue;
      value += weight * m_voxels[(static_cast<std::size_t>(index[2]) * m_grid.size[1] + index[1]) *
                                     m_grid.size[0] +
                                 index[0]];
    }
    return value;
  }

  /// Small enough that a wall of cortical bone is not stepped over.
  double step() const {
    return 0.5 * std::min({m_grid.spacing[0], m_grid.spacing[1], m_grid.spacing[2]});
  }

 private:
  static constexpr double kAir = -1000;
  VoxelGrid m_grid;
  std::span<const std::int16_t> m_voxels;
};

/// Where the bone begins along a path from `from` in `direction`, within `reach`; between the last
/// sample outside and the first inside, where the grey value crosses the level.
std::optional<Point3d> boneAlong(const GreyValues& grey, double level, const Point3d& from,
                                 const Vec3d& direction, double reach) {
  const double step = grey.step();
  double before = grey.at(from);
  if (before >= level) return std::nullopt;
  for (double travelled = step; travelled <= reach; travelled += step) {
    const Point3d here = from + travelled * direction;
    const double value = grey.at(here);
    if (value >= level) {
      const double share = (level - before) / (value - before);
      return here - (1 - share) * step * direction;
    }
    before = value;
  }
  return std::nullopt;
}

/// The bone's surface along `-outward` from the point, or, for a point within the bone, the
/// surface above it.
std::optional<Point3d> surfaceBelow(const GreyValues& grey, double level, Point3d point,
                                    const Vec3d& outward) {
  if (grey.at(point) >= level) {
    double risen = 0;
    while (grey.at(point) >= level) {
      if ((risen += grey.step()) > kAbove) return std::nullopt;
      point += grey.step() * outward;
    }
  }
  return boneAlong(grey, level, point, -outward, kSearchReach);
}

/// The middle between the ridge's outer walls at each depth below `top`, as (depth, offset
/// across); only depths where both walls were found within reach.
std::vector<std::array<double, 2>> ridgeMiddles(const GreyValues& grey, const RidgeQuery& query,
                                                const Point3d& top, const Vec3d& outward,
                                                const Vec3d& across) {
  std::vector<std::array<double, 2>> middles;
  for (double depth = kFirstDepth; depth <= query.depth; depth += 1) {
    const Point3d centre = top - depth * outward;
    double offsets[2];
    bool found = true;
    for (const int side : {0, 1}) {
      const Vec3d inward = side ? across : -across;
      const auto wall =
          boneAlong(grey, query.boneLevel, centre - kWallReach * inward, inward, 2 * kWallReach);
      found = found && wall;
      if (wall) offsets[side] = dot(*wall - top, across);
    }
    if (found) middles.push_back({depth, (offsets[0] + offsets[1]) / 2});
  }
  return middles;
}

/// Offset across = a + slope * depth, by least squares.
std::array<double, 2> fitLine(const std::vector<std::array<double, 2>>& points) {
  double sd = 0, so = 0, sdd = 0, sdo = 0;
  for (const auto& [depth, offset] : points) {
    sd += depth, so += offset, sdd += depth * depth, sdo += depth * offset;
  }
  const double n = static_cast<double>(points.size());
  const double slope = (n * sdo - sd * so) / (n * sdd - sd * sd);
  return {(so - slope * sd) / n, slope};
}

}  // namespace

std::optional<RidgeSite> findRidgeSite(vtkImageData& ct, const RidgeQuery& query) {
  const GreyValues grey(ct);
  const auto crest = surfaceBelow(grey, query.boneLevel, query.point, query.outward);
  if (!crest) return std::nullopt;

  RidgeSite site{*crest, query.outward};
  // Twice: the second look is along the course that the first one found.
  for (int round = 0; round < 2; ++round) {
    Vec3d across = query.across - dot(query.across, site.axis) * site.axis;
    if (across.length() < 1e-9) break;
    across.normalize();
    const auto middles = ridgeMiddles(grey, query, site.crest, site.axis, across);
    if (std::ssize(middles) < kFewestWalls) break;
    const auto [offset, slope] = fitLine(middles);
    const Vec3d axis = (site.axis - slope * across).normalized();
    if (std::acos(std::min(1.0, dot(axis, query.outward))) > kSteepestTilt * std::numbers::pi / 180)
      break;
    // Down the new axis from above the middle of the ridge's top.
    const Point3d above = site.crest + offset * across + kWallReach * axis;
    const auto centred = boneAlong(grey, query.boneLevel, above, -axis, kSearchReach);
    if (!centred) break;
    site = {*centred, axis};
  }
  return site;
}
