#pragma once

#include <array>
#include <optional>

#include "anatomy/ridge/bone_ridge.h"

class GreyValues;

// Whether what the ridge search found is a standing tooth's, and how near a body comes to the
// roots beside it, judged against the brightness of the jaw's own walls.
namespace ridge {

/// Beyond a surface, what lies this near it is part of it.
inline constexpr double kJoined = 0.5;
/// How far along the arch a site may move to keep its clearance to a root, less than half a
/// molar's width, so that the implant keeps to its tooth's place; and by how much more than that
/// clearance asks.
inline constexpr double kLargestMove = 4;
inline constexpr double kMoveMargin = 0.25;
/// A crown's top is the brightest of a jaw. Below the body the jaw's walls are bone: a top brighter
/// than they are by this share of their contrast to the soft tissue outside is a tooth.
inline constexpr double kToothContrast = 1.3;

/// The brightest value within 1.5 mm beyond a point along a direction.
double peakAlong(const GreyValues& grey, const Point3d& from, const Vec3d& direction);

/// How bright the jaw's bone is in this CT: the brightest of its outer walls across the arch
/// where a body standing at `crest` would end and a little below, or `besideBody` along it below
/// its top, against what lies outside them.
struct BoneBrightness {
  double walls = 0;
  double outside = 0;

  /// Far brighter than bone, as a crown's enamel is.
  bool isTooth(double value) const { return value - outside > kToothContrast * (walls - outside); }
};

/// The jaw's brightness, from its walls; none where no wall was found, `cutOff` then telling
/// whether the CT ended where walls were sought.
struct BrightnessReading {
  std::optional<BoneBrightness> bone;
  bool cutOff = false;
};

/// The jaw's walls read across the arch below `crest` along `axis`: where a body `query.depth`
/// long would end and a little below, or with `besideBody` along the body below its top.
BrightnessReading boneBrightness(const GreyValues& grey, const RidgeQuery& query,
                                 const Point3d& crest, const Vec3d& axis, bool besideBody = false);

enum class ToothJudgement { No, Yes, Unknown };

/// Whether the candidate is a tooth's: its top, or what joins it up to the point of the arch and
/// over the crest, is far brighter than the jaw's bone.
/// Unknown where the jaw's walls that tell bone from a tooth lie beyond the CT.
ToothJudgement isTooth(const GreyValues& grey, const RidgeQuery& query, const RidgeSite& site);

/// A tooth at the centred site or at the top found below the arch's point; unknown where either
/// cannot tell.
ToothJudgement toothAtEither(const GreyValues& grey, const RidgeQuery& query, const RidgeSite& site,
                             const Point3d& top);

/// How near the body standing at the site comes to a root beside it, behind it along the arch
/// and ahead, in mm; what lies within reach when there is none. A root is a tooth's where the
/// tooth's neck stands over it, above the jaw's bone, which ends `boneAbove` over the site's crest
/// where the body's shoulder is sunk into the jaw.
std::array<double, 2> rootClearances(const GreyValues& grey, const RidgeQuery& query,
                                     const RidgeSite& site, double boneAbove = 0);

}  // namespace ridge
