// The check of a kit that an implant has against the implant's article.

#include "implants/kits/kit_selection.h"
#include "implants/kits/kit_sleeves.h"
#include "implants/kits/kit_table.h"
#include "implants/kits/maker_conditions.h"

namespace {

using namespace oxaSurgicalKit;
using Facts = const ImplantFacts&;

/// A rule answers with the kit to assign, which may be the same one again, or with this.
constexpr int kKeep = -1;

// With kKeep, fitSurgicalKitToImplant does not call setSurgicalKit, so the kit stays as it is.
int keepIf(bool suits) { return suits ? kKeep : NoKit; }

// Returns the present kit instead of kKeep, so that setSurgicalKit runs again for the same kit.
int againIf(bool suits, Facts f) { return suits ? f.kit : NoKit; }

bool isPifImplant(Facts f) { return f.company.is("Pif") && !f.series.is("Fixation"); }

// A Pif implant outside the Lumo limits falls back to Travex_Kit, another maker's to no kit. Pins
// are accepted before the company is looked at.
int lumo(Facts f, oxaImplant& implant) {
  if (f.isPifPin) return kKeep;
  if (!isPifImplant(f)) return NoKit;
  return implant.fitsTravexLumoKit() ? kKeep : Travex_Kit;
}

int astra(Facts f, oxaImplant&) {
  return keepIf((f.company.startsWith("Astra") || f.series.has("OsseoSpeed")) && !f.lengthIs(19));
}

int faltrum(Facts f, oxaImplant& implant) {
  const int length = implant.getLengthRounded();
  // Both named series pass at any length. The rest need a rounded length from 8 to 15.
  return keepIf(f.series.has("Mini (", "Fixation ") || (length >= 8 && length <= 15));
}

int vortal(Facts f, oxaImplant&) {
  if (f.series.has("Guide", "Cylinder")) return Vortal_Kit;
  return f.series.has("Fubo") ? NoKit : Vortal_pilot_sleeve;
}

int osseoSpeedEv(Facts f, oxaImplant& implant) {
  if (f.lengthIs(17)) return Steco_6_aussen_Kit;
  SleeveSizes sleeve = getPrescribedSleeve(f);
  // The sleeve keeps the length it already has, while distance, radius and wall come from the
  // table in kit_sleeves.cpp.
  sleeve.length = f.sleeve.length;
  implant.setSleeveSizes(sleeve);
  return kKeep;
}

int thommen(Facts f, oxaImplant& implant) {
  double length = 0;
  // Thommen_Kit has its distance listed by implant length. The other two kits ask for a step in
  // direction 0, and the sleeve length which that call also hands back is dropped.
  implant.setDistSleeve(f.kit == Thommen_Kit ? getPrescribedSleeve(f).distance
                                             : implant.computeSleeveDistanceStep(0, length));
  return kKeep;
}

int bego(Facts f, oxaImplant& implant) {
  if (!begoSleeveFits(f)) return NoKit;
  double lowering = 0;
  if (f.diameterIs(3.25)) lowering = 0.3;
  if (f.diameterIs(3.75)) lowering = 0.35;
  if (f.diameterIs(4.1, 4.5)) lowering = 0.4;
  // The distance shrinks as the implant gets longer. For 11 mm and diameter 4.1 it is 11.4 - 4 =
  // 7.4, and a series containing " S" lowers it by 0.4 to 7.
  implant.setDistSleeve(11.4 - (f.length - 7) - (f.series.has(" S") ? lowering : 0));
  return kKeep;
}

int neoss(Facts f, oxaImplant& implant) {
  if (f.lengthIs(17)) return NoKit;
  if (f.lengthIs(13) && f.distanceIs(9)) implant.stepSleeveDistance(-1);
  // Just the inner radius is refreshed from the table, so a distance that was stepped before
  // survives.
  implant.setSleeveInnerRadius(getPrescribedSleeve(f).innerRadius);
  return kKeep;
}

int medentis(Facts f, oxaImplant& implant) {
  if (!f.series.has("ICX mini")) return Medentis_sleeve;
  // The distance must be set while the kit is still Medentis_sleeve, because getPrescribedSleeve
  // chooses its rule by the kit. With a sleeve 4 mm long it is 6.17 - 4 = 2.17.
  implant.setDistSleeve(getPrescribedSleeve(f).distance);
  return NoKit;
}

int cTechKitOf(const oxaImplant& implant) {
  // The limit lies just above 3.75, so that this size itself counts as narrow.
  return implant.getDiameter() < 3.751 ? C_Tech_narrow_sleeve : C_Tech_wide_sleeve;
}

// clang-format off
const KitTable<int(Facts, oxaImplant&)> kFits = {
    {{Travex_Kit, Travex}, [](Facts f, oxaImplant&) { return keepIf(isPifImplant(f)); }},
    {{Travex_Lumo}, lumo},
    {{Astra_Kit, Astra}, astra},
    {{Straumann_Kit, Straumann, Straumann_Kit_2_8},
     [](Facts f, oxaImplant&) { return keepIf(f.company.has("Straumann")); }},
    {{Yot_Kit, Yot, Yot_Narrow_Kit}, [](Facts f, oxaImplant&) { return keepIf(f.company.has("Yot")); }},
    {{Vortal_Kit_Pre2014April},
     [](Facts f, oxaImplant&) { return f.series.has("Guide") ? f.kit : Vortal_pilot_sleeve; }},
    {{Vortal_Kit}, vortal},
    {{Thommen_Kit, Thommen_Outer, Thommen_Inner}, thommen},
    {{THOMMEN_Fully_Guided},
     [](Facts f, oxaImplant&) { return thommenFullyGuidedFits(f) ? f.kit : Thommen_Inner; }},
    {{FQ_Kit, FQ_Kit_Narrow}, faltrum},
    {{Zimmer_Kit}, [](Facts f, oxaImplant&) { return againIf(zimmerKitFits(f), f); }},
    {{BioHorizons_Pilot_Kit, FuturImplantSleeve}, [](Facts f, oxaImplant&) { return f.kit; }},
    {{Osstem_Kit}, [](Facts f, oxaImplant&) { return againIf(!f.diameterIs(6, 7), f); }},
    {{Osstem_OneGuide_Kit}, [](Facts f, oxaImplant&) { return keepIf(!f.diameterIs(6, 7)); }},
    {{Dentsply_EV_Kit, steco_EV_Kit}, osseoSpeedEv},
    {{Bego_sleeve}, bego},
    {{Neoss_kit}, neoss},
    {{Medentis_sleeve}, medentis},
    {{C_Tech_narrow_sleeve, C_Tech_wide_sleeve},
     [](Facts, oxaImplant& implant) { return cTechKitOf(implant); }},
    {{AlphaBioSleeve}, [](Facts f, oxaImplant&) { return againIf(f.diameterCode <= 5949, f); }},
    {{BnBKit, BnBLateralOpenedSleeves},
     [](Facts f, oxaImplant&) { return againIf(!f.series.is("WIDE"), f); }},
    {{MedentikaKit},
     [](Facts f, oxaImplant&) { return againIf(f.series.text().simplified() != "Procone", f); }},
};
// clang-format on

}  // namespace

void selectKitByDiameter(oxaImplant& implant) { implant.setSurgicalKit(cTechKitOf(implant)); }

// The rule is looked up once, by the kit at the start. A replacement is not put through its own
// row here: Travex_Kit coming from the Lumo rule is not tested by the row for Travex_Kit. Kits
// without a row go straight on to the two last steps.
void fitSurgicalKitToImplant(oxaImplant& implant) {
  if (const auto rule = kFits.find(implant.getSurgicalKitEnum())) {
    if (const int kit = rule(ImplantFacts(implant), implant); kit != kKeep) {
      implant.setSurgicalKit(kit);
    }
  }
  implant.kitRules().fallBackToDefaultKit();
  // This comes last because the rule and the default may both have changed the kit. Whatever they
  // left must have a sleeve for this implant, or no kit remains.
  if (!implant.hasSleeveForKit(implant.getSurgicalKitEnum())) implant.setSurgicalKit(NoKit);
}
