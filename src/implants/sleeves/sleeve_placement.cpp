/*
 * Computes where an implant's sleeve sits: lifted along the implant's axis by a height that
 * depends on kit and maker, and turned about that axis. If the implant supplies an oral-buccal
 * direction, computeScanBodyTransform chooses the turn; otherwise angleToArch derives it from the
 * arch. Both ways start from the implant's own placement and share the same lift.
 */
#include "implants/implant_facts.h"
#include "implants/kits/kit_table.h"
#include "implants/scanbodies/buccal_alignment.h"
#include "kernel/base/rotation.h"

namespace {

using namespace oxaSurgicalKit;

constexpr ON_3dVector kAxis{0, 0, 1};

/// How far a direction of the implant's frame must turn about the axis to follow one of the case.
double angleTowards(const ON_Xform& placement, const ON_3dVector& own, const ON_3dVector& target) {
  const auto vector = [](const ON_3dVector& v) { return Vector(v.x, v.y, v.z); };
  // The inverse placement brings the target into the implant's frame, where `own` and the axis are
  // given; an angle between vectors of different frames would mean nothing.
  return angleAroundAxis(vector(own), vector(placement.Inverse() * target), vector(kAxis));
}

double heightOfModel(const ImplantFacts& f) {
  // Models of 10 mm that are cut off from below.
  static const KitSet trimmed{Ulmer_Huelse, Ulmer_Huelse_Innen, Merrowin, Merrowin_pilot};
  if (f.isPifPin) return f.sleeve.distance;
  // A distance of 9 and a length of 5 give 4: the top of the 10 mm model then lies at 14, the same
  // as 9 + 5.
  if (trimmed.contains(f.kit)) return f.sleeve.distance + f.sleeve.length - 10;
  if (f.company.is("Faltrum")) return f.implant.getFaltrumSleeveCode();
  const bool isMLine =
      f.kit == TRI_Kit_Final && f.company.is("TRI") && f.implant.getSurfaceType() == "M-Line";
  return f.sleeve.distance + (isMLine ? 0.5 : 0);
}

double angleToArch(const ImplantFacts& f) {
  static const KitSet notTurned{Vortal_Kit,           FQ_Kit,
                                FQ_Kit_Narrow,        Travex_Lumo,
                                Pif_pilot_sleeve,     Pif_narrow_sleeve,
                                C_Tech_narrow_sleeve, C_Tech_wide_sleeve,
                                MedentikaKit,         BnBKit,
                                THOMMEN_Fully_Guided, BnBLateralOpenedSleeves};
  static const KitSet openToCheek{Dentium_open_sleeve, Dentium_slope_sleeve, Versah_C_Guide_Kit,
                                  Ulmer_Huelse,        Ulmer_Huelse_Innen,   Merrowin,
                                  Merrowin_pilot};
  // A kit that is not turned takes the same way out as an implant without arch directions: an
  // angle of 0.
  const auto arch = notTurned.contains(f.kit) ? std::nullopt : f.implant.getArchDirections();
  if (!arch) return 0;
  const ON_Xform placement = f.implant.getPlacement();
  return openToCheek.contains(f.kit) ? angleTowards(placement, {0, -1, 0}, arch->buccal)
                                     : angleTowards(placement, {1, 0, 0}, -arch->mesial);
}

}  // namespace

ON_Xform CImplantKitRules::getSleeveTransform() const {
  const ImplantFacts facts(m_implant);
  const ON_Xform lift = ON_Xform::Translation(heightOfModel(facts) * kAxis);
  if (ON_3dVector oralBuccal(1, 0, 0); m_implant.getSleeveOralBuccal(oralBuccal)) {
    return computeScanBodyTransform(m_implant, oralBuccal) * lift;
  }
  // Lift and turn share the z axis, so their order does not matter; both must stand right of the
  // placement to act in the implant's frame.
  return m_implant.getPlacement() * lift * ON_Xform::Rotation(angleToArch(facts), kAxis);
}
