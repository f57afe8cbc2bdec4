// Giving an implant a kit, and with it a sleeve.

#include <QScopedValueRollback>

#include "casefile/texts/user_strings.h"
#include "catalogue/domain/entities.h"
#include "implants/implant_facts.h"
#include "implants/kits/kit_checks.h"
#include "implants/kits/kit_selection.h"
#include "implants/kits/kit_sleeves.h"
#include "implants/kits/kit_table.h"
#include "implants/kits/required_sleeves.h"
#include "support/prompts/user_prompts.h"

namespace {

using namespace oxaSurgicalKit;

// Kits that setSurgicalKit() does not let give way to the default kit when their sleeve came from
// applyKitRow(). Changing to one of them from the pilot sleeve also calls leavePilotKit().
const KitSet kTravexKits{Travex_Kit, Travex, Travex_Kit_hungary};
const KitSet kPifPinKits{Travex_Lumo, Travex_Universal};

void warnOfMegaGenDiameter(const oxaImplant& implant) {
  constexpr KitRange kLimited{MegaGen_R2Gate_FirstLimited, MegaGen_R2Gate_Last};
  // The bound of 5.999 makes a 6.0 mm implant warn, and the kit is read from the implant, so it
  // must have been stored before.
  if (!kLimited.contains(implant.getSurgicalKitEnum()) || implant.getDiameter() <= 5.999) return;
  ImplantEnvironment::current().show(
      {.text = "Important information: guiding using the MegaGen R2Gate kit is\n"
               "                    stopped after the 5.9 diameter drill!",
       .title = "MegaGen diameter warning",
       .modal = false});
}

/// Returns whether the catalogue also had a distance for it.
bool takeCatalogueSleeve(oxaImplant& implant, int kit) {
  const auto sleeve = isMerrowinKit(kit) ? nullptr : implant.FindSleeveByKit(kit);
  // Stands before the early return so that the outcome of the search is passed on even when there
  // is no sleeve.
  implant.storeSleeveIdentity(sleeve.get());
  if (!sleeve) return false;
  const auto parameters = implant.getSleeveParameters(sleeve.get());
  // Without a table distance the implant keeps its present one, while length, radius and thickness
  // come from the catalogue.
  implant.setSleeveSizes({sleeve->getLength(),
                          parameters ? parameters->getTableDistance() : implant.getDistSleeve(),
                          sleeve->getInnerRadius(), sleeve->getThickness()});
  warnOfMegaGenDiameter(implant);
  // A sleeve without parameters has set its sizes but still yields false, so setSurgicalKit() goes
  // on to applyKitRow() for the prescribed ones.
  return parameters != nullptr;
}

void announcePilotSleeve(oxaImplant& implant) {
  implant.updatePilotDrills();
  ImplantEnvironment::current().show(
      {.text = "Ø2.4 mm sleeve designated for universal pilot drilling only!",
       .title = "Pif Travex kit information"});
}

/// What follows once the implant has the kit's sleeve.
const KitTable<void(oxaImplant&)> kFollowUps = {
    {{Pif_pilot_sleeve}, announcePilotSleeve},
    {{Zimmer_Kit}, [](oxaImplant& implant) { implant.stepSleeveDistance(0); }},
    {{Merrowin, Merrowin_pilot}, [](oxaImplant& implant) { implant.stepSleeveDistance(1); }},
    {{Bego_sleeve, kDentiumKits, Dentium_rim_sleeve}, fitSurgicalKitToImplant},
    {{Neoss_kit},
     [](oxaImplant& implant) {
       // The 17 mm implant gives the kit up while the outer setSurgicalKit() is still running,
       // which is one reason why that method reads the kit from the implant again afterwards.
       if (ImplantFacts(implant).lengthIs(17)) implant.setSurgicalKit(NoKit);
     }},
};

/// The guide must bring the drill to a length that exists.
void keepGuideInRange(oxaImplant& implant) {
  // A 10 mm implant allows guide drills of 11 to 14, a 13 mm one 14 to 16, and a 6 mm one 8 to 10.
  // Inside the range the distance only loses its fraction; outside it is set to reach the longest
  // drill, 4 for the 10 mm implant and 3 for the 13 mm one.
  const int length = implant.getLengthRounded();
  const int longest = std::min(length + 4, 16);
  const int drill = implant.getGuideDrillLength();
  const bool exists = drill >= std::max(length + 1, 8) && drill <= longest;
  implant.setDistSleeve(exists ? std::trunc(implant.getDistSleeve()) : longest - length);
}

}  // namespace

bool CImplantKitRules::setSurgicalKit(int kit) {
  if (isKitBlackListed(kit)) {
    // A blacklisted kit leaves the implant with NoKit and still returns false. The test against
    // NoKit ends the recursion if NoKit is blacklisted itself.
    if (kit != NoKit) setSurgicalKit(NoKit);
    return false;
  }
  // Must be taken before the attributes are written: the former kit and sleeve are compared with
  // the new ones further down.
  const ImplantFacts before(m_implant);
  if (kit == Velsa_Kit && before.kit == kit) return true;

  // Name and number are stored together, so that both describe the same kit.
  setAttribute(&m_implant, getSurgicalKitName(before.environment.kitNames(), kit), "SurgicalKit");
  setIntAttribute(&m_implant, kit, "SurgicalKitEnum");
  m_implant.updateSleeveFromKit();

  // Whether the default kit may replace this one if it has no sleeve. That is ruled out for pins,
  // and for the Travex kits when the catalogue gave no distance.
  bool mayGiveWay = !before.isPifPin;
  if (before.isPifPin) {
    if (kPifPinKits.contains(kit)) m_implant.setSleeveSizes(kPifPinSleeve);
  } else if (!takeCatalogueSleeve(m_implant, kit)) {
    applyKitRow(before.kit);
    mayGiveWay = !kTravexKits.contains(kit);
  }

  // Compares with the kit the implant has now, which a follow-up may have changed, and not with
  // the one asked for. If nothing changed, there is neither a notice nor a fallback.
  if (m_implant.getSurgicalKitEnum() != before.kit || m_implant.getSleeveSizes() != before.sleeve) {
    before.environment.notify().sleeveChanged(m_implant);
    if (mayGiveWay) fallBackToDefaultKit();
  }
  // Settled here with the kit that the implant keeps: every outlet then reads the length that the
  // CAD data and the template will hold, and no plan has to change it later. Where the implant
  // had that length before, as when its kit is given again, nothing is said.
  if (!m_fallingBack) {
    // The nested call from fallBackToDefaultKit() skips this block, so the lengths are settled
    // once, by the outer call, for the kit that remains.
    const bool settledBefore =
        before.sleeve.length == requiredSleeveLength(m_implant.getSurgicalKitEnum());
    UserPrompts* tell = settledBefore ? nullptr : before.environment.prompts;
    if (enforceKitSleeveLengths({&m_implant}, tell) > 0)
      before.environment.notify().sleeveChanged(m_implant);
  }
  return true;
}

void CImplantKitRules::applyKitRow(int previousKit) {
  const int kit = m_implant.getSurgicalKitEnum();
  // Giving the same Faltrum kit again leaves the sleeve alone, and with it a distance already
  // chosen.
  if (isFaltrumKit(kit) && kit == previousKit) return;
  // Has to come before the next step, whose facts are read afresh from the implant and then
  // include this length.
  if (kit == Pif_narrow_sleeve && previousKit == Travex_Universal) m_implant.setLengthSleeve(7.5);

  m_implant.setSleeveSizes(getPrescribedSleeve(ImplantFacts(m_implant)));
  // Follow-ups run once the sleeve is stored, since some of them step or fit that sleeve.
  if (const auto followUp = kFollowUps.find(kit)) followUp(m_implant);
  if (previousKit == Pif_pilot_sleeve && (kit == Pif_narrow_sleeve || kTravexKits.contains(kit))) {
    leavePilotKit();
  }
}

// A step of no width brings back the body that the pilot drill stood in for.
void CImplantKitRules::leavePilotKit() {
  // Stepping the diameter can lead back into giving a kit. The flag stops a second entry, and the
  // rollback resets it however the method is left.
  if (m_leavingPilotKit) return;
  const QScopedValueRollback leaving(m_leavingPilotKit, true);
  m_implant.stepImplantDiameter(0);
}

void CImplantKitRules::fallBackToDefaultKit() {
  // A kit that has a sleeve for this implant stays. The flag keeps the nested setSurgicalKit()
  // from falling back once more.
  if (m_fallingBack || m_implant.hasSleeveForKit(m_implant.getSurgicalKitEnum())) return;
  const int kit = m_implant.getDefaultKitId();
  // If no default is given, or the default has no sleeve either, the implant keeps the kit it has.
  if (kit == oxaDefaultKitNotGivenInDatabase || !m_implant.hasSleeveForKit(kit)) return;
  const QScopedValueRollback fallingBack(m_fallingBack, true);
  setSurgicalKit(kit);
}

void CImplantKitRules::applyKitSleeveDefaults() {
  static const KitSet followingTheSize{Travex_Kit, Travex_Kit_hungary, TRI_Kit_Final, Osstem_Kit};
  const int kit = m_implant.getSurgicalKitEnum();
  if (m_implant.isPifFixationPin()) {
    m_implant.setSleeveSizes(kPifPinKits.contains(kit) ? kPifPinSleeve : kPifPinSleeveOfOtherKits);
  }
  if (followingTheSize.contains(kit)) {
    // The prescribed sleeve is worked out anew from the implant's present size, without touching
    // the kit.
    m_implant.setSleeveSizes(getPrescribedSleeve(ImplantFacts(m_implant)));
  }
  if (isFaltrumKit(kit)) keepGuideInRange(m_implant);
}

bool CImplantKitRules::needsSleeve() const {
  static const KitSet guidedByTheHole{Astra_Kit,           Straumann_Kit, Astra,
                                      Straumann,           Yot,           Nobel_Kit,
                                      Zarn_3i_Kit,         zarn_3i_japan, Osstem_OneGuide_Kit,
                                      Versah_TeleStop_Kit, Osstem_Kit};
  // A list of exceptions: any kit not named here, NoKit included, counts as needing a sleeve.
  return !guidedByTheHole.contains(m_implant.getSurgicalKitEnum());
}

bool CImplantKitRules::hasGuideSleeve() const {
  const ImplantFacts f(m_implant);
  // False only where all three hold: the company, a series of exactly "WIDE", and no kit. Giving
  // such an implant a kit makes this true again.
  return !(f.company.has("B&B Dental") && f.series.is("WIDE") && f.kit == NoKit);
}
