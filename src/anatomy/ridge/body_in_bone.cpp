#include "anatomy/ridge/body_in_bone.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <vector>

#include "anatomy/ridge/grey_values.h"

namespace {

constexpr double kSkippedTop = 1;
constexpr double kSectionStep = 0.5;
/// Where two sections are judged apart, the change between them is sought to this length.
constexpr double kFinest = 0.03;
/// How far in from the rim the body's surface is read: a tenth of a millimetre, within the width
/// of the bone's edge in a CT, so that a body touching the bone's surface is not named for it.
constexpr double kRimGraze = 0.1;
/// Directions round the body in which its rim is read: a body leaving the bone towards a
/// neighbour's root or at a slant is seen as one leaving it across the arch.
constexpr int kRimDirections = 12;
/// How far in from the rim a section across the arch reads its sides, in `sectionInBone`.
constexpr double kSideGraze = 0.5;
constexpr double kReach = 20;
/// Below this share of the way from the CT's air to the bone level a point reads as air: marrow
/// as dark as soft tissue lies well above it.
constexpr double kAirLike = 0.2;

enum class Judged { InBone, Outside, Beyond };

/// A point of the body, and the direction across the arch in which a dark point is in bone where
/// it reads as no air and bone lies beyond it both ways within reach, as the jaw's cortex lies
/// about its marrow in a section across the arch. Along the arch the marrow may run on.
struct Probe {
  Point3d point;
  Vec3d out;
  double inward;  ///< How far the other way, through the body, the bone is looked for.
};

bool inBone(const GreyValues& grey, double boneLevel, double airLike, const Probe& probe) {
  const double value = grey.at(probe.point);
  if (value >= boneLevel) return true;
  // Air walled round by bone, as a sinus is, is still no bone; dark marrow is.
  if (value < airLike) return false;
  return boneAlong(grey, boneLevel, probe.point, probe.out, kReach) &&
         boneAlong(grey, boneLevel, probe.point, -probe.out, kReach + probe.inward);
}

Judged judged(const GreyValues& grey, double boneLevel, std::span<const Probe> probes) {
  for (const Probe& probe : probes)
    if (!grey.contains(probe.point)) return Judged::Beyond;
  const double air = grey.airGrey();
  const double airLike = air + kAirLike * (boneLevel - air);
  for (const Probe& probe : probes)
    if (!inBone(grey, boneLevel, airLike, probe)) return Judged::Outside;
  return Judged::InBone;
}

/// The body's section at a depth: its middle and its rim all round.
class BodySections {
 public:
  BodySections(const ImplantBody& body, const Vec3d& across) : m_body(body) {
    const Vec3d along = cross(body.outward, across);
    const double rim = std::max(body.radius - kRimGraze, 0.0);
    m_rim.push_back({{}, across, rim});
    for (int k = 0; k < kRimDirections; ++k) {
      const double turn = 2 * std::numbers::pi * k / kRimDirections;
      const double toward = std::cos(turn);
      const Vec3d out = toward * across + std::sin(turn) * along;
      // Read outward on its own side of the arch, and inward through the body.
      const Vec3d side = toward < 0 ? -across : across;
      m_rim.push_back({Point3d() + rim * out, side, rim * (1 + std::abs(toward))});
    }
  }

  Judged at(const GreyValues& grey, double boneLevel, double depth) const {
    const Point3d centre = m_body.shoulder - depth * m_body.outward;
    std::vector<Probe> probes = m_rim;
    for (Probe& probe : probes) probe.point = centre + (probe.point - Point3d());
    return judged(grey, boneLevel, probes);
  }

 private:
  const ImplantBody& m_body;
  std::vector<Probe> m_rim;  ///< About the origin.
};

}  // namespace

bool sectionInBone(const GreyValues& grey, double boneLevel, const Point3d& centre,
                   const Vec3d& across, double radius) {
  const double side = std::max(radius - kSideGraze, 0.0);
  const Probe probes[] = {{centre - side * across, -across, 2 * side},
                          {centre + side * across, across, 2 * side}};
  return grey.contains(centre) && judged(grey, boneLevel, probes) == Judged::InBone;
}

BodyInBone measureBodyInBone(const GreyValues& grey, double boneLevel, const ImplantBody& body) {
  Vec3d across = body.across - dot(body.across, body.outward) * body.outward;
  BodyInBone result;
  if (across.length() < 1e-9 || !(body.length > 0)) return result;
  across.normalize();
  const BodySections sections(body, across);
  const auto judge = [&](double depth) { return sections.at(grey, boneLevel, depth); };
  // Sections half a millimetre apart below the top millimetre, and at the apex; where two next to
  // each other are judged apart, the change between them is sought by halving. The top above the
  // first section is judged as that section is: a shoulder may stand a little above the crest.
  std::vector<double> depths;
  for (double depth = std::min(kSkippedTop, body.length); depth < body.length - 1e-9;
       depth += kSectionStep)
    depths.push_back(depth);
  depths.push_back(body.length);
  double from = 0;
  Judged state = judge(depths.front());
  const auto add = [&](Judged judgement, double length) {
    if (judgement == Judged::Outside) result.outside += length;
    if (judgement == Judged::Beyond) result.beyond += length;
  };
  for (std::size_t i = 1; i < depths.size(); ++i) {
    const Judged next = judge(depths[i]);
    if (next == state) continue;
    double low = depths[i - 1], high = depths[i];
    while (high - low > kFinest) {
      const double middle = (low + high) / 2;
      (judge(middle) == state ? low : high) = middle;
    }
    const double change = (low + high) / 2;
    add(state, change - from);
    from = change, state = next;
  }
  add(state, body.length - from);
  return result;
}

BodyInBone measureBodyInBone(vtkImageData& ct, double boneLevel, const ImplantBody& body) {
  return measureBodyInBone(GreyValues(ct), boneLevel, body);
}
