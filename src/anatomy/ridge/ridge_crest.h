#pragma once

#include <optional>
#include <vector>

#include "anatomy/ridge/bone_ridge.h"

class GreyValues;

// Where the ridge below an arch's point has its crest and which way it runs, as `searchRidge`
// reads them from the CT's grey values.
namespace ridge {

/// How far from the point the bone may lie; how far up from a point within the bone its surface.
inline constexpr double kSearchReach = 30;
inline constexpr double kAbove = 15;
/// The round top of a ridge says little of its course.
inline constexpr double kFirstDepth = 2;
/// Two places nearer than this along the line are one.
inline constexpr double kSamePlace = 1;

/// The query's direction across the arch, perpendicular to `axis`; zero where there is none.
Vec3d acrossFor(const RidgeQuery& query, const Vec3d& axis);

/// Where the bone level is reached going down from the point, from the top; for a point within
/// the bone, first the surface above it.
std::vector<Point3d> placesBelow(const GreyValues& grey, double level, const Point3d& point,
                                 const Vec3d& outward);

/// A place within the jaw goes up to where the jaw's bone ends; one on the jaw stays. None where
/// the bone goes on up to the point's height: there the point lies in a tooth, or in bone that
/// reaches up to the other jaw's; or, where the point is darker than the bone level but its
/// section lies in bone, in the jaw's marrow or a pulp: then `insideBy` tells how far above the
/// point, within `kAbove`, that bone ends.
std::optional<Point3d> raisedToTop(const GreyValues& grey, const RidgeQuery& query, Point3d place,
                                   std::optional<double>& insideBy);

/// The top moved across the arch up the bone's surface, towards the opposing jaw, to the highest of
/// it: the ridge's crest, where the top lies on its flank; the top itself where the surface rises
/// less than a millimetre either way.
Point3d climbedToCrest(const GreyValues& grey, const RidgeQuery& query, const Point3d& top);

/// The crest moved to the middle of the ridge's top and tilted along its course.
RidgeSite centred(const GreyValues& grey, const RidgeQuery& query, const Point3d& crest);

}  // namespace ridge
