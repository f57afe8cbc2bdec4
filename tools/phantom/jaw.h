#pragma once

#include <optional>

#include "tools/phantom/arch.h"
#include "tools/phantom/teeth.h"
#include "tools/phantom/upper_jaw.h"

namespace phantom {

constexpr double kCanalRadius = 1.4;

/// Every tooth from 47 to 37, the missing ones too.
const std::vector<ToothShape>& allTeeth();
bool isMissing(const ToothShape& tooth);

/// From the mandibular foramen to the mental foramen.
const std::vector<Vec3>& canalLine(bool left);
/// How far along the line its points lie.
const std::vector<double>& canalLengths(bool left);

/// The teeth that the lower jaw holds, and the upper jaw if there is one.
struct Dentition {
  std::vector<const ToothBody*> lower;
  const UpperJaw* upper = nullptr;
};

/// The phantom's own lower teeth, without the missing ones, and no upper jaw.
const Dentition& ownDentition();

/// Signed distances from one point, negative inside.
struct JawSample {
  double tooth = kFar;
  const ToothBody* nearestTooth = nullptr;
  double bone = kFar;  ///< To the outer surface, as if there were no sockets and canals.
  double gums = kFar;

  double scanSurface() const { return smoothMin(tooth, gums, 0.15); }
};

/// The jaw along one vertical line; what does not depend on the height is worked out once.
class JawColumn {
 public:
  JawColumn(double x, double y, const Dentition& dentition = ownDentition());

  const ArchPlace& place() const { return m_place; }
  /// 1 over a gap, where the teeth are missing and the ridge has shrunk; 0 where teeth stand.
  double gapShare() const { return m_gap; }
  /// The upper jaw along the same line, where there is one.
  const UpperColumn* upper() const { return m_upper ? &*m_upper : nullptr; }
  JawSample sample(double z) const;
  double canalDistance(double z) const;
  /// The same, with how far along the nearest canal, from the mandibular foramen, the point lies.
  double canalDistance(double z, double& along) const;

 private:
  Vec2 m_position;
  ArchPlace m_place;
  std::vector<const ToothBody*> m_teeth;
  std::optional<UpperColumn> m_upper;
  std::vector<const Vec3*> m_canalSegments;  ///< Their first points.
  /// The body's cross-section joins two circles, given as (outward, z).
  Vec2 m_ridgeCentre, m_baseCentre;
  double m_ridgeRadius, m_baseRadius;
  double m_crest;
  double m_gap;
  double m_papilla = 0;  ///< 1 between two teeth, 0 in the middle of one.
};

/// The skin of the face, negative inside.
double skinDistance(const Vec3& p);

inline JawSample sampleJaw(const Vec3& p, const Dentition& dentition = ownDentition()) {
  return JawColumn(p.x(), p.y(), dentition).sample(p.z());
}

}  // namespace phantom
