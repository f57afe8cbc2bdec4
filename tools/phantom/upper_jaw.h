#pragma once

#include <array>
#include <optional>
#include <span>

#include "tools/phantom/teeth.h"

// The upper jaw of a patient who bites: the alveolar ridge and palate that hold the upper teeth.
namespace phantom {

/// Where a point lies against the upper arch, a curve through the upper teeth's necks.
struct UpperPlace {
  double along = 0;    ///< From the midline, positive on the patient's left.
  double outward = 0;  ///< Positive towards lip and cheek.
  double beyond = 0;   ///< How far past the arch's ends, else 0 or less.
  double crest = 0;    ///< Height of the bone's crest there.
  double gap = 0;      ///< 1 over a gap, where teeth are missing; 0 where teeth stand.
};

class UpperJaw {
 public:
  /// `teeth` from 17 to 27, each with its neck in its landmarks: the arch runs through them all.
  /// Those named in `missing` (FDI numbers) do not stand; their sockets have healed to a ridge.
  /// With `sinus`, a maxillary sinus on either side over the premolars and molars.
  explicit UpperJaw(std::vector<const ToothBody*> teeth, std::span<const int> missing = {},
                    bool sinus = false);

  /// The standing teeth.
  const std::vector<const ToothBody*>& teeth() const { return m_teeth; }
  /// Every tooth the arch runs through, the missing ones too, from 17 to 27.
  const std::vector<const ToothBody*>& archTeeth() const { return m_archTeeth; }
  bool isMissing(int fdi) const;
  UpperPlace place(double x, double y) const;
  /// The arch's distal direction at `along`, in the plane.
  Vec3 distal(double along) const;
  /// Signed distance to the bone as if there were no sockets.
  double bodyDistance(const UpperPlace& place, double z) const;
  /// Signed distance to the air of the sinuses, which the bone walls round; far without them.
  double sinusDistance(const UpperPlace& place, double z) const;

 private:
  double gapShare(double along) const;

  std::vector<const ToothBody*> m_archTeeth, m_teeth;
  /// Where the missing teeth stood along the arch; empty where none is missing.
  std::optional<std::array<double, 2>> m_gap;
  /// Along the arch, on the patient's right and left: from the first premolar's middle to the
  /// second molar's, where the sinus lies; none without sinuses.
  std::optional<std::array<std::array<double, 2>, 2>> m_sinus;
  std::vector<Vec3> m_arch;  ///< Points, with the crest's height as z.
  std::vector<double> m_lengths;
  double m_middle = 0;  ///< The arc length at the midline.
};

/// Distances from one vertical line's points to the upper jaw; what does not depend on the height
/// is worked out once.
class UpperColumn {
 public:
  UpperColumn(const UpperJaw& jaw, double x, double y);

  struct Sample {
    double tooth, bone, gums;
    const ToothBody* nearestTooth;
  };
  Sample sample(double z) const;
  /// As `UpperPlace::gap` and `UpperPlace::crest` here.
  double gapShare() const { return m_place.gap; }
  double crest() const { return m_place.crest; }
  double sinusDistance(double z) const { return m_jaw.sinusDistance(m_place, z); }

 private:
  const UpperJaw& m_jaw;
  Vec2 m_position;
  UpperPlace m_place;
  std::vector<const ToothBody*> m_teeth;
  double m_papilla = 0;
};

}  // namespace phantom
