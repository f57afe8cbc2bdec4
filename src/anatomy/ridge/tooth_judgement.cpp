#include "anatomy/ridge/tooth_judgement.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "anatomy/ridge/crest_block.h"
#include "anatomy/ridge/grey_values.h"
#include "anatomy/ridge/ridge_crest.h"

namespace ridge {
namespace {

constexpr double kToothTop = 2;
constexpr double kWallsBelowBody = 6;
constexpr double kReferenceReach = 15;
constexpr double kPeakDepth = 1.5;
/// Across the pulp of a root or the gap about it; soft tissue over a ridge is deeper.
constexpr double kRootGap = 1.0;
/// How far across the arch from a candidate's crest a tooth standing there is looked for: beyond
/// its pulp, about a molar's half width.
constexpr double kToothReach = 5;
/// Of the body's radius, how far along the arch a tooth standing there is looked for: the roots and
/// crowns beside a gap come as near as the body's rim.
constexpr double kAlongShare = 0.5;
/// How far over a crest a crown standing on it is looked for, whether the arch's point lies in the
/// crown, below it or beneath the crest.
constexpr double kCrownHeight = 12;
/// The rays towards the neighbours' roots fan out this far, in degrees, from the arch's course.
constexpr double kRootFan = 20;
/// Over a root, between these heights above the shoulder, a gap has only gums but a standing tooth
/// its neck; looked for up to `kNeckReach` beyond where the root was met.
constexpr double kNeckLow = 1;
constexpr double kNeckHigh = 4;
constexpr double kNeckReach = 2;
/// Below this depth under the shoulder the crest's cortex has ended; down a root the body's
/// middle stays bright for at least `kRootRun`.
constexpr double kBelowCrestCortex = 3;
constexpr double kRootRun = 2;

/// The median of the values; they are reordered.
double medianOf(std::vector<double>& values) {
  const auto middle = values.begin() + std::ssize(values) / 2;
  std::ranges::nth_element(values, middle);
  return *middle;
}

/// Where a path from `from` along `direction` first lies within the CT, within `reach`.
std::optional<Point3d> firstWithinCt(const GreyValues& grey, const Point3d& from,
                                     const Vec3d& direction, double reach) {
  for (double travelled = 0; travelled <= reach; travelled += grey.step()) {
    const Point3d here = from + travelled * direction;
    if (grey.contains(here)) return here;
  }
  return std::nullopt;
}

}  // namespace

/// The brightest value within `kPeakDepth` beyond a point along a direction.
double peakAlong(const GreyValues& grey, const Point3d& from, const Vec3d& direction) {
  double peak = grey.at(from);
  for (double travelled = 0; travelled <= kPeakDepth; travelled += grey.step())
    peak = std::max(peak, grey.at(from + travelled * direction));
  return peak;
}

BrightnessReading boneBrightness(const GreyValues& grey, const RidgeQuery& query,
                                 const Point3d& crest, const Vec3d& axis, bool besideBody) {
  const Vec3d across = acrossFor(query, axis);
  if (across.length() == 0) return {};
  // Medians: a root or a streak behind the cortex does not make the bone look brighter.
  std::vector<double> walls, outside;
  bool cutOff = false;
  const double first = besideBody ? kFirstDepth : query.depth;
  const double last = besideBody ? query.depth : query.depth + kWallsBelowBody;
  for (double depth = first; depth <= last; depth += 1) {
    const Point3d centre = crest - depth * axis;
    for (const double sense : {-1.0, 1.0}) {
      const Vec3d inward = -sense * across;
      const Point3d start = centre - kReferenceReach * inward;
      // What lies outside the walls is read within the CT, where the path enters it.
      const auto from = firstWithinCt(grey, start, inward, kReferenceReach);
      const auto wall = from ? boneAlong(grey, query.boneLevel, *from, inward,
                                         kReferenceReach - (*from - start).length())
                             : std::nullopt;
      if (!wall) {
        cutOff = cutOff || !from || !grey.contains(start) || !grey.contains(centre);
        continue;
      }
      walls.push_back(peakAlong(grey, *wall, inward));
      outside.push_back(grey.at(*from));
    }
  }
  if (walls.empty()) return {std::nullopt, cutOff};
  return {BoneBrightness{medianOf(walls), medianOf(outside)}, false};
}

/// Whether the candidate is a tooth's: its top, or what joins it up to the point of the arch and
/// over the crest, is far brighter than the jaw's bone.
/// Unknown where the jaw's walls that tell bone from a tooth lie beyond the CT.
ToothJudgement isTooth(const GreyValues& grey, const RidgeQuery& query, const RidgeSite& site) {
  // The bone is judged below whichever lies deeper: below a crest above the point lie crowns.
  const double height = dot(query.point - site.crest, query.outward);
  auto reading = height >= 0 ? boneBrightness(grey, query, site.crest, site.axis)
                             : boneBrightness(grey, query, query.point, query.outward);
  // Below a point deep in a root, or below a body that reaches the jaw's lower border, no wall of
  // the jaw lies within reach: its walls beside the body tell.
  if (!reading.bone && !reading.cutOff)
    reading = boneBrightness(grey, query, site.crest, site.axis, true);
  if (!reading.bone) return reading.cutOff ? ToothJudgement::Unknown : ToothJudgement::No;
  const BoneBrightness* bone = &*reading.bone;
  const Vec3d across = acrossFor(query, site.axis);
  for (const double offset : {-query.radius, 0.0, query.radius}) {
    const Point3d at = site.crest + offset * across;
    for (double depth = 0; depth <= kToothTop; depth += grey.step())
      if (bone->isTooth(grey.at(at - depth * site.axis))) return ToothJudgement::Yes;
  }
  // Only what joins the candidate: a brick or another jaw's crown across a gap says nothing of it,
  // the soft tissue between them being millimetres deep. A standing tooth's root and crown join
  // the candidate across no more than the thin gap about its root, round its pulp, which may be as
  // wide as the implant and millimetres tall, or down its roots beside an open furcation; its
  // crown may be no brighter than the jaw's cortex. The block reaches across the arch, and along
  // it only half as far as the implant's body; what joins the candidate counts only across the
  // arch through the crest, not along it, where the crowns beside a gap lean over it. A crown
  // standing on the crest is looked for over it, also where the arch runs below the crown.
  const CrestBlock block(grey, site.crest, query.outward, acrossFor(query, query.outward),
                         {.across = kToothReach,
                          .along = kAlongShare * query.radius,
                          .below = std::max(-height, 0.0),
                          .above = std::max(height, kCrownHeight)});
  const std::vector<bool> joined =
      block.joinedToCrest(query.boneLevel, query.radius, kJoined, kRootGap);
  bool reachesArch = false;
  double brightest = 0;
  for (int index = 0; index < block.size(); ++index) {
    if (!joined[static_cast<std::size_t>(index)] || !block.acrossTheCrest(index)) continue;
    if (bone->isTooth(block.value(index))) return ToothJudgement::Yes;
    if (block.rise(index) > kToothTop) brightest = std::max(brightest, block.value(index));
    reachesArch = reachesArch || block.rise(index) >= height;
  }
  // Joined up to the arch by what is as bright as the jaw's cortex beyond the crest's own: it
  // holds the tooth there. The arch may run through the crowns, or below them at the gums or
  // through the roots, the crown then standing over it. A low bone level takes in the gums over a
  // gap, which are far darker.
  return height > 0 && reachesArch && brightest >= bone->walls ? ToothJudgement::Yes
                                                               : ToothJudgement::No;
}

/// A tooth at the centred site or at the top found below the arch's point; unknown where either
/// cannot tell.
ToothJudgement toothAtEither(const GreyValues& grey, const RidgeQuery& query, const RidgeSite& site,
                             const Point3d& top) {
  const ToothJudgement atSite = isTooth(grey, query, site);
  if (atSite == ToothJudgement::Yes || (site.crest - top).length() < 1e-9) return atSite;
  const ToothJudgement below = isTooth(grey, query, {top, query.outward});
  if (below == ToothJudgement::Yes) return below;
  return atSite == ToothJudgement::Unknown ? atSite : below;
}

std::array<double, 2> rootClearances(const GreyValues& grey, const RidgeQuery& query,
                                     const RidgeSite& site, double boneAbove) {
  const double reach = query.radius + kRootClearance + kLargestMove + kMoveMargin;
  std::array<double, 2> nearest{reach - query.radius, reach - query.radius};
  const Vec3d across = acrossFor(query, site.axis);
  if (across.length() == 0) return nearest;
  const Vec3d along = cross(site.axis, across).normalized();
  // A root is far brighter than the marrow about the body: halfway to the jaw's walls, which also
  // takes in its lining. The marrow is the darker part of the body's middle, which may run
  // through a root. Dentine is never darker than the jaw's bone: where the body leaves the jaw,
  // its middle runs through soft tissue, and halfway from that would take the gums in.
  std::vector<double> marrow;
  for (double depth = kFirstDepth; depth <= query.depth; depth += 0.5)
    marrow.push_back(grey.at(site.crest - depth * site.axis));
  if (marrow.empty()) return nearest;
  const auto quarter = marrow.begin() + std::ssize(marrow) / 4;
  std::ranges::nth_element(marrow, quarter);
  const double inside = *quarter;
  const auto reading = boneBrightness(grey, query, site.crest, site.axis);
  const double level = reading.bone && reading.bone->walls > inside
                           ? std::max((inside + reading.bone->walls) / 2, query.boneLevel)
                           : query.boneLevel;
  const double step = grey.step();
  // Over a root a tooth stands above the crest; over the crest's own cortex, where it falls away
  // beside the body, there are only gums. Teeth stand up out of the jaw, whichever way the body
  // leans: looked for straight over where the root was met, along the jaw's own vertical. Along a
  // leaning body's axis, "over" it lies the flank of the crest, or the jaw's shell where the body
  // leaves it. Over a shoulder sunk into the jaw lies its bone, up to the crest: a canal's wall or
  // a denser stretch of marrow there is no tooth's neck.
  const auto toothAbove = [&](const Point3d& met, const Vec3d& out, double farthest) {
    const double below = dot(site.crest - met, query.outward) + boneAbove;
    for (double beyond = 0; beyond <= farthest; beyond += step) {
      for (double height = kNeckLow; height <= kNeckHigh; height += step) {
        const Point3d at = met + (below + height) * query.outward + beyond * out;
        if (grey.contains(at) && grey.at(at) >= level) return true;
      }
    }
    return false;
  };
  const double fan = kRootFan * std::numbers::pi / 180;
  double brightRun = 0;
  for (double depth = 1; depth <= query.depth + 1e-9; depth += 0.5) {
    const Point3d centre = site.crest - depth * site.axis;
    if (!grey.contains(centre)) continue;
    // The body's own middle down a root below the crest's cortex, a tooth standing over it: the
    // body stands in that tooth. Bright without one, or only briefly, it is the cortex of the
    // crest or of the jaw below, or a denser stretch of the marrow.
    if (grey.at(centre) >= level) {
      brightRun = depth >= kBelowCrestCortex ? brightRun + 0.5 : 0;
      if (brightRun >= kRootRun &&
          std::ranges::any_of(std::array{along, -along, across, -across}, [&](const Vec3d& out) {
            return toothAbove(centre, out, kNeckReach);
          }))
        nearest = {-query.radius, -query.radius};
      continue;
    }
    brightRun = 0;
    for (const int side : {0, 1}) {
      for (const double turn : {-fan, 0.0, fan}) {
        const Vec3d out = (side ? 1.0 : -1.0) * (std::cos(turn) * along + std::sin(turn) * across);
        double before = grey.at(centre);
        for (double travelled = step; travelled <= reach; travelled += step) {
          const Point3d here = centre + travelled * out;
          if (!grey.contains(here)) break;
          const double value = grey.at(here);
          if (value >= level && before < level && toothAbove(here, out, kNeckReach)) {
            nearest[side] = std::min(nearest[side], travelled - query.radius);
            break;
          }
          before = value;
        }
      }
    }
  }
  return nearest;
}

}  // namespace ridge
