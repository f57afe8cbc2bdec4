#include "anatomy/ridge/bone_ridge.h"

#include <vtkImageData.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "anatomy/ridge/body_in_bone.h"
#include "anatomy/ridge/grey_values.h"
#include "anatomy/ridge/jaw_contrast.h"
#include "anatomy/ridge/ridge_crest.h"
#include "anatomy/ridge/tooth_judgement.h"

namespace {

using namespace ridge;

/// An arch drawn through the crowns among the other row's cusps may pass this far beyond the
/// surface where the rows part, which keeps to the crowns' tops between them.
constexpr double kArchAmongTheCusps = 2;
/// How far along the arch a site may still move to keep its clearance to the roots, and which way:
/// away from the root it first came too near, none where it may go either way; and the crest of
/// the site it moved from, whose body stood in bone.
struct Moving {
  double reach = kLargestMove;
  std::optional<int> away = std::nullopt;
  std::optional<Point3d> from = std::nullopt;
};

RidgeSearch searchAt(const GreyValues& grey, const RidgeQuery& query, const Moving& moving);

/// The site found, once its clearance to the roots beside it is kept: as it stands, or moved along
/// the arch away from the nearer root, where the other leaves room. Where the ridge's middle takes
/// the moved site back a little, short of the clearance, it moves on the same way, within the
/// reach left.
RidgeSearch keptFromRoots(const GreyValues& grey, const RidgeQuery& query, const RidgeSite& site,
                          const Moving& moving) {
  RidgeSearch search;
  const std::array<double, 2> clearance = rootClearances(grey, query, site);
  const double nearer = std::min(clearance[0], clearance[1]);
  if (nearer >= kRootClearance) {
    search.site = site;
    return search;
  }
  search.miss = RidgeMiss::NearRoot;
  search.toRoot = nearer;
  search.nearRoot = site;
  const int away = clearance[0] < clearance[1] ? 1 : 0;
  const double move = kRootClearance - nearer + kMoveMargin;
  const Vec3d along = cross(query.outward, query.across);
  if (move > moving.reach || (moving.away && *moving.away != away) ||
      clearance[away] - move < kRootClearance || along.length() < 1e-9)
    return search;
  RidgeQuery moved = query;
  moved.point = query.point + (away ? move : -move) * along.normalized();
  RidgeSearch again = searchAt(grey, moved, {moving.reach - move, away, site.crest});
  if (!again.site) return search;
  again.moved += move;
  return again;
}

/// Whether a point lies beyond where the jaws part by more than `by`, in the opposing jaw.
bool inTheOtherJaw(const RidgeQuery& query, const Point3d& point, double by = 0) {
  if (!query.jawsPart || std::abs(query.outward[2]) < 1e-9) return false;
  return (point[2] - query.jawsPart->at(point[0], point[1])) * query.outward[2] > by;
}

RidgeSearch searchAt(const GreyValues& grey, const RidgeQuery& query, const Moving& moving) {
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
    const ImplantBody standing{site.crest, site.axis, query.across, query.depth, query.radius};
    BodyInBone body = measureBodyInBone(grey, query.boneLevel, standing);
    // Judged as it is once it stands there, by the jaw's own contrast, where the search's level
    // may show only part of a faint ridge's cortex; but a crest at a level that shows less than
    // half of the body in bone is not the top of the ridge that holds it: a lower level finds that.
    // A site moved along the arch from one whose body stood in bone, its crest as high, is on the
    // ridge that held that body. In fine voxels a faint ridge showed less than half of the moved
    // body at the case's level: judged by that level alone, a gap with room to spare was refused
    // as leaving none.
    const bool onTheRidgeMovedAlong =
        moving.from && std::abs(dot(site.crest - *moving.from, query.outward)) <= kSamePlace;
    if (query.bodyLevel && *query.bodyLevel < query.boneLevel && !body.inBone() &&
        (body.outside + body.beyond < query.depth / 2 || onTheRidgeMovedAlong))
      body = measureBodyInBone(grey, *query.bodyLevel, standing);
    // A body in bone, but the walls that would tell a tooth's crown and root from the ridge lie
    // beyond the CT.
    if (tooth == ToothJudgement::Unknown && body.inBone()) {
      sawUnseenWalls = true;
      continue;
    }
    if (body.inBone()) return keptFromRoots(grey, query, site, moving);
    if (body.outside < BodyInBone::kTolerated) {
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
  RidgeSearch search = searchAt(grey, at, Moving{});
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

/// How deep in the jaw's shell, from the soft tissue beside it, a point lies in its cortex; and
/// how far beyond the shell the soft tissue goes on without bone.
constexpr double kCortexDepth = 2;
constexpr double kOpenReach = 3;

/// A point within the wall of bone across the arch from a point in soft tissue beside the jaw.
/// None where no wall lies within reach at its height, where the wall is a tooth's (a crown beside
/// an arch through the cusps' slice), or where walls lie on both sides (a pulp, or marrow).
std::optional<Point3d> wallBeside(const GreyValues& grey, const Point3d& point, const Vec3d& across,
                                  double level, const BoneBrightness& bone) {
  // The walls as bright as the jaw's cortex below, either side: no gums, nor a crown's enamel.
  std::array<std::optional<Point3d>, 2> walls;
  for (const int side : {0, 1}) {
    const Vec3d toWall = side ? across : -across;
    const auto wall = boneAlong(grey, level, point, toWall, kBesideReach);
    if (!wall) continue;
    const double peak = peakAlong(grey, *wall, toWall);
    if (peak >= bone.outside + kCortexShare * (bone.walls - bone.outside) && !bone.isTooth(peak))
      walls[side] = wall;
  }
  // Between two walls lies a pulp, or marrow: the point is enclosed, not beside the jaw.
  if (walls[0].has_value() == walls[1].has_value()) return std::nullopt;
  const int side = walls[1] ? 1 : 0;
  return *walls[side] + kJoined * (side ? across : -across);
}

/// Whether the shell of bone holding a point opens, within `kCortexDepth` along the direction,
/// to soft tissue that goes on `kOpenReach` without bone; a run of marrow leads to bone again.
bool opensToSoftTissue(const GreyValues& grey, const Point3d& point, const Vec3d& direction,
                       double level) {
  const double step = grey.step();
  for (double travelled = step; travelled <= kCortexDepth; travelled += step) {
    const Point3d here = point + travelled * direction;
    if (!grey.contains(here)) return false;
    if (grey.at(here) < level) return !boneAlong(grey, level, here, direction, kOpenReach);
  }
  return false;
}

/// Whether a point in bone lies in the jaw's cortex: its shell opens to the soft tissue on one
/// side across the arch, within a cortex's depth, and on the other holds on or leads through
/// marrow to bone again. A root's middle lies deeper in what is as bright, a root at the jaw's
/// floor of marrow is bone on both sides, and a crown's enamel is far brighter than the walls.
bool inTheCortex(const GreyValues& grey, const Point3d& point, const Vec3d& across, double level,
                 const BoneBrightness& bone) {
  if (bone.isTooth(grey.at(point))) return false;
  return opensToSoftTissue(grey, point, across, level) !=
         opensToSoftTissue(grey, point, -across, level);
}

/// Where the point lies beside the jaw, in soft tissue or in the cortex of its flank: how far
/// beyond it, towards the opposing jaw, the bone of the jaw's wall across the arch ends. None
/// where the point lies within the jaw's bone or a tooth, where no wall lies within reach at its
/// height, where the wall or what tops it is a tooth's, or where the bone ends less than
/// `kInsideTheJaw` beyond the point.
std::optional<double> besideTheJaw(const GreyValues& grey, const RidgeQuery& query, double level) {
  const Vec3d across = acrossFor(query, query.outward);
  if (across.length() == 0) return std::nullopt;
  const auto reading = boneBrightness(grey, query, query.point, query.outward);
  if (!reading.bone) return std::nullopt;
  const BoneBrightness& bone = *reading.bone;
  // A point in bone may lie in a root, or within the jaw: the arch runs through a tooth or within
  // it. In the shell that is open to the soft tissue, it runs along the jaw's flank.
  std::optional<Point3d> within;
  if (grey.at(query.point) < level) {
    within = wallBeside(grey, query.point, across, level, bone);
  } else if (inTheCortex(grey, query.point, across, level, bone)) {
    within = query.point;
  }
  if (!within) return std::nullopt;
  // Down to the bone from above, within the wall: the first bright thing met is its top.
  const auto top =
      boneAlong(grey, level, *within + kBoneAbove * query.outward, -query.outward, kBoneAbove);
  if (!top || inTheOtherJaw(query, *top) || bone.isTooth(peakAlong(grey, *top, -query.outward)))
    return std::nullopt;
  const double by = dot(*top - query.point, query.outward);
  return by >= kInsideTheJaw ? std::optional(by) : std::nullopt;
}

RidgeSearch searchAtLevels(const GreyValues& grey, const RidgeQuery& query);

/// Gaps in the bone thinner than this, as between a crest's cortex and the marrow, do not end it.
constexpr double kThinGap = 1.5;
/// The rim of a body's section about a point is read in this many directions.
constexpr int kRimPoints = 8;

/// How far the bone goes on above a point along `outward`, up a line through it.
double boneAboveAlong(const GreyValues& grey, double level, const Point3d& point,
                      const Vec3d& outward, const Vec3d& across) {
  double top = 0;
  for (double risen = grey.step(); risen <= kSearchReach && risen - top <= kThinGap;
       risen += grey.step()) {
    if (sectionInBone(grey, level, point + risen * outward, across, 0)) top = risen;
  }
  return top;
}

/// The jaw's crest over a body's section about the point, of that radius: the highest of the bone
/// over its middle and its rim, which may lie beside the middle over a leaning body's shoulder
/// sunk along its axis. A column of the rim that rises higher than the middle's by more than
/// `kCrestRise` goes up a tooth standing beside it, not up to the jaw's crest.
constexpr double kCrestRise = 4;
double boneAbove(const GreyValues& grey, double level, const Point3d& point, const Vec3d& outward,
                 const Vec3d& across, double radius) {
  if (across.length() == 0) return 0;
  const Vec3d along = cross(outward, across);
  const double middle = boneAboveAlong(grey, level, point, outward, across);
  double crest = middle;
  for (int k = 0; k < kRimPoints; ++k) {
    const double turn = 2 * std::numbers::pi * k / kRimPoints;
    const Point3d rim = point + radius * (std::cos(turn) * across + std::sin(turn) * along);
    const double top = boneAboveAlong(grey, level, rim, outward, across);
    if (top <= middle + kCrestRise) crest = std::max(crest, top);
  }
  return crest;
}

}  // namespace

RidgeSearch searchRidge(vtkImageData& ct, const RidgeQuery& query) {
  const GreyValues grey(ct);
  RidgeSearch search = searchAtLevels(grey, query);
  // Of these, a point beside the jaw is the truer reason.
  const RidgeMiss besideMay[] = {RidgeMiss::Tooth, RidgeMiss::NoBone, RidgeMiss::FaintRidge,
                                 RidgeMiss::BodyOutside};
  if (search.site || std::ranges::find(besideMay, search.miss) == std::end(besideMay))
    return search;
  const auto jaw = jawContrastBelow(grey, query.point, query.outward, query.across);
  const double level = jaw ? jaw->at(kTrustedShare) : query.boneLevel;
  // The walls that tell the jaw's bone from a tooth are read at a level that leaves out the soft
  // tissue: below it, noise in the soft tissue read as walls, and the jaw beside an arch at the
  // roots' height as bright as a crown.
  RidgeQuery judged = query;
  judged.boneLevel = std::max(query.boneLevel, level);
  if (const auto by = besideTheJaw(grey, judged, level)) {
    search.miss = RidgeMiss::BesideTheJaw;
    search.insideBy = *by;
    search.placingLevel.reset();
  }
  // The level named is one a user may set and search at again: tell whether that places it.
  if (search.placingLevel) {
    RidgeQuery there = query;
    there.boneLevel = *search.placingLevel;
    search.placesAtPlacingLevel = searchAtLevels(grey, there).site.has_value();
  }
  return search;
}

namespace {

RidgeSearch searchAtLevels(const GreyValues& grey, const RidgeQuery& asked) {
  const auto jaw = jawContrastBelow(grey, asked.point, asked.outward, asked.across);
  if (!jaw) return searchAtLevel(grey, asked, asked.boneLevel);
  const double trusted = jaw->at(kTrustedShare);
  // A body is judged as it is once it stands there: by the jaw's own contrast, where a level for
  // the whole CT may leave a faint ridge's cortex out.
  RidgeQuery query = asked;
  query.bodyLevel = trusted;
  RidgeSearch atCase = searchAtLevel(grey, query, query.boneLevel);
  // A crest over which the jaw's own contrast shows bone, however faint, lies inside the jaw:
  // below a faint ridge, where the jaw's brighter base begins.
  const auto siteOnTheJaw = [&](const RidgeSite& site) {
    const Vec3d across = acrossFor(query, site.axis);
    return across.length() == 0 ||
           !sectionInBone(grey, jaw->at(kUntrustedShare), site.crest + kInsideTheJaw * site.axis,
                          across, query.radius);
  };
  const auto onTheJaw = [&](const RidgeSearch& search) { return siteOnTheJaw(*search.site); };
  const bool caseTrusted = query.boneLevel >= trusted;
  if (atCase.site && caseTrusted && onTheJaw(atCase)) return atCase;
  // Only these can come of a level that does not suit the jaw; a root too near, the CT's end or
  // the other jaw do not go away at another level. A level that takes the gums for bone tells
  // nothing of a root; nor does a root beside a crest inside the jaw, below an arch through its
  // marrow: that crest is none of the ridge's, and the gap may hold the body.
  const bool rootTold = caseTrusted && (!atCase.nearRoot || siteOnTheJaw(*atCase.nearRoot));
  if (!atCase.site && atCase.miss != RidgeMiss::NoBone && atCase.miss != RidgeMiss::BodyOutside &&
      atCase.miss != RidgeMiss::Tooth && (rootTold || atCase.miss != RidgeMiss::NearRoot))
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
  // A level for the whole CT may show only part of a faint ridge, and so a body on it mostly
  // outside: the least that a body leaves the bone by, at any level tried, is what it would leave
  // it by wherever it stands.
  std::optional<double> leastOutside;
  const auto note = [&](const RidgeSearch& search) {
    sawTooth = sawTooth || (!search.site && search.miss == RidgeMiss::Tooth);
    if (!search.site && !refusal) refusal = search;
    if (!search.site && search.miss == RidgeMiss::InsideTheJaw && !inside) inside = search;
    if (!search.site && search.miss == RidgeMiss::BodyOutside)
      leastOutside = std::min(leastOutside.value_or(search.outside), search.outside);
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
  if (refused.miss == RidgeMiss::BodyOutside && leastOutside) refused.outside = *leastOutside;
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
  // Bone was there to be found, if only the jaw's base within it: the ridge is what is faint.
  if (refused.miss == RidgeMiss::NoBone && refused.placingLevel)
    refused.miss = RidgeMiss::FaintRidge;
  return refused;
}

}  // namespace

double trustedBoneLevel(vtkImageData& ct, const Point3d& point, const Vec3d& outward,
                        const Vec3d& across, double caseLevel) {
  const auto jaw = jawContrastBelow(GreyValues(ct), point, outward, across);
  return jaw ? jaw->at(kTrustedShare) : caseLevel;
}

bool standsInATooth(vtkImageData& ct, const RidgeQuery& query, const RidgeSite& site) {
  return teethAtBody(ct, query, site).inTooth();
}

TeethAtBody teethAtBody(vtkImageData& ct, const RidgeQuery& query, const RidgeSite& site) {
  const GreyValues grey(ct);
  // Whether a tooth stands where the shoulder is is the place's, judged along the jaw's own
  // vertical: below a leaning body's end lies no wall of the jaw to tell bone by, where the body
  // leaves it. A shoulder sunk into the jaw stands below its crest, whose place is judged; up a
  // root, the crown's top. Whether the body reaches into a root is the body's own.
  const double sunk = boneAbove(grey, query.boneLevel, site.crest, query.outward,
                                acrossFor(query, query.outward), query.radius);
  RidgeQuery atTop = query;
  atTop.point = site.crest + sunk * query.outward;
  if (isTooth(grey, atTop, {atTop.point, query.outward}) == ToothJudgement::Yes)
    return {.inCrown = true};
  const std::array<double, 2> clearance = rootClearances(grey, query, site, sunk);
  return {.toRoot = std::min(clearance[0], clearance[1])};
}
