#include <algorithm>
#include <cmath>
#include <tuple>

#include "kernel/base/log.h"
#include "kernel/base/statistics.h"
#include "registration/level_fit.h"

namespace doFitMesh::detail {

double quantileOf(std::vector<double> values, double share) {
  const auto found = values.begin() + static_cast<std::ptrdiff_t>(share * values.size());
  std::ranges::nth_element(values, found);
  return *found;
}

namespace {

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

}  // namespace

std::optional<double> LevelFit::searchLevel(const std::vector<CPointNormal>& surface) const {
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
std::optional<std::pair<double, double>> LevelFit::bodySides(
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
std::optional<double> LevelFit::searchBodyLevel(const std::vector<CPointNormal>& surface) const {
  const auto sides = bodySides(surface);
  if (!sides) return std::nullopt;
  const double level = std::trunc((sides->first + sides->second) / 2);
  logfile::sstream() << "doFitMesh::fitting the body's level=" << level << '\n';
  return level;
}

// The middle of the enamel's edge, from the grey values on either side of the steepest step of
// long lines across the surface: their lines still cross the teeth where a start lies far off,
// and the middle of an edge is where the surface lies whatever the CT's blur.
std::optional<double> LevelFit::searchEdgeLevel(const std::vector<CPointNormal>& surface,
                                                double reach, double above, double highest) {
  constexpr double kSide = 1.5;
  CLineProbe probe = probeOfReach(reach);
  std::vector<std::pair<double, double>> spans;
  for (std::size_t i = 0; i < surface.size(); i += 1 + surface.size() / (kLevelSeeds / 4)) {
    const Ray ray = inVolume(surface[i], m_placement);
    // Where the CT ends close to the teeth, the part of a line inside it.
    if (!probe.sample(ray.origin, ray.direction, true)) continue;
    if (const auto sides = probe.stepSides(kSide);
        sides && sides->second > above && (sides->first + sides->second) / 2 <= highest)
      spans.push_back(*sides);
  }
  // Bone's edges are lower than the enamel's.
  const auto sides = tallSides(spans, 0.75);
  if (!sides) return std::nullopt;
  const double level = std::trunc((sides->first + sides->second) / 2);
  m_around = sides->first;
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
void LevelFit::settleOnOwnLevel() {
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
std::optional<double> LevelFit::levelAtPlaces() const {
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

}  // namespace doFitMesh::detail
