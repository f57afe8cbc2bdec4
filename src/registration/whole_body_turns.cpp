#include <numbers>

#include "kernel/base/log.h"
#include "kernel/base/point_fit.h"
#include "registration/level_fit.h"

namespace doFitMesh::detail {

// A body that nearly maps onto itself turned half about one of its axes rests on its image so
// turned as well as in its place, with only a little less of its surface on the level. Such a
// turn keeps the body's middle and one of its principal axes nearly where they were: the rest
// is tried turned half about each of them and brought near a rest on the same level, and the one
// with most of its surface on the level is kept, if no other comes near it.
Result LevelFit::bestOfHalfTurns(const Result& fitted, const std::vector<CPointNormal>& surface,
                                 Result failed) {
  std::vector<Point3d> places;
  for (const CPointNormal& place : surface) places.push_back(place.point);
  const PrincipalAxes body = principalAxesOfPoints(places);
  const ON_3dPoint middle(body.centre[0], body.centre[1], body.centre[2]);
  std::vector<Result> rests{fitted};
  m_quiet = true;  // the turns' passes are not shown: the body would seem to jump about
  m_maxPasses = kMaxTurnPasses;
  for (const Vec3d& axis : body.axes) {
    m_placement = fitted.placement *
                  ON_Xform::Rotation(std::numbers::pi, {axis[0], axis[1], axis[2]}, middle);
    // Near enough to tell the share; settled only if it is kept. A turn that has not settled
    // in its passes still counts: left out, it could let a half-turned first rest pass alone.
    const Failure failure = converge(&LevelFit::approach, 4 * m_task.threshold);
    if (isCancelled()) return withFailure(failed, Failure::Stopped);
    if (failure != Failure::None && failure != Failure::Unsettled) continue;
    rests.push_back({true, Failure::None, m_placement, m_level, m_last.rms, m_last.movement.count,
                     shareOnLevel()});
    logfile::sstream() << "doFitMesh::fitting turned half, share of the body on the level="
                       << rests.back().shareOnLevel << '\n';
  }
  m_quiet = false;
  m_maxPasses = kMaxPasses;
  const auto best = std::ranges::max_element(rests, {}, &Result::shareOnLevel);
  for (const Result& other : rests) {
    if (other.shareOnLevel + kLeastShareAhead > best->shareOnLevel &&
        largestShift(surface, other.placement, best->placement) > kSameRest) {
      failed.shareOnLevel = best->shareOnLevel;
      return withFailure(failed, Failure::Ambiguous);
    }
  }
  if (best == rests.begin()) return fitted;
  m_placement = best->placement;
  if (const Failure failure = restOnOwnLevel(failed); failure != Failure::None)
    return withFailure(failed, failure);
  Result turned{true,       Failure::None,         m_placement,   m_level,
                m_last.rms, m_last.movement.count, shareOnLevel()};
  if (turned.shareOnLevel < kLeastShareOnLevel) {
    failed.shareOnLevel = turned.shareOnLevel;
    return withFailure(failed, Failure::PartlyOnLevel);
  }
  return turned;
}

// The largest distance between where two placements put the surface's places.
double LevelFit::largestShift(const std::vector<CPointNormal>& surface, const ON_Xform& a,
                              const ON_Xform& b) {
  double most = 0;
  for (const CPointNormal& place : surface) {
    const ON_3dPoint p(place.point[0], place.point[1], place.point[2]);
    most = std::max(most, (a * p - b * p).Length());
  }
  return most;
}

// Where a whole body's edge lies, from the grey values on a short stretch of its line about the
// crossing: the share of the stretch that the values fill from one side to the other. Where
// the CT's voxels are hardly finer than its blur, the crossing of a level comes out by up to a
// tenth of a voxel nearer to or farther from a voxel's centre; along a face that lies almost in
// the voxels' rows that grows across it and tilts the body by tenths of a degree. The filled
// share does not depend on where the voxels fall.
double LevelFit::edgeOf(const Ray& ray, double crossing, bool falling) const {
  constexpr double kHalfStretch = 1.0, kStep = 0.05;
  const auto [outside, inside] = *m_sides;
  const auto filled = [&](double along) -> std::optional<double> {
    const auto value = m_volume.at(ray.origin + ray.direction * along);
    if (!value) return std::nullopt;
    return (*value - outside) / (inside - outside);
  };
  const double start = crossing - kHalfStretch;
  auto before = filled(start);
  double area = 0;
  for (int i = 1; i <= static_cast<int>(std::lround(2 * kHalfStretch / kStep)); ++i) {
    const auto after = filled(start + i * kStep);
    if (!before || !after) return crossing;
    area += (*before + *after) / 2 * kStep;
    before = after;
  }
  const double edge = falling ? start + area : crossing + kHalfStretch - area;
  return std::abs(edge - crossing) <= kHalfStretch ? edge : crossing;
}

}  // namespace doFitMesh::detail
