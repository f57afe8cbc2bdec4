/*
 * Puts into words how far a second placement of an implant lies from a first one. Both placements
 * are applied to the same points of the implant's own axis, and the differences are split along
 * directions taken from the arch. Where the arch gives none, the angle, the apex height and the
 * distance from the axis are still told, as they need only the placements. `printCheck` and
 * `printPostScanCheck` both write to the caller's stream and return text, while
 * `printAxisDeviation` only returns it.
 */
#include "analysis/deviation_text.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

#include "analysis/surface_comparison.h"

namespace {

Point3d pointAt(const ON_Xform& placement, double z) {
  const ON_3dPoint point = placement * ON_3dPoint(0, 0, z);
  return {point.x, point.y, point.z};
}

Vec3d axisOf(const ON_Xform& placement) {
  // A vector takes the rotation and any scale of the placement but not its shift, unlike the point
  // above. The result need not have length 1, so callers normalise it or divide by its square.
  const ON_3dVector axis = placement * ON_3dVector(0, 0, 1);
  return Vec3d(axis.x, axis.y, axis.z);
}

struct Components {
  double mesial = 0;   ///< Negative is mesial.
  double lingual = 0;  ///< Negative is lingual.
  double height = 0;
};

// Distal runs along the arch towards its ends, buccal out of it.
struct ArchDirections {
  Vec3d distal;
  Vec3d buccal;
};

std::optional<ArchDirections> directionsOf(const std::optional<ArchFrame>& frame) {
  if (!frame) return std::nullopt;
  const Vec3d side(frame->side[0], frame->side[1], frame->side[2]);
  const Vec3d tangent(frame->tangent[0], frame->tangent[1], frame->tangent[2]);
  // A straight arch has no inside.
  if (side.length() < 1e-9 || tangent.length() < 1e-9) return std::nullopt;
  // `side` points to the inside of the arch, so its opposite is buccal.
  return ArchDirections{tangent.normalized(), -side.normalized()};
}

Components componentsOf(const Vec3d& delta, const ArchDirections& arch, const Vec3d& axis) {
  Vec3d up = cross(arch.distal, arch.buccal);
  // The cross product may point either way along the implant, depending on which arm of the arch
  // it stands in. Turning it to the planned axis makes a positive height mean a shift along that
  // axis.
  if (dot(up, axis) < 0) up = -up;
  // The shift along distal goes into `mesial` and the shift along buccal into `lingual`, which is
  // why negative values there mean mesial and lingual.
  return {dot(delta, arch.distal), dot(delta, arch.buccal), dot(delta, up)};
}

void writeSides(std::ostream& out, const Components& c, const char* gap) {
  const auto r = roundToHundredths;
  // The sign picks the word and the number is printed without it: -0.42 becomes "Mesial:0.42 mm".
  // An exact 0 reads as distal or buccal.
  out << (c.mesial < 0 ? "Mesial:" : "Distal:") << gap << r(std::abs(c.mesial)) << " mm\n"
      << (c.lingual < 0 ? "Lingual:" : "Buccal:") << gap << r(std::abs(c.lingual)) << " mm\n";
}

constexpr const char* kNoArch =
    "Mesial/distal and lingual/buccal: not measured, the case has no arch curve.\n";

}  // namespace

// Halves go up, not away from zero: 2.25 gives 2.3, but -2.25 gives -2.2.
double roundToTenths(double value) { return std::floor(10 * value + 0.5) / 10; }

std::string printCheck(const ON_Xform& first, const ON_Xform& second,
                       const DeviationHeights& heights, const ArchLookup& arch,
                       std::ostream& stream, const char* label) {
  const auto r = roundToHundredths;
  // Second minus first at the same height of the implant. A tilt therefore shows more the farther
  // z is from the point it turns about.
  const auto delta = [&](double z) { return pointAt(second, z) - pointAt(first, z); };
  const Vec3d planned = axisOf(first).normalized();
  // An empty lookup counts as no arch. The directions are taken once, at the first placement's
  // shoulder, and serve for the apex and the sleeve too, so that the three results can be
  // compared.
  const std::optional<ArchDirections> directions =
      directionsOf(arch ? arch(pointAt(first, heights.upper)) : std::nullopt);

  std::ostringstream text;
  text << "Deviations to nominal position:\n";
  if (directions) {
    const Components c = componentsOf(delta(heights.upper), *directions, planned);
    text << "Shoulder point:\n";
    writeSides(text, c, "");
    text << "Height:" << r(c.height) << " mm\n";
  }
  if (label) text << label << "\n";
  text << "Axis Angle error and positional deviations:\n";
  // Equal axes may give a cosine a rounding above 1.
  const double cosine = std::clamp(dot(axisOf(second).normalized(), planned), -1.0, 1.0);
  const double angle = roundToTenths(std::acos(cosine) * 180 / std::numbers::pi);
  const double apexHeight = r(dot(delta(heights.lower), planned));
  text << "Angle:\t\t" << angle << " degree.\n";
  text << "Height at apex:\t\t" << apexHeight << " mm\n";
  stream << "Deviations to nominal position:\n"
         << "Angle:    " << angle << " degree.\n"
         << "Height at apex:\t" << apexHeight << " mm\n";
  text << "Apical point (apex of the implant):\n";
  if (directions) {
    writeSides(text, componentsOf(delta(heights.lower), *directions, planned), "\t");
  } else {
    text << kNoArch;
  }
  if (heights.sleeve != 0) {
    text << "Coronal Point (position of center of the sleeve) at " << heights.sleeve
         << " mm above implant zero:\n";
    if (directions) {
      writeSides(text, componentsOf(delta(heights.sleeve), *directions, planned), "\t");
    } else {
      text << kNoArch;
    }
  }
  stream << text.str();
  return text.str();
}

std::string printAxisDeviation(const ON_Xform& first, const ON_Xform& second, double z) {
  const Vec3d v = pointAt(second, z) - pointAt(first, z);
  const Vec3d a = axisOf(second);
  // Takes away the part of v along the realised axis and leaves the part across it. With v = (3,
  // 0, 4) and a = (0, 0, 2) the factor is 8 / 4 = 2, which leaves (3, 0, 0) and a distance of 3
  // mm. The lower bound keeps a zero axis from dividing by 0.
  const Vec3d across = v - (dot(v, a) / std::max(1e-300, dot(a, a))) * a;
  std::ostringstream text;
  text << "Deviations to nominal position:\n"
       << "Kessat: deviation of planned prothetical position (center of sleeve) at " << z
       << " mm above implant zero to  the realized implant axis "
       << roundToHundredths(std::sqrt(std::max(0.0, dot(across, across)))) << " mm\n";
  return text.str();
}

std::string printPostScanCheck(const ON_Xform& planned, const ON_Xform& realised,
                               const DeviationHeights& heights, const ArchLookup& arch,
                               std::ostream& stream) {
  std::string text = printCheck(planned, realised, heights, arch, stream);
  const std::string axis = printAxisDeviation(planned, realised, heights.sleeve) + "\n";
  // `printCheck` has already written its own part to the stream, so only the axis text is added
  // here.
  stream << axis;
  return text + axis;
}
