#include "anatomy/ridge/bone_ridge.h"

#include <vtkImageData.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "anatomy/ridge/body_in_bone.h"
#include "anatomy/ridge/crest_block.h"
#include "anatomy/ridge/grey_values.h"
#include "anatomy/ridge/jaw_contrast.h"

namespace {

constexpr double kSearchReach = 30;  ///< How far from the point the bone may lie.
constexpr double kAbove = 15;      ///< How far up from a point within the bone its surface may lie.
constexpr double kWallReach = 10;  ///< From the middle of the ridge to where walls are sought.
constexpr double kFirstDepth = 2;  ///< The round top of a ridge says little of its course.
constexpr int kFewestWalls = 4;
/// How far the middle between the walls may lie from the course above it and still be the ridge's.
constexpr double kBend = 0.4;
constexpr double kSteepestTilt = 25;
/// How far the middle of the ridge's top may lie from the crest first found, along the axis: more
/// would be another surface.
constexpr double kCentringShift = 3;
/// How far across from below the arch's point the middle of the ridge may lie: the arch runs over
/// its tooth's ridge, or inside it over an upper gap, where the arch's three handles cannot follow
/// a wide row. Farther, the walls followed are those of another part of the jaw, or of a standing
/// tooth's socket and the bone beside it.
constexpr double kLargestShiftAcross = 4;
/// Above a crest, the jaw's bone has ended: looked for this far above it.
constexpr double kClearAbove = 1.5;
/// Two places nearer than this along the line are one.
constexpr double kSamePlace = 1;
/// An arch drawn through the crowns among the other row's cusps may pass this far beyond the
/// surface where the rows part, which keeps to the crowns' tops between them.
constexpr double kArchAmongTheCusps = 2;
/// A crown's top is the brightest of a jaw. Below the body the jaw's walls are bone: a top brighter
/// than they are by this share of their contrast to the soft tissue outside is a tooth.
constexpr double kToothContrast = 1.3;
constexpr double kToothTop = 2;
constexpr double kWallsBelowBody = 6;
constexpr double kReferenceReach = 15;
constexpr double kPeakDepth = 1.5;
/// Beyond a surface, what lies this near it is part of it.
constexpr double kJoined = 0.5;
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
/// How far along the arch a site may move to keep its clearance to a root, less than half a
/// molar's width, so that the implant keeps to its tooth's place; and by how much more than that
/// clearance asks.
constexpr double kLargestMove = 4;
constexpr double kMoveMargin = 0.25;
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

Vec3d acrossFor(const RidgeQuery& query, const Vec3d& axis) {
  Vec3d across = query.across - dot(query.across, axis) * axis;
  return across.length() < 1e-9 ? Vec3d() : across.normalized();
}

/// Where the bone level is reached going down from the point, from the top; for a point within
/// the bone, first the surface above it.
std::vector<Point3d> placesBelow(const GreyValues& grey, double level, const Point3d& point,
                                 const Vec3d& outward) {
  std::vector<Point3d> places;
  const double step = grey.step();
  if (grey.at(point) >= level) {
    for (double risen = step; risen <= kAbove; risen += step) {
      const Point3d from = point + risen * outward;
      if (grey.at(from) >= level) continue;
      if (const auto top = boneAlong(grey, level, from, -outward, risen)) places.push_back(*top);
      break;
    }
  }
  double before = grey.at(point);
  for (double travelled = step; travelled <= kSearchReach; travelled += step) {
    const Point3d here = point - travelled * outward;
    const double value = grey.at(here);
    if (value >= level && before < level) {
      const double share = (level - before) / (value - before);
      places.push_back(here + (1 - share) * step * outward);
    }
    before = value;
  }
  return places;
}

/// A place within the jaw goes up to where the jaw's bone ends; one on the jaw stays. None where
/// the bone goes on up to the point's height: there the point lies in a tooth, or in bone that
/// reaches up to the other jaw's; or, where the point is darker than the bone level but its
/// section lies in bone, in the jaw's marrow or a pulp: then `insideBy` tells how far above the
/// point, within `kAbove`, that bone ends.
std::optional<Point3d> raisedToTop(const GreyValues& grey, const RidgeQuery& query, Point3d place,
                                   std::optional<double>& insideBy) {
  const Vec3d across = acrossFor(query, query.outward);
  const bool inMarrow = grey.at(query.point) < query.boneLevel &&
                        sectionInBone(grey, query.boneLevel, query.point, across, query.radius);
  // Fine enough not to step over the gap between two crowns that meet.
  const double step = grey.step();
  while (sectionInBone(grey, query.boneLevel, place + kClearAbove * query.outward, across,
                       query.radius)) {
    place += step * query.outward;
    const double above = dot(place - query.point, query.outward) + kClearAbove;
    if (above >= (inMarrow ? kAbove : 0)) return std::nullopt;
  }
  const double beyond = dot(place - query.point, query.outward);
  if (beyond + kClearAbove < 0) return place;
  // Where the bone ends at the point's own height, the point lies at a crown's or a ridge's top.
  if (beyond >= kSamePlace) insideBy = beyond;
  return std::nullopt;
}

/// Across the arch, how far the crest may lie from the top first found below the point: about half
/// a ridge's width. Where the bone's surface rises from that top by more than `kOnAFlank` towards
/// the opposing jaw, the top lies on the ridge's flank: the arch runs beside the ridge's crest, as
/// it may over an upper premolar's gap, the arch of three handles keeping inside the row there.
constexpr double kCrestReach = 5;
constexpr double kOnAFlank = 1;
/// Up the flank, the surface is sought from this far above the last point of it found, one step
/// across: steeper than that, the surface is a wall, not the ridge's.
constexpr double kClimb = 3;
/// A dip of the surface no deeper than this, in noise, does not end the climb.
constexpr double kDip = 0.5;

/// The top moved across the arch up the bone's surface, towards the opposing jaw, to the highest of
/// it: the ridge's crest, where the top lies on its flank; the top itself where the surface rises
/// less than `kOnAFlank` either way.
Point3d climbedToCrest(const GreyValues& grey, const RidgeQuery& query, const Point3d& top) {
  const Vec3d across = acrossFor(query, query.outward);
  if (across.length() == 0) return top;
  const double step = grey.step();
  Point3d crest = top;
  double risen = kOnAFlank;
  for (const double sense : {-1.0, 1.0}) {
    Point3d here = top, highest = top;
    for (double travelled = step; travelled <= kCrestReach; travelled += step) {
      const Point3d from = here + sense * step * across + kClimb * query.outward;
      const auto surface = boneAlong(grey, query.boneLevel, from, -query.outward, 2 * kClimb);
      if (!surface || dot(*surface - highest, query.outward) < -kDip) break;
      here = *surface;
      if (dot(here - highest, query.outward) > 0) highest = here;
    }
    if (const double rise = dot(highest - top, query.outward); rise > risen) {
      risen = rise;
      crest = highest;
    }
  }
  return crest;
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

/// The ridge's course, from the top down, as offset across = a + slope * depth: the middles are
/// taken while each lies within `kBend` of the line through those above it. Where an upper ridge
/// runs into the palate, or a lower one into the jaw's base, the walls part and the middle between
/// them bends away from the ridge's own course.
std::array<double, 2> ridgeCourse(const std::vector<std::array<double, 2>>& middles) {
  std::vector<std::array<double, 2>> taken(middles.begin(), middles.begin() + kFewestWalls);
  std::array<double, 2> line = fitLine(taken);
  for (std::size_t i = kFewestWalls; i < middles.size(); ++i) {
    const auto [depth, offset] = middles[i];
    if (std::abs(line[0] + line[1] * depth - offset) > kBend) break;
    taken.push_back(middles[i]);
    line = fitLine(taken);
  }
  return line;
}

/// The crest moved to the middle of the ridge's top and tilted along its course.
RidgeSite centred(const GreyValues& grey, const RidgeQuery& query, const Point3d& crest) {
  RidgeSite site{crest, query.outward};
  // Twice: the second look is along the course that the first one found.
  for (int round = 0; round < 2; ++round) {
    const Vec3d across = acrossFor(query, site.axis);
    if (across.length() == 0) break;
    const auto middles = ridgeMiddles(grey, query, site.crest, site.axis, across);
    if (std::ssize(middles) < kFewestWalls) break;
    const auto [offset, slope] = ridgeCourse(middles);
    const Vec3d axis = (site.axis - slope * across).normalized();
    if (std::acos(std::min(1.0, dot(axis, query.outward))) > kSteepestTilt * std::numbers::pi / 180)
      break;
    // Down the new axis from above the middle of the ridge's top.
    const Point3d above = site.crest + offset * across + kWallReach * axis;
    const auto found = boneAlong(grey, query.boneLevel, above, -axis, kSearchReach);
    if (!found || std::abs(dot(*found - site.crest, axis)) > kCentringShift) break;
    const Vec3d shift = *found - crest;
    if ((shift - dot(shift, query.outward) * query.outward).length() > kLargestShiftAcross) break;
    site = {*found, axis};
  }
  return site;
}

/// The brightest value within `kPeakDepth` beyond a point along a direction.
double peakAlong(const GreyValues& grey, const Point3d& from, const Vec3d& direction) {
  double peak = grey.at(from);
  for (double travelled = 0; travelled <= kPeakDepth; travelled += grey.step())
    peak = std::max(peak, grey.at(from + travelled * direction));
  return peak;
}

/// How bright the jaw's bone is in this CT: the brightest of its outer walls across the arch
/// where a body standing at `crest` would end and a little below, or `besideBody` along it below
/// its top, against what lies outside them.
struct BoneBrightness {
  double walls = 0;
  double outside = 0;

  /// Far brighter than bone, as a crown's enamel is.
  bool isTooth(double value) const { return value - outside > kToothContrast * (walls - outside); }
};

/// The median of the values; they are reordered.
double medianOf(std::vector<double>& values) {
  const auto middle = values.begin() + std::ssize(values) / 2;
  std::ranges::nth_element(values, middle);
  return *middle;
}

/// The jaw's brightness, from its walls; none where no wall was found, `cutOff` then telling
/// whether the CT ended where walls were sought.
struct BrightnessReading {
  std::optional<BoneBrightness> bone;
  bool cutOff = false;
};

/// Where a path from `from` along `direction` first lies within the CT, within `reach`.
std::optional<Point3d> firstWithinCt(const GreyValues& grey, const Point3d& from,
                                     const Vec3d& direction, double reach) {
  for (double travelled = 0; travelled <= reach; travelled += grey.step()) {
    const Point3d here = from + travelled * direction;
    if (grey.contains(here)) return here;
  }
  return std::nullopt;
}

BrightnessReading boneBrightness(const GreyValues& grey, const RidgeQuery& query,
                                 const Point3d& crest, const Vec3d& axis, bool besideBody = false) {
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

enum class ToothJudgement { No, Yes, Unknown };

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

/// How near the body standing at the site comes to a root beside it, behind it along the arch
/// and ahead, in mm; what lies within reach when there is none.
std::array<double, 2> rootClearances(const GreyValues& grey, const RidgeQuery& query,
                                     const RidgeSite& site) {
  const double reach = query.radius + kRootClearance + kLargestMove + kMoveMargin;
  std::array<double, 2> nearest{reach - query.radius, reach - query.radius};
  const Vec3d across = acrossFor(query, site.axis);
  if (across.length() == 0) return nearest;
  const Vec3d along = cross(site.axis, across).normalized();
  // A root is far brighter than the marrow about the body: halfway to the jaw's walls, which also
  // takes in its lining. The marrow is the darker part of the body's middle, which may run
  // through a root.
  std::vector<double> marrow;
  for (double depth = kFirstDepth; depth <= query.depth; depth += 0.5)
    marrow.push_back(grey.at(site.crest - depth * site.axis));
  if (marrow.empty()) return nearest;
  const auto quarter = marrow.begin() + std::ssize(marrow) / 4;
  std::ranges::nth_element(marrow, quarter);
  const double inside = *quarter;
  const auto reading = boneBrightness(grey, query, site.crest, site.axis);
  const double level = reading.bone && reading.bone->walls > inside
                           ? (inside + reading.bone->walls) / 2
                           : query.boneLevel;
  const double step = grey.step();
  // Over a root a tooth stands above the crest; over the crest's own cortex, where it falls away
  // beside the body, there are only gums.
  const auto toothAbove = [&](const Point3d& met, const Vec3d& out, double farthest) {
    const double below = dot(site.crest - met, site.axis);
    for (double beyond = 0; beyond <= farthest; beyond += step) {
      for (double height = kNeckLow; height <= kNeckHigh; height += step) {
        const Point3d at = met + (below + height) * site.axis + beyond * out;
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

RidgeSearch searchAt(const GreyValues& grey, const RidgeQuery& query, bool mayMove);

/// The site found, once its clearance to the roots beside it is kept: as it stands, or moved along
/// the arch away from the nearer root, where the other leaves room.
RidgeSearch keptFromRoots(const GreyValues& grey, const RidgeQuery& query, const RidgeSite& site,
                          bool mayMove) {
  RidgeSearch search;
  const std::array<double, 2> clearance = rootClearances(grey, query, site);
  const double nearer = std::min(clearance[0], clearance[1]);
  if (nearer >= kRootClearance) {
    search.site = site;
    return search;
  }
  search.miss = RidgeMiss::NearRoot;
  search.toRoot = nearer;
  const int away = clearance[0] < clearance[1] ? 1 : 0;
  const double move = kRootClearance - nearer + kMoveMargin;
  const Vec3d along = cross(query.outward, query.across);
  if (!mayMove || move > kLargestMove || clearance[away] - move < kRootClearance ||
      along.length() < 1e-9)
    return search;
  RidgeQuery moved = query;
  moved.point = query.point + (away ? move : -move) * along.normalized();
  RidgeSearch again = searchAt(grey, moved, false);
  if (!again.site) return search;
  again.moved = move;
  return again;
}

/// Whether a point lies beyond where the jaws part by more than `by`, in the opposing jaw.
bool inTheOtherJaw(const RidgeQuery& query, const Point3d& point, double by = 0) {
  if (!query.jawsPart || std::abs(query.outward[2]) < 1e-9) return false;
  return (point[2] - query.jawsPart->at(point[0], point[1])) * query.outward[2] > by;
}

RidgeSearch searchAt(const GreyValues& grey, const RidgeQuery& query, bool mayMove) {
  RidgeSearch search;
  bool sawBone = false, sawTooth = false, sawBeyond = false, sawUnseenWalls = false;
  bool sawOtherJaw = false, sawInside = false;
  std::vector<Point3d> tried;
  const auto places = placesBelow(grey, query.boneLevel, query.point, query.outward);
  for (const Point3d& place : places) {
    // The surface above a point within the bone is where the search began.
    const bool above = dot(place - query.point, query.outward) > 0;
    std::optional<double> insideBy;
    const auto raised = above ? std::optional(place) : raisedToTop(grey, query, place, insideBy);
    // Bone that reaches up to the arch, which runs through the crowns, is a tooth's; bone that
    // goes on over an arch through dark marrow is the jaw's, unless a crown tops it.
    if (!raised) {
      const bool inJaw =
          insideBy &&
          isTooth(grey, query, {query.point + *insideBy * query.outward, query.outward}) !=
              ToothJudgement::Yes;
      if (inJaw) search.insideBy = std::max(search.insideBy, *insideBy);
      sawInside = sawInside || inJaw;
      sawTooth = sawTooth || !inJaw;
      continue;
    }
    const Point3d top = climbedToCrest(grey, query, *raised);
    const auto same = [&](const Point3d& other) {
      return std::abs(dot(other - top, query.outward)) < kSamePlace;
    };
    if (std::ranges::any_of(tried, same)) continue;
    tried.push_back(top);
    const RidgeSite site = centred(grey, query, top);
    // The opposing jaw's ridge would take the implant, turned as this jaw's, into its bone. Such a
    // place is reached from a point on the case's side only up through what holds the point: the
    // case's crown, meeting the other row.
    if (inTheOtherJaw(query, site.crest) || inTheOtherJaw(query, top)) {
      const bool ownCrown = !inTheOtherJaw(query, query.point, kArchAmongTheCusps);
      sawTooth = sawTooth || ownCrown;
      sawOtherJaw = sawOtherJaw || !ownCrown;
      continue;
    }
    // A tooth standing below the arch's point is judged there too, not only where the ridge's
    // middle was found beside it.
    const ToothJudgement tooth = toothAtEither(grey, query, site, top);
    if (tooth == ToothJudgement::Yes) {
      sawTooth = true;
      continue;
    }
    const BodyInBone body = measureBodyInBone(
        grey, query.boneLevel, {site.crest, site.axis, query.across, query.depth, query.radius});
    // A body in bone, but the walls that would tell a tooth's crown and root from the ridge lie
    // beyond the CT.
    if (tooth == ToothJudgement::Unknown && body.inBone()) {
      sawUnseenWalls = true;
      continue;
    }
    if (body.inBone()) return keptFromRoots(grey, query, site, mayMove);
    if (body.outside < 1) {
      search.beyond = sawBeyond ? std::min(search.beyond, body.beyond) : body.beyond;
      sawBeyond = true;
    } else {
      search.outside = sawBone ? std::min(search.outside, body.outside) : body.outside;
      sawBone = true;
    }
  }
  // A ridge that the CT alone stands against comes first: no tooth stands on it. Then an arch
  // through the jaw's marrow, which is what to change: the places below it are no crest.
  search.miss = sawBeyond        ? RidgeMiss::BeyondCt
                : sawUnseenWalls ? RidgeMiss::WallsBeyondCt
                : sawInside      ? RidgeMiss::InsideTheJaw
                : sawTooth       ? RidgeMiss::Tooth
                : sawBone        ? RidgeMiss::BodyOutside
                : sawOtherJaw    ? RidgeMiss::OtherJaw
                                 : RidgeMiss::NoBone;
  return search;
}

/// A crest with the jaw's bone this far above it lies inside the jaw.
constexpr double kInsideTheJaw = 3;
/// Below `kTrustedShare`, down to this share, a site found only tells the level that finds it.
constexpr double kUntrustedShare = 0.12;
/// Up from `kTrustedShare` to this share where the query's level lies below it.
constexpr double kHighestShare = 0.8;
/// Levels tried lie this share of the jaw's contrast apart.
constexpr double kLevelStep = 1.0 / 12;

RidgeSearch searchAtLevel(const GreyValues& grey, const RidgeQuery& query, double level) {
  RidgeQuery at = query;
  at.boneLevel = level;
  RidgeSearch search = searchAt(grey, at, true);
  search.level = level;
  return search;
}

/// A miss that says no bone, or bone that a body would leave, where at another level a tooth
/// stood: the tooth is the reason.
void preferTooth(RidgeSearch& refused, bool sawTooth) {
  if (sawTooth && (refused.miss == RidgeMiss::NoBone || refused.miss == RidgeMiss::BodyOutside))
    refused.miss = RidgeMiss::Tooth;
}

/// Across the arch from a point beside the jaw, how far its wall may lie; and how far above the
/// point the jaw's bone is looked for there.
constexpr double kBesideReach = 6;
constexpr double kBoneAbove = 15;
/// Of the contrast from the soft tissue to the jaw's walls below, what a wall beside the point
/// reaches: it is the jaw's cortex, not the gums.
constexpr double kCortexShare = 0.75;

/// Where the point lies in soft tissue beside the jaw: how far beyond it, towards the opposing
/// jaw, the bone of the jaw's wall across the arch ends. None where the point lies in bone, where
/// no wall lies within reach at its height, where the wall or what tops it is a tooth's (a crown
/// beside an arch through the cusps' slice), where walls lie on both sides (a pulp, or marrow),
/// or where the bone ends less than `kInsideTheJaw` beyond the point.
std::optional<double> besideTheJaw(const GreyValues& grey, const RidgeQuery& query, double level) {
  const Vec3d across = acrossFor(query, query.outward);
  if (across.length() == 0) return std::nullopt;
  // A point in bone may lie in a root, or in the jaw: the arch runs through a tooth or within it.
  if (grey.at(query.point) >= level) return std::nullopt;
  const auto reading = boneBrightness(grey, query, query.point, query.outward);
  if (!reading.bone) return std::nullopt;
  const BoneBrightness& bone = *reading.bone;
  // The walls as bright as the jaw's cortex below, either side: no gums, nor a crown's enamel.
  std::array<std::optional<Point3d>, 2> walls;
  for (const int side : {0, 1}) {
    const Vec3d toWall = side ? across : -across;
    const auto wall = boneAlong(grey, level, query.point, toWall, kBesideReach);
    if (!wall) continue;
    const double peak = peakAlong(grey, *wall, toWall);
    if (peak >= bone.outside + kCortexShare * (bone.walls - bone.outside) && !bone.isTooth(peak))
      walls[side] = wall;
  }
  // Between two walls lies a pulp, or marrow: the point is enclosed, not beside the jaw.
  if (walls[0].has_value() == walls[1].has_value()) return std::nullopt;
  const int side = walls[1] ? 1 : 0;
  // Down to the bone from above, within the wall: the first bright thing met is its top.
  const Point3d within = *walls[side] + kJoined * (side ? across : -across);
  const auto top =
      boneAlong(grey, level, within + kBoneAbove * query.outward, -query.outward, kBoneAbove);
  if (!top || inTheOtherJaw(query, *top) || bone.isTooth(peakAlong(grey, *top, -query.outward)))
    return std::nullopt;
  const double by = dot(*top - query.point, query.outward);
  return by >= kInsideTheJaw ? std::optional(by) : std::nullopt;
}

RidgeSearch searchAtLevels(const GreyValues& grey, const RidgeQuery& query);

}  // namespace

RidgeSearch searchRidge(vtkImageData& ct, const RidgeQuery& query) {
  const GreyValues grey(ct);
  RidgeSearch search = searchAtLevels(grey, query);
  if (search.site || (search.miss != RidgeMiss::Tooth && search.miss != RidgeMiss::NoBone &&
                      search.miss != RidgeMiss::BodyOutside))
    return search;
  const auto jaw = jawContrastBelow(grey, query.point, query.outward, query.across);
  const double level = jaw ? jaw->at(kTrustedShare) : query.boneLevel;
  if (const auto by = besideTheJaw(grey, query, level)) {
    search.miss = RidgeMiss::BesideTheJaw;
    search.insideBy = *by;
    search.placingLevel.reset();
  }
  return search;
}

namespace {

RidgeSearch searchAtLevels(const GreyValues& grey, const RidgeQuery& query) {
  RidgeSearch atCase = searchAtLevel(grey, query, query.boneLevel);
  const auto jaw = jawContrastBelow(grey, query.point, query.outward, query.across);
  if (!jaw) return atCase;
  const double trusted = jaw->at(kTrustedShare);
  // A crest over which the jaw's own contrast shows bone, however faint, lies inside the jaw:
  // below a faint ridge, where the jaw's brighter base begins.
  const auto onTheJaw = [&](const RidgeSearch& search) {
    const Vec3d across = acrossFor(query, search.site->axis);
    return across.length() == 0 ||
           !sectionInBone(grey, jaw->at(kUntrustedShare),
                          search.site->crest + kInsideTheJaw * search.site->axis, across,
                          query.radius);
  };
  const bool caseTrusted = query.boneLevel >= trusted;
  if (atCase.site && caseTrusted && onTheJaw(atCase)) return atCase;
  // Only these can come of a level that does not suit the jaw; a root too near, the CT's end or
  // the other jaw do not go away at another level. A level that takes the gums for bone tells
  // nothing of a root.
  if (!atCase.site && atCase.miss != RidgeMiss::NoBone && atCase.miss != RidgeMiss::BodyOutside &&
      atCase.miss != RidgeMiss::Tooth && (caseTrusted || atCase.miss != RidgeMiss::NearRoot))
    return atCase;
  const double step = kLevelStep * (jaw->bone - jaw->softTissue);
  std::vector<double> levels;
  if (caseTrusted) {
    for (double level = query.boneLevel - step; level > trusted - 0.5 * step; level -= step)
      levels.push_back(std::max(level, trusted));
  } else {
    for (double level = trusted; level <= jaw->at(kHighestShare); level += step)
      levels.push_back(level);
  }
  bool sawTooth = false;
  std::optional<RidgeSearch> refusal, inside;
  const auto note = [&](const RidgeSearch& search) {
    sawTooth = sawTooth || (!search.site && search.miss == RidgeMiss::Tooth);
    if (!search.site && !refusal) refusal = search;
    if (!search.site && search.miss == RidgeMiss::InsideTheJaw && !inside) inside = search;
  };
  if (caseTrusted) note(atCase);
  for (const double level : levels) {
    RidgeSearch search = searchAtLevel(grey, query, level);
    if (search.site && onTheJaw(search)) return search;
    note(search);
  }
  // Where at some level the arch's point lies within the jaw, the arch is what to change: what the
  // other levels found below it stands on no crest.
  RidgeSearch refused = inside.value_or(refusal.value_or(atCase));
  refused.site.reset();
  refused.softTissue = jaw->softTissue;
  preferTooth(refused, sawTooth);
  if (atCase.site && !caseTrusted) {
    refused.placingLevel = query.boneLevel;
  } else if (refused.miss == RidgeMiss::NoBone || refused.miss == RidgeMiss::BodyOutside) {
    for (double level = std::min(query.boneLevel, trusted) - step;
         level >= jaw->at(kUntrustedShare) && !refused.placingLevel; level -= step)
      if (const RidgeSearch search = searchAtLevel(grey, query, level);
          search.site && onTheJaw(search))
        refused.placingLevel = level;
  }
  return refused;
}

}  // namespace

double trustedBoneLevel(vtkImageData& ct, const Point3d& point, const Vec3d& outward,
                        const Vec3d& across, double caseLevel) {
  const auto jaw = jawContrastBelow(GreyValues(ct), point, outward, across);
  return jaw ? jaw->at(kTrustedShare) : caseLevel;
}

bool standsInATooth(vtkImageData& ct, const RidgeQuery& query, const RidgeSite& site) {
  const GreyValues grey(ct);
  if (isTooth(grey, query, site) == ToothJudgement::Yes) return true;
  const std::array<double, 2> clearance = rootClearances(grey, query, site);
  return std::min(clearance[0], clearance[1]) < 0;
}
