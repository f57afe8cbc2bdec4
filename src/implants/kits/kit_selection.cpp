/*
 * Picks a surgical kit for an implant from its article data. The sources are tried in a fixed
 * order: the edition with code three, the catalogue's default, the Faltrum edition, Pif's own
 * procedure, and last a table of makers. Some rules assign a kit directly, others pass it on to
 * fitSurgicalKitToImplant, which may put another in its place. The rules read ImplantFacts built
 * at the start and write to the implant, so where one rule assigns several kits, the last
 * assignment stands.
 */
#include "implants/kits/kit_selection.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include "casefile/texts/user_strings.h"
#include "implants/kits/kit_table.h"
#include "implants/kits/maker_conditions.h"
#include "implants/kits/size_classes.h"
#include "support/prompts/user_prompts.h"

namespace {

using namespace oxaSurgicalKit;
using Facts = const ImplantFacts&;

// The kit has to be stored first, since the fitting looks up its rule by the kit that the implant
// has.
void applyAndFit(oxaImplant& implant, int kit) {
  implant.setSurgicalKit(kit);
  fitSurgicalKitToImplant(implant);
}

// Pif.

bool isUniversalArticle(Facts f) {
  // Accepts K7- or R4- with exactly five digits, such as K7-12345, and HQ-P with two digits and
  // 24A, such as HQ-P1024A. The pattern is anchored, so a longer code fails, and static, so it is
  // compiled once.
  static const QRegularExpression pattern(
      QRegularExpression::anchoredPattern("((K7|R4)-[0-9]{5,5}|HQ-P[0-9]{2,2}24A)"));
  return pattern.match(f.orderCode.text()).hasMatch();
}

bool isLumoSeries(Facts f) { return f.series.is("Fenwa", "K7", "R4"); }

// A first choice, which selectPifKit may replace. A kit with a sleeve for the implant comes before
// the choices made by type and size, and Travex_Universal is left out for 16 mm and for Fenwa.
void applyFirstPifChoice(Facts f, oxaImplant& implant) {
  if (implant.hasSleeveForKit(Travex_Kit)) {
    implant.setSurgicalKit(Travex_Kit);
  } else if (implant.hasSleeveForKit(Travex_Long)) {
    implant.setSurgicalKit(Travex_Long);
  } else if (implant.isFixationPinOrMini()) {
    implant.setSurgicalKit(Travex_Lumo);
  } else if (!f.lengthIs(16) && !f.series.is("Fenwa")) {
    implant.setSurgicalKit(Travex_Universal);
  } else {
    // Where Pif's sleeves end, 10 mm above the shoulder, whatever the sleeve was before.
    implant.setSurgicalKit(NoKit);
    implant.setSleeveSizes({.length = 4.5, .distance = 10, .innerRadius = 2.25, .thickness = 0.5});
  }
}

/// No text if the kit can guide that length.
Prompt pifLengthWarning(Facts f) {
  using App = QCoreApplication;
  const auto lacks = [&](int kit) { return !f.implant.hasSleeveForKit(kit); };
  const QString title = App::translate("Travex Kit", "Travex Kit selection");

  // The order of the tests picks the wording. A 16 mm K7 with neither a Lumo nor a long sleeve
  // stops here; if it has a Lumo sleeve, it goes on to the test for universal articles.
  if (isLumoSeries(f) && f.lengthIs(16) && lacks(Travex_Lumo) && lacks(Travex_Long)) {
    if (f.kit == Travex_Tandel) {
      return {App::translate("Travex Kit",
                             "This implant length (16mm) is not supported by the Tandel kit"),
              App::translate("Travex Kit", "Tandel Kit selection")};
    }
    return {App::translate("Travex Kit",
                           "This implant length (16mm) is not supported by the Travex kit"),
            title};
  }
  if (isUniversalArticle(f) && f.lengthIs(16) && lacks(Travex_Universal) && f.kit != Travex_Long) {
    return {
        App::translate("Travex Universal",
                       "This implant length (16mm) is not supported by the Travex Universal kit"),
        App::translate("Travex Kit", "Travex Universal selection")};
  }
  // This covers 16 mm and anything longer, so the text shows the real length. The added 0.001 lets
  // a length that falls short of 16 by rounding count too.
  if (f.series.is("T6", "Birca", "Fenwa") && f.length + 0.001 >= 16 && lacks(Travex_Long)) {
    return {App::translate("Travex T6",
                           "This implant length (%1mm) is not supported by the Travex kit.")
                .arg(formatNumber(f.length)),
            title};
  }
  // The test above has already taken a Birca without a long sleeve, so this one speaks for a 16 mm
  // Birca that has one.
  if (f.series.is("Birca") && f.lengthIs(16)) {
    return {App::translate("Travex Birca",
                           "This implant length (16mm) is not supported by the Travex kit"),
            title};
  }
  return {};
}

void selectPifKit(Facts f, oxaImplant& implant, bool quiet) {
  // Diameter 6 is settled at once, before the length could raise a warning.
  if (f.diameterIs(6)) {
    implant.setSurgicalKit(Travex_Universal);
    return;
  }
  applyFirstPifChoice(f, implant);
  // Both lines override the first choice, and the second overrides the first: a K7 universal
  // article of 10 mm ends with Travex_Lumo if it has a sleeve for that kit, otherwise with
  // Travex_Universal.
  if (isUniversalArticle(f) && !f.lengthIs(16)) implant.setSurgicalKit(Travex_Universal);
  if (isLumoSeries(f) && implant.hasSleeveForKit(Travex_Lumo)) implant.setSurgicalKit(Travex_Lumo);

  // The facts are built anew because the kit has changed since f was made, and pifLengthWarning
  // reads the kit. The text is composed even when quiet is set, but then it is not shown.
  if (Prompt warning = pifLengthWarning(ImplantFacts(implant)); !quiet && !warning.text.isEmpty()) {
    warning.modal = false;
    warning.closeAfterMilliseconds = 6000;
    f.environment.show(warning);
  }

  // Pins and the fixation article are decided last, so that none of the choices above can stand
  // for them.
  if (f.isPifPin) {
    implant.setSurgicalKit(Travex_Lumo);
  } else if (f.orderCode.is("Travex-Fixation")) {
    implant.setSurgicalKit(NoKit);
  }
}

// The other makers.

template <int kit>
void apply(Facts, oxaImplant& implant) {
  implant.setSurgicalKit(kit);
}

template <int kit>
void applyFitted(Facts, oxaImplant& implant) {
  // The given kit is a starting point. Vortal_Kit, for instance, turns into Vortal_pilot_sleeve in
  // the fitting rule when the series names neither Guide, Cylinder nor Fubo.
  applyAndFit(implant, kit);
}

template <int kit>
void applyIfOffered(Facts, oxaImplant& implant) {
  implant.setSurgicalKit(implant.hasSleeveForKit(kit) ? kit : NoKit);
}

template <int wideKit>
void applyStecoByWidth(Facts f, oxaImplant& implant) {
  // The limit lies just below 4.5, so a 4.5 implant already gets the wide kit.
  implant.setSurgicalKit(f.diameter < 4.499 ? Steco_Ankylos_XiVE_ND : wideKit);
}

void straumann(Facts f, oxaImplant& implant) {
  if (f.lengthIs(18)) implant.setSurgicalKit(NoKit);
  // The sleeve has the last word: an 18 mm implant, cleared above, still gets Straumann_Kit if a
  // sleeve for it exists.
  if (implant.hasSleeveForKit(Straumann_Kit)) implant.setSurgicalKit(Straumann_Kit);
}

void dentium(Facts f, oxaImplant& implant) {
  applyIfOffered<Dentium_sleeve>(f, implant);
  // Without a kit the implant still gets a sleeve, 4 mm long at distance 5.3, with inner radius
  // 1.9 and wall 0.5. It is written after the kit because assigning a kit also sets the sleeve.
  if (!implant.hasSleeveForKit(Dentium_sleeve)) implant.setSleeveSizes({4, 5.3, 1.9, 0.5});
}

void osstem(Facts f, oxaImplant& implant) {
  implant.setSurgicalKit(Osstem_OneGuide_Kit);
  if (f.diameterIs(3.5, 4, 4.5, 5)) implant.applyKitSleeveDefaults();
  // Diameters 6 and 7 lose the kit again here, so this must follow the assignment above.
  if (f.diameterIs(6, 7)) implant.setSurgicalKit(NoKit);
}

void astra(Facts f, oxaImplant& implant) {
  if (!f.lengthIs(19)) implant.setSurgicalKit(Astra_Kit);
  if (!f.series.has("OsseoSpeed EV")) return;
  // For this series the choice replaces Astra_Kit from above. Diameter 3 or 5.4, or a length of
  // 17, leads to Steco_6_aussen_Kit.
  implant.setSurgicalKit(f.diameterIs(3, 5.4) || f.lengthIs(17) ? Steco_6_aussen_Kit
                                                                : steco_EV_Kit);
}

void medentisLine(Facts f, oxaImplant& implant) {
  // Companies named exactly Medentis are caught by earlier rows of kMakers, so this serves longer
  // names. For ICX mini no kit is assigned, and the fitting works on the one already there.
  if (!f.series.is("ICX mini")) implant.setSurgicalKit(Medentis_sleeve);
  fitSurgicalKitToImplant(implant);
}

// Rows for special cases must stand before the general row of the same maker: Yot at 6 mm before
// the rest of Yot, Anthogyr at 5.2 before the rest of Anthogyr.
struct MakerRule {
  bool (*holds)(Facts);
  void (*select)(Facts, oxaImplant&);
};

/// The first that holds decides.
// clang-format off
constexpr MakerRule kMakers[] = {
    {[](Facts f) { return f.company.is("Kastrel Medical"); },
     [](Facts f, oxaImplant& i) { i.setSurgicalKit(f.diameterCode <= 4500 ? Merrowin : Merrowin_pilot); }},
    {[](Facts f) { return f.company.startsWith("Straumann"); }, straumann},
    {[](Facts f) { return f.company.is("Bego"); }, applyIfOffered<Bego_sleeve>},
    {[](Facts f) { return f.company.is("C-TECH"); }, [](Facts, oxaImplant& i) { selectKitByDiameter(i); }},
    {[](Facts f) { return f.company.is("Medentis") && f.series.is("ICX mini"); }, apply<NoKit>},
    {[](Facts f) { return f.company.is("Medentis"); }, apply<Medentis_sleeve>},
    {[](Facts f) { return f.company.is("Neoss"); }, applyIfOffered<Neoss_kit>},
    {[](Facts f) { return f.company.is("Dentium"); }, dentium},
    {keystoneKitFits, apply<KD_sleeve>},
    {[](Facts f) { return f.company.is("Anthogyr") && f.diameterIs(5.2); }, apply<NoKit>},
    {[](Facts f) { return f.company.is("Anthogyr"); }, apply<Anthogyr_kit_deprecated>},
    {[](Facts f) { return f.company.is("Sweden&Martina"); }, [](Facts, oxaImplant&) {}},
    {[](Facts f) { return f.company.startsWith("Osstem"); }, osstem},
    {[](Facts f) { return f.company.startsWith("Astra") || f.series.has("OsseoSpeed"); }, astra},
    {[](Facts f) { return f.company.startsWith("Vortal"); }, applyFitted<Vortal_Kit>},
    {[](Facts f) { return f.company.startsWith("VITA"); }, apply<Steco_inner_350_200L6>},
    {[](Facts f) { return f.company.startsWith("Yot") && f.lengthIs(6); }, apply<NoKit>},
    {[](Facts f) { return f.company.startsWith("Yot"); }, apply<Yot_Kit>},
    {[](Facts f) { return f.company.startsWith("Dentaurum"); }, apply<Dentaurum_Kit>},
    {[](Facts f) { return f.series.startsWith("XiVE"); }, applyStecoByWidth<Steco_XiVE_WD>},
    {[](Facts f) { return f.series.startsWith("ANKYLOS"); }, applyStecoByWidth<Steco_Ankylos_WD>},
    {[](Facts f) { return f.series.startsWith("FRIALIT"); }, apply<Steco_inner_350_200L6>},
    {[](Facts f) { return f.company.startsWith("Zimmer"); }, applyFitted<Zimmer_Kit>},
    {[](Facts f) { return f.company.startsWith("BioHorizons"); }, applyFitted<BioHorizons_Pilot_Kit>},
    {[](Facts f) { return f.company.startsWith("Thommen"); }, applyFitted<THOMMEN_Fully_Guided>},
    {[](Facts f) { return f.company.startsWith("Nobel"); }, applyFitted<Nobel_Kit>},
    {[](Facts f) { return f.company.startsWith("Bego"); }, applyFitted<Bego_sleeve>},
    {[](Facts f) { return f.company.startsWith("Medentis"); }, medentisLine},
    {navigatorKitFits, applyFitted<Zarn_3i_Kit>},
    {[](Facts f) { return f.company.has("BIOMET 3i"); }, apply<Steco_inner_350_200L6>},
    {[](Facts f) { return f.company.has("Futur Implant"); }, apply<FuturImplantSleeve>},
    {[](Facts f) { return f.company.has("Alpha-Bio Tec"); }, apply<AlphaBioSleeve>},
    {[](Facts f) { return f.company.has("B&B Dental"); }, applyFitted<BnBKit>},
    {[](Facts f) { return f.company.has("Medentika"); }, applyFitted<MedentikaKit>},
    {[](Facts) { return true; }, apply<NoKit>},
};
// clang-format on

bool selectFaltrumKit(Facts f, oxaImplant& implant) {
  implant.setImplantDrillDiameter({});
  setFaltrumDrillDiameter(implant);
  applyAndFit(implant, f.series.has("S (", "S T") ? FQ_Kit_Narrow : FQ_Kit);
  // The fitting may have thrown the kit out, as it does for a rounded length of 6 outside the Mini
  // and Fixation series. False then sends selectSurgicalKit on to the other makers' rules, with
  // the drill diameter already changed.
  return isFaltrumKit(implant.getSurgicalKitEnum());
}

}  // namespace

void selectSurgicalKit(oxaImplant& implant, bool quiet) {
  const ImplantFacts f(implant);
  if (f.environment.edition.isEditionCodeThree()) return applyAndFit(implant, Velsa_Kit);
  // A default from the catalogue ends the search and is assigned without the fitting step.
  if (const int kit = implant.getDefaultKitId(); kit != oxaDefaultKitNotGivenInDatabase) {
    implant.setSurgicalKit(kit);
    return;
  }
  if (f.environment.edition.isFaltrumEdition() && selectFaltrumKit(f, implant)) return;
  if (f.company.is("Pif")) return selectPifKit(f, implant, quiet);
  // The result is used without a check for the end, which is sound because the last row of kMakers
  // holds for any implant. That row must stay last.
  std::ranges::find_if(kMakers, [&](const MakerRule& rule) {
    return rule.holds(f);
  })->select(f, implant);
}
