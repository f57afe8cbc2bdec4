#pragma once

#include <optional>

#include "kernel/base/vertex.h"

class GreyValues;

/// The grey values of a jaw where an implant is sought, whatever the scanner's scale: the soft
/// tissue about the jaw and its brightest bone (or tooth), read in the section across the arch
/// from a point on the arch into the jaw. They tell a bone level that is this jaw's own, where one
/// level for the whole CT leaves a faint ridge out or takes the soft tissue in.
struct JawContrast {
  double softTissue = 0;
  double bone = 0;

  /// The grey value `share` of the way from the soft tissue to the bone.
  double at(double share) const { return softTissue + share * (bone - softTissue); }
};

/// None where the section holds too little of the CT, or no contrast.
std::optional<JawContrast> jawContrastBelow(const GreyValues& grey, const Point3d& point,
                                            const Vec3d& outward, const Vec3d& across);
