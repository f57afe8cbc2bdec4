#include <algorithm>
#include <cmath>
#include <numbers>

#include "kernel/base/log.h"
#include "registration/level_fit.h"
#include "registration/smoothed_field.h"

namespace doFitMesh::detail {

// Brings the surface near on ever less blurred copies of the volume about it. Blur lowers the
// enamel's edges where teeth are narrower than it, and fills the gaps between them: each copy is
// followed at the middle of its own edges about the surface, or the level would be met only on
// the widest teeth and the bone.
Failure LevelFit::capture(const std::vector<CPointNormal>& surface) {
  const double level = m_level;
  // Beyond the other jaw's plane, what the unblurred CT shows about the teeth.
  std::optional<CutAway> cut;
  if (m_task.otherJaw && m_around) cut = CutAway{&*m_task.otherJaw, *m_around};
  // Blurred, the enamel's edges sink below the skin's, whose bright side is what lies about the
  // teeth of a closed mouth: the edges whose bright side hardly rises above that are not the
  // teeth's.
  const double brighter = m_around ? *m_around + kAboveAround * (level - *m_around) : -1e300;
  for (const auto& [sigma, reach] : kCoarseStages) {
    const auto [low, high] = boxOfSeeds();
    const Vec3d margin(reach + 3 * sigma + 4, reach + 3 * sigma + 4, reach + 3 * sigma + 4);
    const SmoothedField smoothed(m_volume, low - margin, high + margin, sigma, cut);
    if (smoothed.empty()) return Failure::Lost;
    m_field = &smoothed.field();
    m_reach = reach;
    // A blurred field is sampled as finely as its blur needs.
    m_step = sigma / 4;
    // Blur lowers the enamel's edges: one whose middle lies above the level of the CT itself is a
    // crown of metal's, about which the teeth would not be seen.
    m_level = searchEdgeLevel(surface, reach, brighter, level).value_or(level);
    const Failure failure = converge(&LevelFit::approach, kCoarseThreshold);
    m_field = &m_volume;
    m_reach = m_fineReach;
    m_step = kProbeStep;
    m_level = level;
    // A stage that does not settle may still have come near enough for the next.
    if (failure != Failure::None && failure != Failure::Unsettled) return failure;
  }
  return Failure::None;
}

std::optional<Result> LevelFit::fitFromNear(const std::vector<CPointNormal>& surface) {
  const auto level = m_task.searchLevel ? searchEdgeLevel(surface, kNearLevelReach) : m_task.level;
  if (!level) return std::nullopt;
  m_level = *level;
  // Shown while the surface comes to rest; the one it lies on follows.
  if (m_task.searchLevel && m_observer.levelKnown) m_observer.levelKnown(static_cast<int>(m_level));
  m_maxPasses = kNearPasses;
  std::optional<Result> kept;
  if (comeToRest() == Failure::None) {
    if (m_task.searchLevel) settleOnOwnLevel();
    if (m_last.rms <= kNearRms && movedWithin(kNearShift, kNearTurn)) {
      Result fitted{true, Failure::None, m_placement, m_level, m_last.rms, m_last.movement.count};
      fitted.shareOnLevel = shareOnLevel();
      if (fitted.shareOnLevel >= kNearShareOnLevel) kept = fitted;
    }
  }
  m_maxPasses = kMaxPasses;
  if (kept && isCancelled()) kept.reset();
  if (kept) {
    logfile::sstream() << "doFitMesh::fitting came to rest near its start\n";
    if (m_task.searchLevel && m_observer.levelKnown)
      m_observer.levelKnown(static_cast<int>(m_level));
    return kept;
  }
  m_placement = m_task.placement;
  m_last = {};
  m_pass = 0;
  return std::nullopt;
}

bool LevelFit::withinRoughMatch() const { return movedWithin(kMaxScanShift, kMaxScanTurn); }

// Whether the fit moved the seeds' middle and turned them no farther than this.
bool LevelFit::movedWithin(double most, double mostTurn) const {
  Vec3d shift(0, 0, 0);
  for (const CPointNormal& seed : m_seeds)
    shift += inVolume(seed, m_placement).origin - inVolume(seed, m_task.placement).origin;
  shift = shift / static_cast<double>(std::max<std::size_t>(m_seeds.size(), 1));
  // The turn is that of the linear part of the motion from the start to the rest.
  const ON_Xform motion = m_placement * m_task.placement.Inverse();
  const double cosine = std::clamp((motion[0][0] + motion[1][1] + motion[2][2] - 1) / 2, -1.0, 1.0);
  const double turn = std::acos(cosine) * 180 / std::numbers::pi;
  logfile::sstream() << "doFitMesh::fitting moved the middle by " << shift.length()
                     << " mm, turned by " << turn << " degrees\n";
  return shift.length() <= most && turn <= mostTurn;
}

std::pair<Point3d, Point3d> LevelFit::boxOfSeeds() const {
  Point3d low(1e300, 1e300, 1e300), high(-1e300, -1e300, -1e300);
  for (const CPointNormal& seed : m_seeds) {
    const Point3d at = inVolume(seed, m_placement).origin;
    for (int axis = 0; axis < 3; ++axis) {
      low[axis] = std::min(low[axis], at[axis]);
      high[axis] = std::max(high[axis], at[axis]);
    }
  }
  return {low, high};
}

}  // namespace doFitMesh::detail
