#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "kernel/archive/xform.h"
#include "kernel/base/vertex.h"
#include "kernel/nurbs/projection/arch_frame.h"

/// The arch's frame at a point of the case; none where the case has no arch.
using ArchLookup = std::function<std::optional<ArchFrame>(const Point3d&)>;

/// The heights of an implant's own frame at which the deviations are told, mm along its axis.
struct DeviationHeights {
  double upper = 0;   ///< The shoulder.
  double lower = 0;   ///< The apex, below the shoulder.
  double sleeve = 0;  ///< The sleeve's centre; 0 for none.
};

/// The deviation of the second placement of an implant's frame from the first, as seen at the
/// shoulder, along the axis, at the apex and at the sleeve centre: mesial or distal, lingual or
/// buccal, and height, in the arch's directions at the first placement's shoulder. The caller's
/// stream gets it too, after the angle and the apex height in the layout of the console. Without
/// an arch, the directions are said to be unmeasured rather than shown as 0.
std::string printCheck(const ON_Xform& first, const ON_Xform& second,
                       const DeviationHeights& heights, const ArchLookup& arch,
                       std::ostream& stream, const char* label = nullptr);

/// The distance of the first placement's point at height z from the second placement's axis.
std::string printAxisDeviation(const ON_Xform& first, const ON_Xform& second, double z);

/// `printCheck` of an implant's realised placement against its planned one, followed by the
/// distance of the planned sleeve centre from the realised axis.
std::string printPostScanCheck(const ON_Xform& planned, const ON_Xform& realised,
                               const DeviationHeights& heights, const ArchLookup& arch,
                               std::ostream& stream);

/// floor(10 x + 0.5) / 10.
double roundToTenths(double value);
