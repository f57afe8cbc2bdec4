#pragma once

#include <optional>

#include "kernel/archive/xform.h"
#include "kernel/base/vertex.h"

/// Where an implant should stand by its two neighbours in the quadrant.
struct NominalImplantPosition {
  /// The nominal placement: its axis that of the anchor towards the midline, its origin the
  /// middle of the two anchors' shoulders brought into the plane of that anchor's shoulder across
  /// its axis.
  ON_Xform frame;
  /// From the middle implant's shoulder to the nominal origin, in the middle implant's frame: the
  /// first axis from one anchor towards the other across the implant's axis, the third that axis.
  Vec3d offset;
};

/// The nominal position of the middle implant between the anchor towards the midline and the
/// other one. None when the two anchors' shoulders coincide, or one is the middle implant's: then
/// there is no direction between them.
std::optional<NominalImplantPosition> nominalImplantPosition(const ON_Xform& middle,
                                                             const ON_Xform& midlineAnchor,
                                                             const ON_Xform& otherAnchor);
