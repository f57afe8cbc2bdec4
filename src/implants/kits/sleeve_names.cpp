// The name under which the makers' lists or the resources have each kit's sleeve.

#include <map>

#include "implants/implant_facts.h"
#include "implants/kits/kit_sleeves.h"
#include "implants/kits/kit_table.h"
#include "implants/kits/size_classes.h"

namespace {

using namespace oxaSurgicalKit;
using Facts = const ImplantFacts&;
/// None where the kit has no sleeve for the size.
using Name = std::optional<std::string>;

// Kits with one sleeve for all implants. getSleeveName looks here first, so a kit listed here
// never reaches a rule in kSleevesBySize. Names that begin with ":/" are Qt resource paths.
const std::map<int, const char*> kSingleSleeves = {
    {Travex_Tandel, "TRAVEX_Tandel_FAKE"},
    {Travex_Universal, "PIF_PILOT_SLEEVE_024"},
    {Pif_pilot_sleeve, "PIF_PILOT_SLEEVE_024"},
    {TRI_Kit_Final, "TRI_Final_Sleeve"},
    {Thommen_Kit, ":/IMAGES/ThommenSleeve"},
    {Thommen_Outer, ":/CAD/Thommen-outer-steco"},
    {Thommen_Inner, ":/CAD/Thommen-inner-steco"},
    {THOMMEN_Fully_Guided, ":/CAD/Thommen-Fully-Guided"},
    {Ulmer_Huelse, "Ulmer_Huelse"},
    {Ulmer_Huelse_Innen, "Ulmer_Huelse_Innen"},
    {Steco_Nobel_NP, "Steco_Nobel_NP"},
    {Steco_Nobel_RP, "Steco_Nobel_RP"},
    {Steco_Nobel_WP, "Steco_Nobel_WP"},
    {Steco_Vortal, "Steco_Vortal"},
    {Steco_Ankylos_XiVE_ND, "Steco_ANKYLOS_XiVE_ND"},
    {Steco_XiVE_WD, "Steco_XiVE_WD"},
    {Steco_Ankylos_WD, "Steco_ANKYLOS_WD"},
    {Steco_Straumann, "Steco_Straumann"},
    {Steco_Straumann_2_8, "Steco_Straumann_2_8"},
    {Merrowin_pilot, "SXBHI239"},
    {Medentis_sleeve, "medentis-sleeve"},
    {Dentium_open_sleeve, "dentium-fx50-open-sleeve"},
    {Dentium_rim_sleeve, "dentium-rim-sleeve"},
    {Zimmer_Pilot_Kit, "Zimmer_Pilot_Kit"},
    {Vortal_pilot_sleeve, ":/CAD/Vortal-Sleeve-A2002.2000"},
    {Vortal_pilot_sleeve_23, ":/CAD/Vortal-Sleeve-A2222.2200"},
    {C_Tech_narrow_sleeve, ":/CTech-narrow-sleeve"},
    {C_Tech_wide_sleeve, ":/CTech-wide-sleeve"},
    {Straumann_Kit, ":/CAD/StraumannSleeve034053"},
    {Straumann_Kit_2_8, ":/CAD/StraumannSleeve034055"},
};

// The first choice that holds wins, so a later one can rely on the earlier limits having failed.
// The conditions are all evaluated before the call, however, so none can guard another.
Name firstOf(std::initializer_list<std::pair<bool, const char*>> choices,
             Name otherwise = std::nullopt) {
  for (const auto& [holds, name] : choices) {
    if (holds) return name;
  }
  return otherwise;
}

// Up to 4.5 takes the shorter sleeve and up to 7.5 the longer, so a length of 6 gets the longer
// one. Beyond that there is no name, and getSleeveName falls back on the Steco model.
Name byPifLength(Facts f, const char* shorter, const char* longer) {
  return firstOf({{f.sleeve.length < 4.501, shorter}, {f.sleeve.length < 7.501, longer}});
}

// Fixation and Mini have one nest each, whatever the environment says, so they must be tested
// before the universal nests.
Name faltrumNest(Facts f) {
  if (f.series.has("Fixation")) return ":/FQ/FQ-NestFixation";
  if (f.series.has("Mini (")) return ":/FQ/FQ-NestM11";
  const bool isLarge = isLargeSeries(f.implant);
  if (f.environment.usesUniversalNest()) {
    return isLarge ? ":/FQ/FQ-NestLUniversal" : ":/FQ/FQ-NestMUniversal";
  }
  // A large series with a drill of 12 gives ":/FQ/FQ-NestL12". A length of one digit would be
  // padded with a space, so the names rely on two digits.
  return QString::asprintf(":/FQ/FQ-Nest%c%2i", isLarge ? 'L' : 'M',
                           f.implant.getGuideDrillLength())
      .toStdString();
}

Name versah(Facts f) {
  // Indexed by getVersahSize, so the order must follow its sizes 0 to 3. Size 1 gives "VCG-M", or
  // "VCG-M-Telestop" in the TeleStop kit.
  constexpr const char* kOpen[] = {"VCG-S", "VCG-M", "VCG-L", "VCG-XL"};
  const auto size = getVersahSize(f);
  if (!size) return std::nullopt;
  return kOpen[*size] + std::string(f.kit == Versah_TeleStop_Kit ? "-Telestop" : "");
}

// clang-format off
const KitTable<Name(Facts)> kSleevesBySize = {
    {{Travex_Lumo}, [](Facts f) { return byPifLength(f, "TRAVEX_Lumo_Sleeve_45", "TRAVEX_Lumo_Sleeve_75"); }},
    {{Pif_narrow_sleeve}, [](Facts f) { return byPifLength(f, "PIF_NARROW_SLEEVE_040", "PIF_NARROW_SLEEVE_070"); }},
    {{Bego_sleeve}, [](Facts f) { return firstOf({{f.diameterIs(4.1, 4.5), "bego-47-sleeve"}}, "bego-42-sleeve"); }},
    {{Merrowin}, [](Facts f) { return firstOf({{f.diameterIs(3.5, 4), "SXBHM453"}}, "SXBHM555"); }},
    {{Dentium_sleeve}, [](Facts f) {
       // Only 3.7 has the narrow sleeve; smaller diameters too get the fx50 one.
       return firstOf({{f.diameterIs(3.7), "dentium-fx36-full-sleeve"}}, "dentium-fx50-full-sleeve");
     }},
    {{Dentium_slope_sleeve}, [](Facts f) {
       return firstOf({{f.diameterIs(3.7), "dentium-fx36-sleeve"}}, "dentium-fx50-sleeve");
     }},
    {{Neoss_kit}, [](Facts f) {
       // Without a default here, a diameter outside both lists has no name and ends at the Steco
       // fallback.
       return firstOf({{f.diameterIs(3.25, 3.5, 4, 4.5), "neoss-70492-sleeve"},
                       {f.diameterIs(5, 5.5, 6), "neoss-70493-sleeve"}});
     }},
    {{SwedenMartina_sleeve}, [](Facts f) { return Name(f.listed("sleeveOrderCode").toStdString()); }},
    {{KD_sleeve}, [](Facts f) {
       return firstOf({{f.diameterIs(5), "kd-50-sleeve"}, {f.diameterIs(4.1), "kd-41-sleeve"}},
                      "kd-35-sleeve");
     }},
    {{Anthogyr_kit_deprecated}, [](Facts f) {
       return firstOf({{f.orderCode.is("OPFP20"), "CAD/Anthogyr-Fix-Pin-Sleeve"}}, "anthogyr_sleeve");
     }},
    // A step of the diameter pads its text.
    {{Zimmer_Kit}, [](Facts f) {
       // A text of " 4.1" must give "Zimmer_Kit_4.1", since a space would make it a different
       // name.
       return Name("Zimmer_Kit_" + QByteArray::fromStdString(f.implant.getDiameterText()).trimmed().toStdString());
     }},
    {{BioHorizons_Pilot_Kit}, [](Facts f) {
       return firstOf({{catalogue::isSameSize(f.sleeve.length, 4), ":/CAD/BioHorizons-Pilot-Sleeve_4mm"},
                       {catalogue::isSameSize(f.sleeve.length, 6), ":/CAD/BioHorizons-Pilot-Sleeve_6mm"}});
     }},
    {{Vortal_Kit}, [](Facts f) {
       return firstOf({{f.diameterIs(3.3), ":/CAD/Vortal-Sleeve-33"}}, ":/CAD/Vortal-Sleeve-38-43");
     }},
    {{Dentsply_EV_Kit}, [](Facts f) {
       // The row for steco_EV_Kit takes the same two diameters as wide, so both kits change
       // sleeves at the same sizes.
       return firstOf({{f.diameterIs(4.8, 5.4), ":/CAD/ev-wd-sleeve"}}, ":/CAD/ev-nd-sleeve");
     }},
    {{steco_EV_Kit}, [](Facts f) {
       return firstOf({{f.diameterIs(4.8, 5.4), ":/Steco_XiVE_WD"}}, ":/CAD/ev-nd-sleeve-steco");
     }},
    {{FQ_Kit, FQ_Kit_Narrow}, faltrumNest},
    {{FuturImplantSleeve}, [](Facts f) {
       return firstOf({{f.diameterCode > 4199, ":/CAD/FuturImplantSleeveD55"}}, ":/CAD/FuturImplantSleeveD40");
     }},
    {{AlphaBioSleeve}, [](Facts f) {
       // The pin goes by its order code and must come first, or its diameter might pick an
       // implant's sleeve. Codes from 3851 to 4199 and above 5948 have no name.
       return firstOf({{f.orderCode.is("LP_65047"), ":/CAD/AlphaBioLateralPinSleeve"},
                       {f.diameterCode <= 3850, ":/CAD/AlphaBioGuidedSleeveD4.1"},
                       {f.diameterCode >= 4200 && f.diameterCode <= 5948, ":/CAD/AlphaBioGuidedSleeveD5.5"}});
     }},
    {{BnBKit}, [](Facts f) {
       // Each limit starts where the one before ends: 2500 gets the MDI sleeve, 2501 to 4499
       // GD764P, and 4500 upwards GD765P.
       return firstOf({{f.orderCode.is("GD-PING"), ":/CAD/BnBPinSleeve"},
                       {f.diameterCode <= 2500, ":/CAD/BnBSleeveMDI"},
                       {f.diameterCode <= 4499, ":/CAD/BnBSleeveGD764P"}}, ":/CAD/BnBSleeveGD765P");
     }},
    {{BnBLateralOpenedSleeves}, [](Facts f) {
       return firstOf({{f.diameterIs(3, 3.5, 4), ":/CAD/BnBSleeveGD703P"},
                       {f.diameterIs(4.5, 5), ":/CAD/BnBSleeveGD704P"}});
     }},
    {{Versah_TeleStop_Kit, Versah_C_Guide_Kit}, versah},
    {{Zarn_3i_Kit_Sleeve}, [](Facts f) {
       // The added 0.001 counts a 5 that is stored slightly too low as 5, so that it still gets
       // the larger sleeve.
       return firstOf({{f.diameter + 0.001 > 5, ":/CAD/Biomet3iSleeveSG-MT54"}}, ":/CAD/Biomet3iSleeveSG-MT44");
     }},
    {{Osstem_OneGuide_Kit}, [](Facts f) {
       return firstOf({{f.orderCode.is("OsstemPin"), ":/CAD/OsstemOneGuidePin"},
                       {f.diameter + 0.001 > 5, ":/CAD/OsstemOneGuidePin_Large"}}, ":/CAD/OsstemOneGuide_Small");
     }},
    {{Osstem_Kit}, [](Facts f) {
       // The limits lie just below 5 and 4 so that these sizes belong to the larger sleeve: 5 is
       // large, 4 small and 3.5 yellow. The order matters, as 5 also passes the second test.
       return firstOf({{f.orderCode.is("OsstemPin"), ":/CAD/OsstemOneGuidePin"},
                       {f.diameter > 4.999, ":/CAD/OsstemKit_Large"},
                       {f.diameter > 3.999, ":/CAD/OsstemKit_Small"}}, ":/CAD/OsstemKit_Yellow");
     }},
};
// clang-format on

}  // namespace

// Goes from the special case to the general: the pin, then kits with a single sleeve, then the
// rules by size, and last the Steco model of the kit.
std::string CImplantKitRules::getSleeveName() const {
  const ImplantFacts f(m_implant);
  // In its own two kits the pin goes on to the tables, which give it the pilot sleeve or a narrow
  // sleeve by length. In any other kit the name doesn't depend on the kit.
  if (f.isPifPin && !f.kitIs(Pif_pilot_sleeve, Pif_narrow_sleeve)) return "FP20_Sleeve";
  if (const auto single = kSingleSleeves.find(f.kit); single != kSingleSleeves.end()) {
    return single->second;
  }
  const auto rule = kSleevesBySize.find(f.kit);
  // A kit without a row and a rule that finds no sleeve for the size end alike, with no name, and
  // both take the fallback.
  const Name name = rule ? rule(f) : std::nullopt;
  return name.value_or(":/sleeves/" + getStecoSleeveModelName(f.kit));
}
