#include "registration/iso_level_fit.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <tuple>

#include "kernel/base/log.h"
#include "kernel/base/point_fit.h"
#include "registration/euler_best_fit.h"
#include "registration/line_probe.h"
#include "registration/smoothed_field.h"

namespace doFitMesh {
namespace {

constexpr int kMaxPasses = 100;
// A turned body that is near a rest of its own comes to it in a few passes; one that is not, such
// as the brick upside down, would slide about for all of them.
constexpr int kMaxTurnPasses = 12;
constexpr int kSeeds = 3000;
constexpr int kLevelSeeds = 20'000;
constexpr double kPickRadius = 2;
// A surface that came to rest on the wrong teeth misses them by 0.25 mm and more; one in its place
// by the CT's noise.
constexpr double kFalseFitRms = 0.2;
// A whole body's edges are looked for this far: a user who puts the brick onto its image in the
// slice views leaves it a few millimetres and degrees off.
constexpr double kBodyReach = 8;
constexpr double kProbeStep = 0.1;
// Of a body that rests in its place, the facets meet the level within this of their usual
// distance; a body that rests on a part of its image, such as a face slid along the one it shows,
// misses it with the rest.
constexpr double kOnLevelTolerance = 0.25;
// Two rests of a body that put none of its places a millimetre apart are the same.
constexpr double kSameRest = 1.0;
// A scan that a rough match from three picked pairs left up to 8 mm and 15 degrees off is first
// brought near on blurred copies of the CT, whose grey values reach that far from the teeth: of
// this blur, as far along its normals.
struct CoarseStage {
  double sigma;
  double reach;
};
constexpr CoarseStage kCoarseStages[] = {{2.0, 10.0}, {1.0, 4.0}};
// Where a stage stops, in millimetres rms of movement: the next one is finer.
constexpr double kCoarseThreshold = 0.1;
// How far a surface's lines look for the edges from whose sides its level comes.
constexpr double kLevelReach = 10;
// And how far once it came near.
constexpr double kNearLevelReach = 2.5;

struct Ray {
  Point3d origin;
  Vec3d direction;
};

Ray inVolume(const CPointNormal& seed, const ON_Xform& placement) {
  const Point3d& p = seed.point;
  const Vec3d& n = seed.normal;
  const ON_3dPoint origin = placement * ON_3dPoint(p[0], p[1], p[2]);
  const ON_3dVector direction = placement * ON_3dVector(n[0], n[1], n[2]);
  return {{origin.x, origin.y, origin.z}, {direction.x, direction.y, direction.z}};
}

// Where a seed's normal meets the level.
struct Edge {
  const CPointNormal* seed;
  double distance;
  // How far the grey values rise above the level just behind it.
  double height;
};

double quantileOf(std::vector<double> values, double share) {
  const auto found = values.begin() + static_cast<std::ptrdiff_t>(share * values.size());
  std::ranges::nth_element(values, found);
  return *found;
}

double medianOf(const std::vector<double>& values) { return quantileOf(values, 0.5); }

// The usual grey values below and above the spans of lines as tall as `share` of the tallest
// tenth, which the lines that cross the wanted edge are; fewer than four tell nothing.
std::optional<std::pair<double, double>> tallSides(
    const std::vector<std::pair<double, double>>& spans, double share) {
  std::vector<double> heights;
  for (const auto& [low, high] : spans) heights.push_back(high - low);
  if (heights.size() <= 3) return std::nullopt;
  const double least = share * quantileOf(heights, 0.9);
  std::vector<double> lows, highs;
  for (const auto& [low, high] : spans) {
    if (high - low < least) continue;
    lows.push_back(low);
    highs.push_back(high);
  }
  if (lows.size() <= 3) return std::nullopt;
  return std::pair(medianOf(lows), medianOf(highs));
}

class LevelFit {
 public:
  LevelFit(const GreyValueField& volume, double reach, bool mesh, const Task& task,
           const Observer& observer)
      : m_mesh(mesh),
        m_volume(volume),
        m_field(&volume),
        m_fineReach(reach),
        m_reach(reach),
        m_task(task),
        m_observer(observer),
        m_placement(task.placement) {}

  Result run(const std::vector<CPointNormal>& surface, const std::vector<CPointNormal>& seeds) {
    Result failed{.placement = m_task.placement, .level = m_task.level};
    m_seeds = downsamplePointNormals(seeds, kSeeds);
    if (capturing()) {
      // The blurred copies are followed at the middle of the edges about the surface, where
      // their blur leaves an edge; the level of the task may lie above what is left of enamel.
      const auto edges = searchEdgeLevel(surface, kLevelReach);
      if (!edges && !failed.level) return withFailure(failed, Failure::NoLevel);
      m_level = edges.value_or(*failed.level);
      // Shown while the surface is brought near; the one it lies on follows.
      if (m_task.searchLevel && m_observer.levelKnown)
        m_observer.levelKnown(static_cast<int>(m_level));
      if (const Failure failure = capture(surface); failure != Failure::None) {
        if (m_task.searchLevel) failed.level = m_level;
        return withFailure(failed, failure);
      }
      // Near its place, the surface's own edges give the level that it lies on.
      if (m_task.searchLevel) {
        if (const auto found = searchEdgeLevel(surface, kNearLevelReach)) m_level = *found;
        failed.level = m_level;
      }
    } else if (m_task.searchLevel) {
      if (const auto found = searchLevel(surface)) failed.level = found;
    }
    if (!failed.level) return withFailure(failed, Failure::NoLevel);
    m_level = *failed.level;
    // Also for a run that is stopped now: the search took its time and found the level.
    if (m_observer.levelKnown) m_observer.levelKnown(static_cast<int>(m_level));
    if (isCancelled()) return withFailure(failed, Failure::Stopped);
    logfile::sstream() << "doFitMesh::fitting polyData using dTargetVal=" << m_level << '\n';

    if (m_task.wholeBody) {
      // From afar the nearest crossing may be the far side of the body or of a neighbour; the
      // body's own edges all pass the level in the sense that most of them show.
      m_reach = kBodyReach;
      m_sides = bodySides(surface);
      m_sense = majoritySense();
      if (!m_sense) return withFailure(failed, Failure::Lost);
      if (const Failure failure = converge(&LevelFit::approach, 4 * m_task.threshold);
          failure != Failure::None) {
        return withFailure(failed, failure);
      }
      m_reach = m_fineReach;
    }
    if (const Failure failure = comeToRest(); failure != Failure::None)
      return withFailure(failed, failure);
    if (capturing() && m_task.searchLevel) {
      settleOnOwnLevel();
      failed.level = m_level;
      if (m_observer.levelKnown) m_observer.levelKnown(static_cast<int>(m_level));
    }
    if (m_last.rms > kFalseFitRms) return withFailure(failed, Failure::OffTheLevel);
    Result fitted{true, Failure::None, m_placement, m_level, m_last.rms, m_last.movement.count};
    fitted.shareOnLevel = shareOnLevel();
    logfile::sstream() << "doFitMesh::fitting share on the level=" << fitted.shareOnLevel << '\n';
    if (capturing()) {
      failed.shareOnLevel = fitted.shareOnLevel;
      if (!withinRoughMatch()) return withFailure(failed, Failure::TooFar);
      if (fitted.shareOnLevel < kLeastScanShareOnLevel)
        return withFailure(failed, Failure::PartlyOnLevel);
    }
    if (m_task.wholeBody) {
      logfile::sstream() << "doFitMesh::fitting share of the body on the level="
                         << fitted.shareOnLevel << '\n';
      if (fitted.shareOnLevel < kLeastShareOnLevel) {
        failed.shareOnLevel = fitted.shareOnLevel;
        return withFailure(failed, Failure::PartlyOnLevel);
      }
      return bestOfHalfTurns(fitted, surface, failed);
    }
    return fitted;
  }

 private:
  // Scans are brought near from afar; turned bodies and whole bodies have their own ways.
  bool capturing() const { return !m_task.wholeBody && !m_task.holdFootPoints && m_mesh; }

  bool isCancelled() const { return m_observer.isCancelled && m_observer.isCancelled(); }

  // From near its place, onto the level and then settled there.
  Failure comeToRest() {
    for (const auto& [solve, threshold] : {std::pair{&LevelFit::approach, m_task.threshold},
                                           std::pair{&LevelFit::settle, m_task.threshold / 10}}) {
      if (const Failure failure = converge(solve, threshold); failure != Failure::None)
        return failure;
    }
    return Failure::None;
  }

  // A body that nearly maps onto itself turned half about one of its axes rests on its image so
  // turned as well as in its place, with only a little less of its surface on the level. Such a
  // turn keeps the body's middle and one of its principal axes nearly where they were: the rest
  // is tried turned half about each of them and brought near a rest on the same level, and the one
  // with most of its surface on the level is kept, if no other comes near it.
  Result bestOfHalfTurns(const Result& fitted, const std::vector<CPointNormal>& surface,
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
    if (const Failure failure = comeToRest(); failure != Failure::None)
      return withFailure(failed, failure);
    if (capturing() && m_task.searchLevel) {
      settleOnOwnLevel();
      failed.level = m_level;
      if (m_observer.levelKnown) m_observer.levelKnown(static_cast<int>(m_level));
    }
    if (m_last.rms > kFalseFitRms) return withFailure(failed, Failure::OffTheLevel);
    Result turned{true,       Failure::None,         m_placement,   m_level,
                  m_last.rms, m_last.movement.count, shareOnLevel()};
    if (turned.shareOnLevel < kLeastShareOnLevel) {
      failed.shareOnLevel = turned.shareOnLevel;
      return withFailure(failed, Failure::PartlyOnLevel);
    }
    return turned;
  }

  // The largest distance between where two placements put the surface's places.
  static double largestShift(const std::vector<CPointNormal>& surface, const ON_Xform& a,
                             const ON_Xform& b) {
    double most = 0;
    for (const CPointNormal& place : surface) {
      const ON_3dPoint p(place.point[0], place.point[1], place.point[2]);
      most = std::max(most, (a * p - b * p).Length());
    }
    return most;
  }

  Result withFailure(Result result, Failure failure) const {
    result.failure = isCancelled() ? Failure::Stopped : failure;
    return result;
  }

  CLineProbe probeOfReach(double reach, double step = kProbeStep) const {
    return CLineProbe(*m_field, reach, true, static_cast<int>(std::lround(reach / step)));
  }

  std::optional<double> searchLevel(const std::vector<CPointNormal>& surface) const {
    if (m_task.wholeBody) return searchBodyLevel(surface);
    CLineProbe probe(m_volume, m_reach, true, 5);
    ValueStatistics levels;
    for (std::size_t i = 0; i < surface.size(); i += 1 + surface.size() / kLevelSeeds) {
      const Ray ray = inVolume(surface[i], m_placement);
      probe.sample(ray.origin, ray.direction);
      if (const auto level = probe.jumpLevel(0.9)) levels.add(*level);
    }
    logfile::sstream() << "dEstimateStat= \n" << levels << '\n';
    return levels.count > 3 ? std::optional(std::trunc(levels.mean())) : std::nullopt;
  }

  // A whole body may start so far from its image that most short lines see none of its edges: its
  // lines reach as far as its search, and those that cross an edge as high as most do give the
  // grey values on either side of it. The medians keep the lines that meet a neighbour's edge
  // from moving them.
  std::optional<std::pair<double, double>> bodySides(
      const std::vector<CPointNormal>& surface) const {
    CLineProbe probe = probeOfReach(kBodyReach);
    std::vector<std::pair<double, double>> spans;
    for (std::size_t i = 0; i < surface.size(); i += 1 + surface.size() / kLevelSeeds) {
      const Ray ray = inVolume(surface[i], m_placement);
      if (!probe.sample(ray.origin, ray.direction)) continue;
      if (const auto span = probe.valueRange()) spans.push_back(*span);
    }
    return tallSides(spans, 0.5);
  }

  // Midway up an edge the CT's blur is straight, so that where the level is met depends least on
  // how the voxels fall across it.
  std::optional<double> searchBodyLevel(const std::vector<CPointNormal>& surface) const {
    const auto sides = bodySides(surface);
    if (!sides) return std::nullopt;
    const double level = std::trunc((sides->first + sides->second) / 2);
    logfile::sstream() << "doFitMesh::fitting the body's level=" << level << '\n';
    return level;
  }

  // The middle of the enamel's edge, from the grey values on either side of the steepest step of
  // long lines across the surface: their lines still cross the teeth where a start lies far off,
  // and the middle of an edge is where the surface lies whatever the CT's blur.
  std::optional<double> searchEdgeLevel(const std::vector<CPointNormal>& surface,
                                        double reach) const {
    constexpr double kSide = 1.5;
    CLineProbe probe = probeOfReach(reach);
    std::vector<std::pair<double, double>> spans;
    for (std::size_t i = 0; i < surface.size(); i += 1 + surface.size() / (kLevelSeeds / 4)) {
      const Ray ray = inVolume(surface[i], m_placement);
      // Where the CT ends close to the teeth, the part of a line inside it.
      if (!probe.sample(ray.origin, ray.direction, true)) continue;
      if (const auto sides = probe.stepSides(kSide)) spans.push_back(*sides);
    }
    // Bone's edges are lower than the enamel's.
    const auto sides = tallSides(spans, 0.75);
    if (!sides) return std::nullopt;
    const double level = std::trunc((sides->first + sides->second) / 2);
    logfile::sstream() << "doFitMesh::fitting the edges' level=" << level << " between "
                       << sides->first << " and " << sides->second << '\n';
    return level;
  }

  // The middle of an edge is where a surface lies in a CT whose blur is the same on both sides of
  // it. Where the voxels are coarser across the slices than within them, or teeth are narrower
  // than the blur, the level on which the scan's places lie differs from it by hundreds, and
  // fitted to the middle the scan tilts by tenths of a degree. Settled near its place, the grey
  // values at the places that lie on the level tell the level they lie on; settled on that one,
  // they tell it again, until it stays. A level on which the scan does not come to rest leaves it
  // where it rested before.
  void settleOnOwnLevel() {
    constexpr int kRounds = 3;
    constexpr double kSameLevel = 0.01;
    for (int round = 0; round < kRounds; ++round) {
      const auto own = levelAtPlaces();
      if (!own || std::abs(*own - m_level) <= kSameLevel * std::abs(m_level)) break;
      logfile::sstream() << "doFitMesh::fitting the places' own level=" << *own << '\n';
      const auto [placement, level, last] = std::tuple(m_placement, m_level, m_last);
      m_level = *own;
      if (comeToRest() == Failure::None && m_last.rms <= kFalseFitRms) continue;
      std::tie(m_placement, m_level, m_last) = std::tie(placement, level, last);
      break;
    }
  }

  // The median grey value at the places whose edge lies as far from them as most do.
  std::optional<double> levelAtPlaces() const {
    const std::vector<FitPair> pairs = measure();
    std::vector<double> heights;
    for (const FitPair& pair : pairs) heights.push_back(dot(pair.target - pair.point, pair.normal));
    if (heights.size() <= 3) return std::nullopt;
    const double usual = medianOf(heights);
    std::vector<double> values;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      if (std::abs(heights[i] - usual) > kOnLevelTolerance) continue;
      const Point3d& p = pairs[i].point;
      const ON_3dPoint at = m_placement * ON_3dPoint(p[0], p[1], p[2]);
      if (const auto value = m_volume.at({at.x, at.y, at.z})) values.push_back(*value);
    }
    if (values.size() <= 3) return std::nullopt;
    return std::trunc(medianOf(values));
  }

  // Brings the surface near on ever less blurred copies of the volume about it. Blur lowers the
  // enamel's edges where teeth are narrower than it, and fills the gaps between them: each copy is
  // followed at the middle of its own edges about the surface, or the level would be met only on
  // the widest teeth and the bone.
  Failure capture(const std::vector<CPointNormal>& surface) {
    const double level = m_level;
    for (const auto& [sigma, reach] : kCoarseStages) {
      const auto [low, high] = boxOfSeeds();
      const Vec3d margin(reach + 3 * sigma + 4, reach + 3 * sigma + 4, reach + 3 * sigma + 4);
      const SmoothedField smoothed(m_volume, low - margin, high + margin, sigma);
      if (smoothed.empty()) return Failure::Lost;
      m_field = &smoothed.field();
      m_reach = reach;
      // A blurred field is sampled as finely as its blur needs.
      m_step = sigma / 4;
      m_level = searchEdgeLevel(surface, reach).value_or(level);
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

  // Whether the fit moved the seeds' middle and turned them no farther than a rough match leaves
  // a scan.
  bool withinRoughMatch() const {
    Vec3d shift(0, 0, 0);
    for (const CPointNormal& seed : m_seeds)
      shift += inVolume(seed, m_placement).origin - inVolume(seed, m_task.placement).origin;
    shift = shift / static_cast<double>(std::max<std::size_t>(m_seeds.size(), 1));
    // The turn is that of the linear part of the motion from the start to the rest.
    const ON_Xform motion = m_placement * m_task.placement.Inverse();
    const double cosine =
        std::clamp((motion[0][0] + motion[1][1] + motion[2][2] - 1) / 2, -1.0, 1.0);
    const double turn = std::acos(cosine) * 180 / std::numbers::pi;
    logfile::sstream() << "doFitMesh::fitting moved the middle by " << shift.length()
                       << " mm, turned by " << turn << " degrees\n";
    return shift.length() <= kMaxScanShift && turn <= kMaxScanTurn;
  }

  std::pair<Point3d, Point3d> boxOfSeeds() const {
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

  // Where a whole body's edge lies, from the grey values on a short stretch of its line about the
  // crossing: the share of the stretch that the values fill from one side to the other. Where
  // the CT's voxels are hardly finer than its blur, the crossing of a level comes out by up to a
  // tenth of a voxel nearer to or farther from a voxel's centre; along a face that lies almost in
  // the voxels' rows that grows across it and tilts the body by tenths of a degree. The filled
  // share does not depend on where the voxels fall.
  double edgeOf(const Ray& ray, double crossing, bool falling) const {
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

  std::optional<bool> majoritySense() const {
    CLineProbe probe = probeOfReach(m_reach);
    int falling = 0, rising = 0;
    for (const CPointNormal& seed : m_seeds) {
      const Ray ray = inVolume(seed, m_placement);
      probe.sample(ray.origin, ray.direction);
      if (const auto crossing = probe.nearestCrossing(m_level))
        ++(crossing->falling ? falling : rising);
    }
    if (falling + rising == 0) return std::nullopt;
    return falling >= rising;
  }

  // Where the body rests, the share of its places whose line meets the level, in its sense, as
  // far from the place as most do.
  double shareOnLevel() const {
    CLineProbe probe = probeOfReach(4 * kOnLevelTolerance);
    std::vector<double> distances;
    for (const CPointNormal& seed : m_seeds) {
      const Ray ray = inVolume(seed, m_placement);
      probe.sample(ray.origin, ray.direction);
      if (const auto crossing = probe.nearestCrossing(m_level, m_sense))
        distances.push_back(crossing->distance);
    }
    if (distances.empty()) return 0;
    const double usual = medianOf(distances);
    const auto near = std::ranges::count_if(
        distances, [&](double d) { return std::abs(d - usual) <= kOnLevelTolerance; });
    return static_cast<double>(near) / static_cast<double>(m_seeds.size());
  }

  std::vector<Edge> findEdges() const {
    CLineProbe probe = m_reach == m_fineReach ? CLineProbe(*m_field, m_reach, true, 15)
                                              : probeOfReach(m_reach, m_step);
    std::vector<Edge> rising, falling;
    for (const CPointNormal& seed : m_seeds) {
      const Ray ray = inVolume(seed, m_placement);
      probe.sample(ray.origin, ray.direction, m_field != &m_volume);
      auto crossing = probe.nearestCrossing(m_level, m_sense);
      if (!crossing) continue;
      if (m_sides) crossing->distance = edgeOf(ray, crossing->distance, crossing->falling);

      double peak = m_level;
      for (const double depth : {0.3, 0.6, 0.9}) {
        const double inside = crossing->distance + (crossing->falling ? -depth : depth);
        peak = std::max(peak, m_field->at(ray.origin + ray.direction * inside).value_or(peak));
      }
      (crossing->falling ? falling : rising).push_back({&seed, crossing->distance, peak - m_level});
    }
    // The other sense is the far side of something else: a neighbour, or a tooth of the other jaw.
    return falling.size() >= rising.size() ? falling : rising;
  }

  // Under gums the level is met on the bone, a millimetre or two below the scan. There is more of
  // that than of the teeth, and it would pull the whole scan down into a false fit. Bone is dimmer
  // than enamel, so only edges count that come near the brighter ones.
  std::vector<FitPair> measure() const {
    const std::vector<Edge> edges = findEdges();
    if (edges.empty()) return {};
    std::vector<double> heights;
    for (const Edge& edge : edges) heights.push_back(edge.height);
    const double least = 0.6 * quantileOf(heights, 0.8);

    std::vector<FitPair> pairs;
    for (const auto& [seed, distance, height] : edges) {
      if (height < least) continue;
      pairs.push_back({seed->point + seed->normal * distance, seed->point, seed->normal,
                       seed->surface, seed->u, seed->v, m_task.holdFootPoints && m_pass >= 6});
    }
    return pairs;
  }

  std::optional<EulerFit> approach(std::vector<FitPair>& pairs) {
    keepSmallestGaps(pairs, 0.93);
    return runEulerBestFit(pairs);
  }

  // Two things would still pull the surface off its place by tenths of a millimetre. Pairs on
  // fillings' streaks or on bone miss by more than the rest: they lose their weight. And a level
  // above or below the middle of the enamel's edge lies a little inside or outside of all teeth:
  // that is the free offset.
  std::optional<EulerFit> settle(std::vector<FitPair>& pairs) {
    std::vector<double> heights, misses;
    for (const FitPair& pair : pairs) heights.push_back(dot(pair.target - pair.point, pair.normal));
    const double usual = medianOf(heights);
    for (const double height : heights) misses.push_back(std::abs(height - usual));

    // Tukey's biweight, ending at three deviations as estimated from the median.
    const double limit = std::max(3 * 1.48 * medianOf(misses), 0.1);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      pairs[i].weight = std::pow(std::max(0.0, 1 - std::pow(misses[i] / limit, 2)), 2);
    }
    std::erase_if(pairs, [](const FitPair& pair) { return pair.weight == 0; });
    return runEulerBestFit(pairs, {.freeOffset = true});
  }

  // Whether the passes came to rest on enough points, and if not, why.
  Failure converge(std::optional<EulerFit> (LevelFit::*solve)(std::vector<FitPair>&),
                   double threshold) {
    constexpr std::size_t kLeastPoints = 11;
    for (int pass = 0; pass < m_maxPasses; ++pass, ++m_pass) {
      std::vector<FitPair> pairs = measure();
      if (isCancelled()) return Failure::Stopped;
      if (pairs.size() < kLeastPoints) return Failure::Lost;
      const auto fit = (this->*solve)(pairs);
      if (!fit || pairs.size() < kLeastPoints) return Failure::Lost;

      m_last = *fit;
      m_placement = m_placement * ON_Xform(fit->motion.getMatrix4x4().data());
      logfile::sstream() << "rms iter 0= " << fit->rms << " on #pts=" << pairs.size() << '\n';
      dumpPoints(pairs);
      if (m_observer.passDone && !m_quiet) m_observer.passDone(m_placement, fit->movement.maximum);
      if (fit->movement.rms() <= threshold) return Failure::None;
    }
    // Points that come and go at the rim can keep the last hundredths from settling.
    return m_last.movement.rms() <= std::max(threshold, m_task.threshold) ? Failure::None
                                                                          : Failure::Unsettled;
  }

  void dumpPoints(const std::vector<FitPair>& pairs) const {
    std::ofstream file;
    if (!isDeveloperMode() || !logfile::openDebugStream(file, "doFitMesh_bestfit.txt")) return;
    const C3DTransformation back = m_last.motion.inverse();
    for (const FitPair& pair : pairs) file << back.transformVertex(pair.target) << '\n';
  }

  const bool m_mesh;
  const GreyValueField& m_volume;
  /// The volume, or a blurred copy of it while the surface is brought near.
  const GreyValueField* m_field;
  const double m_fineReach;
  double m_reach;
  /// Between the samples of a line, beyond the fine reach.
  double m_step = kProbeStep;
  /// Whether the surface's edges fall along its normals; either while it is not known.
  std::optional<bool> m_sense;
  /// A whole body's grey values outside and inside, where they were found.
  std::optional<std::pair<double, double>> m_sides;
  const Task& m_task;
  const Observer& m_observer;
  /// The passes are not reported.
  bool m_quiet = false;
  int m_maxPasses = kMaxPasses;
  std::vector<CPointNormal> m_seeds;
  ON_Xform m_placement;
  double m_level = 0;
  int m_pass = 0;
  EulerFit m_last;
};

}  // namespace

Result fitting(const Mesh::CBaseMesh& mesh, const GreyValueField& volume, const Task& task,
               const Observer& observer) {
  const auto facets = sampleFacets(mesh);
  LevelFit fit(volume, 1.5, true, task, observer);
  if (task.pickedPoints.empty()) return fit.run(facets, facets);
  return fit.run(facets, samplesNear(facets, task.pickedPoints, kPickRadius));
}

Result fittingNurbs(const CParametricGeometry& surface, const GreyValueField& volume,
                    const Task& task, const Observer& observer) {
  const auto grid = sampleSpans(surface, kSeeds);
  return LevelFit(volume, 1.0, false, task, observer).run(grid, grid);
}

}  // namespace doFitMesh
