#include "anatomy/ridge/body_in_bone.h"

#include <algorithm>

#include "anatomy/ridge/grey_values.h"

namespace {

constexpr double kSkippedTop = 1;
constexpr double kSectionStep = 0.5;
constexpr double kGraze = 0.5;
constexpr double kReach = 20;
/// Below this share of the way from the CT's air to the bone level a point reads as air: marrow
/// as dark as soft tissue lies well above it.
constexpr double kAirLike = 0.2;

enum class Judged { InBone, Outside, Beyond };

Judged judgeSection(const GreyValues& grey, double boneLevel, const Point3d& centre,
                    const Vec3d& across, double radius) {
  const double side = std::max(radius - kGraze, 0.0);
  const Point3d sides[] = {centre - side * across, centre + side * across};
  if (!grey.contains(centre) || !grey.contains(sides[0]) || !grey.contains(sides[1]))
    return Judged::Beyond;
  const double air = grey.airGrey();
  const double airLike = air + kAirLike * (boneLevel - air);
  for (const double sense : {-1.0, 1.0}) {
    const Vec3d out = sense * across;
    const Point3d point = centre + side * out;
    const double value = grey.at(point);
    if (value >= boneLevel) continue;
    // Air walled round by bone, as a sinus is, is still no bone; dark marrow is.
    if (value < airLike) return Judged::Outside;
    if (!boneAlong(grey, boneLevel, point, out, kReach) ||
        !boneAlong(grey, boneLevel, point, -out, kReach + 2 * side))
      return Judged::Outside;
  }
  return Judged::InBone;
}

}  // namespace

bool sectionInBone(const GreyValues& grey, double boneLevel, const Point3d& centre,
                   const Vec3d& across, double radius) {
  return judgeSection(grey, boneLevel, centre, across, radius) == Judged::InBone;
}

BodyInBone measureBodyInBone(const GreyValues& grey, double boneLevel, const ImplantBody& body) {
  Vec3d across = body.across - dot(body.across, body.outward) * body.outward;
  BodyInBone result;
  if (across.length() < 1e-9) return result;
  across.normalize();
  // Each section stands for the body half a step above and below it; the first also for the top
  // above it, which lies outside the bone where that section does, and the last ends at the apex.
  for (double depth = kSkippedTop; depth <= body.length + 1e-9; depth += kSectionStep) {
    const Point3d centre = body.shoulder - depth * body.outward;
    const double from = depth == kSkippedTop ? 0 : depth - kSectionStep / 2;
    const double share = std::max(std::min(depth + kSectionStep / 2, body.length) - from, 0.0);
    switch (judgeSection(grey, boneLevel, centre, across, body.radius)) {
      case Judged::InBone:
        break;
      case Judged::Outside:
        result.outside += share;
        break;
      case Judged::Beyond:
        result.beyond += share;
        break;
    }
  }
  return result;
}

BodyInBone measureBodyInBone(vtkImageData& ct, double boneLevel, const ImplantBody& body) {
  return measureBodyInBone(GreyValues(ct), boneLevel, body);
}
