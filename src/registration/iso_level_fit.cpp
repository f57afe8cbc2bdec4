#include "registration/iso_level_fit.h"

#include <fstream>

#include "kernel/base/log.h"
#include "kernel/base/point_fit.h"
#include "registration/level_fit.h"

namespace doFitMesh::detail {

Result LevelFit::run(const std::vector<CPointNormal>& surface,
                     const std::vector<CPointNormal>& seeds) {
  Result result = runStages(surface, seeds);
  result.passes = m_passes;
  if (!capturing()) return result;
  if (result.fitOK) {
    result.surfaceShareOnLevel = surfaceShareOnLevel(surface, result);
  } else if (endedNearItsStart(result.failure)) {
    // Where its passes left it: a scan that matches nothing about its teeth, as the other jaw's
    // does, is told from one that another level or start may bring to rest.
    Result ended = result;
    ended.placement = m_placement;
    ended.level = m_level;
    result.surfaceShareOnLevel = surfaceShareOnLevel(surface, ended);
  }
  return result;
}

// Runs that were stopped, found no level or went too far end nowhere that says anything of the
// scan.
bool LevelFit::endedNearItsStart(Failure failure) {
  using enum Failure;
  return failure == Lost || failure == Unsettled || failure == OffTheLevel ||
         failure == PartlyOnLevel;
}

// Seeds about picked points say how well those places lie, not the whole surface. Nor does the
// whole surface say how well the teeth lie: a cast's base, which no CT shows, and gums reaching far
// from the teeth would make a scan on its teeth look like one beside them. The share is taken
// within `kTeethBand` of the plane through the places on the level, which lie on the teeth where
// the scan rests on them.
double LevelFit::surfaceShareOnLevel(const std::vector<CPointNormal>& surface,
                                     const Result& fitted) {
  m_seeds = downsamplePointNormals(surface, kSeeds);
  m_placement = fitted.placement;
  m_level = *fitted.level;
  const std::vector<bool> onLevel = placesOnLevel();
  std::vector<Point3d> teeth;
  for (std::size_t i = 0; i < m_seeds.size(); ++i) {
    if (onLevel[i]) teeth.push_back(m_seeds[i].point);
  }
  if (teeth.size() < 3) return static_cast<double>(teeth.size()) / std::ssize(m_seeds);
  const PrincipalAxes spread = principalAxesOfPoints(teeth);
  int inBand = 0, onLevelInBand = 0;
  for (std::size_t i = 0; i < m_seeds.size(); ++i) {
    if (std::abs(dot(m_seeds[i].point - spread.centre, spread.normal())) > kTeethBand) continue;
    ++inBand;
    onLevelInBand += onLevel[i];
  }
  return inBand == 0 ? 0 : static_cast<double>(onLevelInBand) / inBand;
}

Result LevelFit::runStages(const std::vector<CPointNormal>& surface,
                           const std::vector<CPointNormal>& seeds) {
  Result failed{.placement = m_task.placement, .level = m_task.level};
  m_seeds = downsamplePointNormals(seeds, kSeeds);
  if (capturing()) {
    if (auto near = fitFromNear(surface)) return *near;
    if (isCancelled()) {
      // The level that the search found is kept for a restart, as below.
      if (m_task.searchLevel && m_around) failed.level = m_level;
      return withFailure(failed, Failure::Stopped);
    }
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
  if (const Failure failure = restOnOwnLevel(failed); failure != Failure::None)
    return withFailure(failed, failure);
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

Failure LevelFit::restOnOwnLevel(Result& failed) {
  if (const Failure failure = comeToRest(); failure != Failure::None) return failure;
  if (capturing() && m_task.searchLevel) {
    settleOnOwnLevel();
    failed.level = m_level;
    if (m_observer.levelKnown) m_observer.levelKnown(static_cast<int>(m_level));
  }
  return m_last.rms > kFalseFitRms ? Failure::OffTheLevel : Failure::None;
}

// From near its place, onto the level and then settled there.
Failure LevelFit::comeToRest() {
  for (const auto& [solve, threshold] : {std::pair{&LevelFit::approach, m_task.threshold},
                                         std::pair{&LevelFit::settle, m_task.threshold / 10}}) {
    if (const Failure failure = converge(solve, threshold); failure != Failure::None)
      return failure;
  }
  return Failure::None;
}

Result LevelFit::withFailure(Result result, Failure failure) const {
  result.failure = isCancelled() ? Failure::Stopped : failure;
  return result;
}

CLineProbe LevelFit::probeOfReach(double reach, double step) const {
  return CLineProbe(*m_field, reach, true, static_cast<int>(std::lround(reach / step)));
}

std::optional<bool> LevelFit::majoritySense() const {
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
double LevelFit::shareOnLevel() const {
  if (m_seeds.empty()) return 0;
  const auto onLevel = placesOnLevel();
  return static_cast<double>(std::ranges::count(onLevel, true)) / std::ssize(m_seeds);
}

std::vector<bool> LevelFit::placesOnLevel() const {
  CLineProbe probe = probeOfReach(4 * kOnLevelTolerance);
  std::vector<std::optional<double>> distances;
  std::vector<double> found;
  for (const CPointNormal& seed : m_seeds) {
    const Ray ray = inVolume(seed, m_placement);
    probe.sample(ray.origin, ray.direction);
    const auto crossing = probe.nearestCrossing(m_level, m_sense);
    distances.push_back(crossing ? std::optional(crossing->distance) : std::nullopt);
    if (crossing) found.push_back(crossing->distance);
  }
  std::vector<bool> onLevel(m_seeds.size(), false);
  if (found.empty()) return onLevel;
  const double usual = medianOf(found);
  for (std::size_t i = 0; i < distances.size(); ++i)
    onLevel[i] = distances[i] && std::abs(*distances[i] - usual) <= kOnLevelTolerance;
  return onLevel;
}

std::vector<Edge> LevelFit::findEdges() const {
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
std::vector<FitPair> LevelFit::measure() const {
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

std::optional<EulerFit> LevelFit::approach(std::vector<FitPair>& pairs) {
  keepSmallestGaps(pairs, 0.93);
  return runEulerBestFit(pairs);
}

// Two things would still pull the surface off its place by tenths of a millimetre. Pairs on
// fillings' streaks or on bone miss by more than the rest: they lose their weight. And a level
// above or below the middle of the enamel's edge lies a little inside or outside of all teeth:
// that is the free offset.
std::optional<EulerFit> LevelFit::settle(std::vector<FitPair>& pairs) {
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
Failure LevelFit::converge(std::optional<EulerFit> (LevelFit::*solve)(std::vector<FitPair>&),
                           double threshold) {
  constexpr std::size_t kLeastPoints = 11;
  for (int pass = 0; pass < m_maxPasses; ++pass, ++m_pass) {
    ++m_passes;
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

void LevelFit::dumpPoints(const std::vector<FitPair>& pairs) const {
  std::ofstream file;
  if (!isDeveloperMode() || !logfile::openDebugStream(file, "doFitMesh_bestfit.txt")) return;
  const C3DTransformation back = m_last.motion.inverse();
  for (const FitPair& pair : pairs) file << back.transformVertex(pair.target) << '\n';
}

}  // namespace doFitMesh::detail

namespace doFitMesh {

using detail::kPickRadius;
using detail::kSeeds;
using detail::LevelFit;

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
