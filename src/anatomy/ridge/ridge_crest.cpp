#include "anatomy/ridge/ridge_crest.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "anatomy/ridge/body_in_bone.h"
#include "anatomy/ridge/grey_values.h"

namespace ridge {
namespace {

constexpr double kWallReach = 10;  ///< From the middle of the ridge to where walls are sought.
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

}  // namespace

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

}  // namespace ridge
