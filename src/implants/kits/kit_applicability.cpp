// Which implants a kit suits by its own rules. A kit without a row comes only through the
// catalogue.

#include "catalogue/edit_distance.h"
#include "implants/implant_facts.h"
#include "implants/kits/kit_checks.h"
#include "implants/kits/kit_table.h"
#include "implants/kits/maker_conditions.h"

namespace {

using namespace oxaSurgicalKit;
using Facts = const ImplantFacts&;

bool isTravexEdition(Facts f) { return f.environment.edition.isTravexEdition(); }

// In the Travex edition a generic implant does not count as generic, which closes every row that
// relies on this test alone.
bool isGeneric(Facts f) { return !isTravexEdition(f) && f.company.has("Generic"); }

bool isNotAnthogyr(Facts f) { return !f.company.has("Anthogyr"); }

bool suitsStraumannKits(Facts f) {
  // These two exclusions come before the company is looked at, so they bind generic implants as
  // well as Straumann's own.
  if (f.orderCode.startsWith("042.70") || f.lengthIs(18)) return false;
  // A Straumann implant needs only a diameter other than 2.9; one of another company has to be
  // generic.
  return f.company.is("Straumann") ? !f.diameterIs(2.9) : isGeneric(f);
}

// clang-format off
const KitTable<bool(Facts)> kConditions = {
    {{NoKit}, [](Facts f) { return !f.isPifPin && !(isTravexEdition(f) && f.series.has("Universal")); }},
    {{Astra_Kit, Subst_Astra}, [](Facts f) {
       // The text "OsseoSpeed EV" also contains "OsseoSpeed", so EV implants must be ruled out
       // first. They have a row of their own.
       return !f.series.has("OsseoSpeed EV") &&
              (f.series.has("OsseoSpeed") || f.company.has("Astra") || isGeneric(f));
     }},
    {{Dentsply_EV_Kit, steco_EV_Kit},
     [](Facts f) { return f.series.has("OsseoSpeed EV") && !f.lengthIs(17); }},
    {{Straumann_Kit, Steco_Straumann}, [](Facts f) {
       // Bone Level X is barred from these two kits only; the 2_8 kits in the next row use
       // suitsStraumannKits() without this exception.
       return suitsStraumannKits(f) && !(f.company.is("Straumann") && f.series.has("Bone Level X"));
     }},
    {{Straumann_Kit_2_8, Steco_Straumann_2_8}, suitsStraumannKits},
    {{Yot_Kit}, [](Facts f) { return f.company.is("YOT") && !f.lengthIs(6); }},
    {{Yot_Narrow_Kit}, [](Facts f) { return f.company.is("YOT"); }},
    {{Thommen_Kit, Thommen_Inner}, [](Facts f) { return f.company.has("Thommen"); }},
    {{Thommen_Outer}, [](Facts f) { return isThommenGuidedImplant(f.implant); }},
    {{THOMMEN_Fully_Guided},
     [](Facts f) { return f.company.has("Thommen") && thommenFullyGuidedFits(f); }},
    {{Dentaurum_Kit}, [](Facts f) { return f.company.is("Dentaurum"); }},
    {{Nobel_Kit}, [](Facts f) {
       // The company and series are searched for a part of the name, but the diameter must be one
       // of the listed sizes.
       return f.company.has("Nobel") && !f.series.has("Zygoma") &&
              f.diameterIs(3.5, 3.75, 4, 4.3, 5, 5.5, 6);
     }},
    {{Travex_Lumo}, [](Facts f) { return f.implant.fitsTravexLumoKit(); }},
    {{Travex_Tandel}, [](Facts f) { return !f.isPifPin && fitsTravexTandelKit(f.implant); }},
    {{Travex_Universal}, [](Facts f) {
       // The bounds lie a thousandth outside 6 and 13 mm, so that both lengths are included
       // despite inexact doubles. A fixation pin passes at any length.
       return isNotAnthogyr(f) && (f.isPifPin || (f.length >= 5.999 && f.length <= 13.001));
     }},
    {{Pif_narrow_sleeve}, [](Facts f) {
       // The bound of 3.901 lets a diameter of 3.9 in.
       return f.diameter < 3.901 && !f.lengthIs(16, 18, 20) && f.series.is("FENWA", "K7", "R4");
     }},
    {{KitRange(Steco_5_einzel_Kit, Steco_6_aussen_Kit), Ulmer_Huelse, Ulmer_Huelse_Innen},
     [](Facts f) { return isNotAnthogyr(f) && !f.company.has("Thommen") && !isTravexEdition(f); }},
    {{kStecoInnerKits}, [](Facts f) {
       // Unlike the row above, this one takes Thommen implants, unless the setting hides these
       // kits for them.
       return isNotAnthogyr(f) && !isTravexEdition(f) &&
              !(f.company.has("Thommen") && f.environment.isSet("hideStecoForThommen"));
     }},
    {{kFixationKits}, isGeneric},
    {{Steco_Ankylos_XiVE_ND}, [](Facts f) {
       // Together with the next row, 4.499 splits the XiVE implants without a gap, 4.5 going to
       // the wide sleeve. ANKYLOS is not split that way: a diameter of 4 fits neither this row nor
       // Steco_Ankylos_WD.
       return (f.series.has("XiVE") && f.diameter < 4.499) ||
              (f.series.has("ANKYLOS") && f.diameterIs(3.5));
     }},
    {{Steco_XiVE_WD}, [](Facts f) { return f.series.has("XiVE") && f.diameter >= 4.499; }},
    {{Steco_Ankylos_WD}, [](Facts f) { return f.series.has("ANKYLOS") && f.diameter >= 4.499; }},
    {{Ankylos_SYNcone}, [](Facts f) { return f.series.has("ANKYLOS"); }},
    {{TRI_Kit_Final}, [](Facts f) {
       // Here the bounds lie inside the limits, so that 6.5 and 16 mm themselves are excluded, the
       // opposite of the margins for Travex_Universal.
       return f.company.is("TRI") && f.length > 6.501 && f.length < 15.999 && f.diameterIs(4.1);
     }},
    {{Vortal_pilot_sleeve, Vortal_pilot_sleeve_23},
     [](Facts f) { return f.company.is("VORTAL") && !f.series.has("Guide", "Fubo"); }},
    {{Vortal_Kit},
     [](Facts f) { return (f.company.is("VORTAL") && f.series.has("Guide")) || isGeneric(f); }},
    {{FQ_Kit, FQ_Kit_Narrow}, [](Facts f) {
       // Rounded lengths of 9 to 15 mm pass, and only in the Faltrum edition.
       const int length = f.implant.getLengthRounded();
       return f.environment.edition.isFaltrumEdition() && length > 8 && length < 16;
     }},
    {{Zarn_3i_Kit, Zarn_3i_Kit_Sleeve, zarn_3i_japan}, navigatorKitFits},
    {{Zimmer_Kit}, zimmerKitFits},
    {{BioHorizons_Pilot_Kit},
     [](Facts f) { return f.company.is("BioHorizons") && !f.implant.isFixationPinOrMini(); }},
    {{Osstem_Kit}, [](Facts f) { return f.company.is("Osstem") && std::abs(f.diameter) < 6.001; }},
    {{Osstem_OneGuide_Kit}, [](Facts f) { return f.company.is("Osstem"); }},
    {{KD_sleeve}, keystoneKitFits},
    {{Bego_sleeve}, [](Facts f) { return f.company.has("Bego") && begoSleeveFits(f); }},
    {{Neoss_kit}, [](Facts f) { return f.company.has("Neoss"); }},
    {{Medentis_sleeve}, [](Facts f) { return f.company.has("Medentis") && !f.series.is("ICX mini"); }},
    {{C_Tech_narrow_sleeve}, [](Facts f) { return f.company.has("C-TECH") && f.diameter < 3.751; }},
    {{C_Tech_wide_sleeve}, [](Facts f) { return f.company.has("C-TECH") && f.diameter > 3.75; }},
    {{FuturImplantSleeve}, [](Facts f) { return f.company.has("Futur Implant"); }},
    {{AlphaBioSleeve}, [](Facts f) { return f.company.has("Alpha-Bio Tec"); }},
    {{BnBKit}, [](Facts f) { return f.company.has("B&B Dental"); }},
    {{Dentium_rim_sleeve}, [](Facts f) {
       // Tolerates different spellings of the series: up to five single edits from "Superline".
       // "Superline II" is three insertions away and passes. The setting must be on as well.
       return f.company.has("Dentium") && editDistance(f.implant.getSeries(), "Superline") <= 5 &&
              f.environment.isSet("hasDentiumIII");
     }},
    {{Versah_TeleStop_Kit, Versah_C_Guide_Kit}, [](Facts f) {
       // The limits differ in kind: a diameter of 2 mm is excluded and 6.2 mm included, while
       // lengths of 4 and 14 mm are both included.
       return f.environment.isSet("Use_Versah_Kit") && f.diameterCode > 2000 &&
              f.diameterCode <= 6200 && f.lengthCode >= 4000 && f.lengthCode <= 14000;
     }},
    {{Merrowin}, [](Facts f) { return f.company.has("Kastrel Medical") && f.diameterIs(3.5, 4, 4.5); }},
    {{Merrowin_pilot}, [](Facts f) { return f.company.has("Kastrel Medical"); }},
};
// clang-format on

}  // namespace

bool CImplantKitRules::isKitApplicable(int kit) const {
  // The blacklist comes first and overrides every rule below.
  if (isKitBlackListed(kit)) return false;
  const Edition edition = ImplantEnvironment::current().edition;
  // Decided by the edition alone. This kit has no row in kConditions, so without this line it
  // would be refused.
  if (kit == Velsa_Kit) return edition.isEditionCodeThree();
  const int length = m_implant.getLengthRounded();
  // In the Faltrum edition, implants with a rounded length of 8 to 15 mm are kept for Faltrum's
  // kits. Shorter and longer ones go on to the rows like those of any edition.
  if (edition.isFaltrumEdition() && !isFaltrumKit(kit) && length >= 8 && length <= 15) return false;
  const auto suits = kConditions.find(kit);
  // A kit without a row is refused here. The facts are gathered only once a row has been found.
  return suits && suits(ImplantFacts(m_implant));
}
