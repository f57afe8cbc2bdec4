/*
 * Works out the sleeve that belongs to an implant's kit: length, distance, inner radius and wall,
 * in millimetres. getPrescribedSleeve copies the implant's present sleeve into a Draft and lets
 * the rule for the kit overwrite it. A value that the rule does not touch therefore stays as it
 * was, and a kit without a row returns the sleeve unchanged. The implant itself is not altered;
 * the caller stores the result. Comparisons with listed sizes use lengthCode and diameterCode,
 * which are in micrometres.
 */
#include "implants/kits/kit_sleeves.h"

#include <QStringList>
#include <map>

#include "implants/implant_facts.h"
#include "implants/kits/drill_offset_table.h"
#include "implants/kits/kit_table.h"

namespace {

using namespace oxaSurgicalKit;
using Facts = const ImplantFacts&;

/// The implant's sleeve while a rule works on it.
struct Draft : SleeveSizes {
  // This and the other setters return the draft itself, so that a rule can chain them. They run
  // from left to right, and a later one overrides an earlier one.
  Draft& height(double millimetres) {
    length = millimetres;
    return *this;
  }
  /// A negative distance leaves the old one.
  Draft& at(double millimetres) { return millimetres >= 0 ? sunkTo(millimetres) : *this; }
  // Unlike at, this accepts a negative distance, which some rules need.
  Draft& sunkTo(double millimetres) {
    distance = millimetres;
    return *this;
  }
  Draft& tube(double radius, double wall) {
    innerRadius = radius;
    thickness = wall;
    return *this;
  }
  // Takes the outer radius in place of the wall: 2.24 and 2.75 give a wall of 0.51.
  Draft& radii(double inner, double outer) { return tube(inner, outer - inner); }
};

void travex(Facts f, Draft& s) {
  if (f.series.is("Fixation")) {
    s.height(6).at(0).tube(1.2, 0.4);
  } else {
    // Implant length and distance add up to 19: a 13 mm implant gets 6. Beyond 19 mm the result
    // would be negative, and at leaves the old distance.
    s.height(4).at(19 - f.length).tube(f.kit == Travex_Kit_hungary ? 2.6 : 2.65, 0.5);
  }
}

void astra(Facts f, Draft& s) {
  s.height(4).tube(f.diameterIs(4.5, 5) ? 2.85 : 2.35, 0.5);
  // A distance of 3, 5 or 7 that is already set is kept, and anything else becomes 5.
  if (!f.distanceIs(3, 5, 7)) s.at(5);
}

void straumann(Facts f, Draft& s) {
  s.height(5).tube(2.5, 0.65);
  // The order matters. First a distance other than 2, 4 or 6 becomes 4, then the length limits it:
  // 16 mm forces 2, and 14 mm allows at most 4, so 6 becomes 4 while 2 stays.
  if (!f.distanceIs(2, 4, 6)) s.at(4);
  if (f.lengthIs(16)) s.at(2);
  if (f.lengthIs(14) && s.distance > 4) s.at(4);
  // Changes length and tube but leaves the distance found above.
  if (f.kit == Straumann_Kit_2_8) s.height(6).tube(1.4, 0.5);
}

/// Moves the sleeve if the implant's length, in micrometres, is listed.
void atDistanceOfLength(Facts f, Draft& s, const std::map<int, double>& distances) {
  // The length must match an entry exactly; there is no interpolation, and an unlisted length
  // leaves the distance alone.
  if (const auto found = distances.find(f.lengthCode); found != distances.end()) {
    s.at(found->second);
  }
}

void thommen(Facts f, Draft& s) {
  s.height(6).tube(1, 1);
  // The lengths form three groups in which implant length plus distance is constant: 9.25 up to 8
  // mm, 13.75 up to 12.5 mm and 20.25 up to 17 mm. A new length has to keep the sum of its group.
  atDistanceOfLength(f, s,
                     {{6500, 2.75},
                      {8000, 1.25},
                      {9500, 4.25},
                      {11000, 2.75},
                      {12500, 1.25},
                      {14000, 6.25},
                      {15500, 4.75},
                      {17000, 3.25}});
}

// Other diameters leave the whole sleeve as it was.
void xive(Facts f, Draft& s) {
  if (f.diameterIs(3, 3.4, 3.8)) s.height(4).at(6).tube(2.24, 0.51);
  if (f.diameterIs(4.5)) s.height(4).at(6).tube(2.6, 0.4);
}

void ankylos(Facts f, Draft& s) {
  if (f.diameterIs(3.5)) s.height(4).at(7).tube(2.24, 0.51);
  if (f.diameterIs(4.5)) s.height(4).at(7).tube(2.45, 0.35);
}

void dentaurum(Facts f, Draft& s) {
  // Sets the wall alone, because the inner radius is known for the listed diameters below and
  // otherwise stays as it was.
  s.height(5).at(4).thickness = 0.4;
  if (f.diameterIs(3.3, 3.7)) s.innerRadius = 2.15;
  if (f.diameterIs(4.2)) s.innerRadius = 2.4;
  if (f.diameterIs(4.8)) s.innerRadius = 2.7;
  if (f.diameterIs(5.5)) s.innerRadius = 3.05;
}

void nobel(Facts f, Draft& s) {
  s.height(3.5).at(5.5).tube(2.5, 0.5);
  // The general tube from the line above remains for diameters that neither this line nor the next
  // names, such as 4.3.
  if (f.diameter < 3.5 || f.diameterIs(3.5, 3.75)) s.tube(2.05, 0.3);
  if (f.diameterIs(5, 5.5, 6)) s.tube(3.1, 0.4);
}

void tri(Facts f, Draft& s) {
  s.height(4.5).at(3.5).tube(1.725, 0.525);
  // Each listed length and its distance add up to 16.5. Other lengths keep 3.5.
  atDistanceOfLength(f, s, {{8000, 8.5}, {10000, 6.5}, {11500, 5}});
  // Added after the lookup, so it applies to listed and unlisted lengths alike: 10 mm gives 6.5 +
  // 0.5 = 7.
  if (f.series.has("M-Line")) s.distance += 0.5;
}

void biomet(Facts f, Draft& s) {
  // The 0.001 makes a diameter of 5 itself count as wide.
  const bool isWide = f.diameter + 0.001 > 5;
  double outerDiameter = isWide ? 6.15 : 5.18;
  if (f.kit == zarn_3i_japan) outerDiameter -= isWide ? 0.04 : 0.08;
  // The wall is fixed at 0.5, so the outer diameter less 1 is the hole: 6.15 gives an inner radius
  // of 2.575. For zarn_3i_japan the wide one shrinks to 6.11, which gives 2.555.
  s.height(4).at(5).tube((outerDiameter - 1) / 2, 0.5);
}

void zimmer(Facts f, Draft& s) {
  const QString tube = f.listed("tubeName");
  // Halves the diameter and turns micrometres into millimetres: 4700 gives 2.35. The two tube
  // names from the catalogue override it below.
  s.height(4).tube(f.diameterCode / 2000.0, 0.5);
  if (tube == "small") s.radii(2.1, 2.485);
  if (tube == "wide") s.radii(2.6, 3.035);
  // Takes the first depth greater than the implant's length. For 11.5 mm, 10 gives -1.5 and 13
  // gives 1.5, which ends the search. A length of exactly 10 goes on to 13 and gets 3.
  for (const int depth : {10000, 13000, 16000, 19000}) {
    // It has to be sunkTo: at would ignore a negative result and leave the old distance, and if
    // that were positive, the loop would stop too early.
    s.sunkTo((depth - f.lengthCode) / 1000.0);
    if (s.distance > 0) break;
  }
}

void bioHorizonsPilot(Facts f, Draft& s) {
  // This is the value used if the table lookup leaves offset alone. With an old sleeve length of 6
  // it is 12000, and taking off the 6 mm of the new sleeve gives a distance of 6.
  int offset = catalogue::toMicrometres(6 + f.sleeve.length);
  DrillLength_Offset_Table().findBestOffset(f.lengthCode, &offset);
  s.height(6).at(offset / 1000.0 - 6).radii(1.03, 1.495);
}

void osstem(Facts f, Draft& s) {
  s.height(3.5).at(5.5).tube(2.05, 0.35);
  if (f.diameterIs(4, 4.5)) s.tube(2.5, 0.45);
  if (f.diameterIs(5, 6, 7)) s.tube(3.1, 0.4);
  // The pin is tested last, because its measures must replace whatever its diameter has chosen.
  if (f.orderCode.is("OsstemPin")) s.height(2).at(7).tube(0.9, 0.6);
}

void osstemOneGuide(Facts f, Draft& s) {
  s.height(5).at(5.5).tube(f.diameterIs(5, 6, 7) ? 2.85 : 2.5, 0.8);
  if (f.orderCode.is("OsstemPin")) s.at(4).tube(0.9, 0.6);
}

void osseoSpeedEv(Facts f, Draft& s) {
  s.height(4).at(f.lengthIs(6, 9, 13) ? 8 : 6).radii(2.275, 2.8);
  // The inner radius is the same for both kits, but the wall is 0.425 for steco_EV_Kit and 0.525
  // for the other.
  if (f.diameterIs(4.8, 5.4)) s.radii(2.575, f.kit == steco_EV_Kit ? 3 : 3.1);
}

void stecoInner(Facts f, Draft& s) {
  struct Size {
    double length, innerDiameter;
  };
  // The entries stand in the order of the kit numbers, because the kit's offset from the first one
  // is the index. The assertion below checks how many there are, not their order.
  constexpr Size kSizes[] = {{6, 1.5},  {6, 1.6},   {6, 2},   {10, 2},  {6, 2.2},
                             {6, 2.35}, {10, 2.35}, {6, 2.5}, {6, 2.8}, {5, 1.16},
                             {5, 1.3},  {5, 2},     {5, 2.2}, {5, 2.35}};
  static_assert(std::size(kSizes) == kStecoInnerKits.last - kStecoInnerKits.first + 1);
  const Size size = kSizes[f.kit - kStecoInnerKits.first];
  // The outer radius is 1.75 for each size, so the wall takes up the difference: a hole of 2.35
  // gives an inner radius of 1.175 and a wall of 0.575. The distance is not touched.
  s.height(size.length).radii(size.innerDiameter / 2, 1.75);
}

void keystone(Facts f, Draft& s) {
  s.height(4).at(5).tube(1.939, 0.4);
  // Only the hole changes with the diameter; the wall stays 0.4.
  if (f.diameterIs(4.1)) s.innerRadius = 2.219;
  if (f.diameterIs(5)) s.innerRadius = 2.663;
}

void swedenMartina(Facts f, Draft& s) {
  // Order codes beginning with EB- get the smaller distance.
  s.height(5).at(f.orderCode.startsWith("EB-") ? 1.2 : 4);
  s.tube(f.listed("sleeveOrderCode") == "GS-B415" ? 2.1 : 2.775, 0.4);
}

void anthogyr(Facts f, Draft& s) {
  s.height(4).at(4.5).tube(2.1, 0.5);
  if (f.orderCode.is("OPFP20")) {
    s.at(0).tube(1.9, 0.1);
  } else if (f.diameterIs(2)) {
    // height runs before s.length is read, so the distance is minus the new length: a 15 mm
    // implant gets length 2 and distance -2. With at the negative value would be ignored.
    s.height(f.lengthIs(15, 18) ? 2 : 4).sunkTo(-s.length).tube(0.9, 0.1);
  } else if (f.diameterIs(4.6)) {
    s.tube(2.6, 0.1);
  }
}

void medentis(Facts f, Draft& s) {
  s.height(4).tube(2.425, 0.375);
  // These tests overlap, since ICX Plus and ICX mini also contain ICX, so the special ones must
  // follow the general one. At length 4 the distances are 5.3, 3.6 and 2.17. A series without ICX
  // keeps its distance.
  if (f.series.has("ICX")) s.at(9.3 - s.length);
  if (f.series.has("ICX Plus")) s.at(7.6 - s.length);
  if (f.series.has("ICX mini")) s.at(6.17 - s.length);
}

void tandel(Facts f, Draft& s) {
  // An abutment that is not in the list gets 4; QV-W3480, for example, gets 6.93.
  s.height(9).at(getTandelDistance(f.implant.getOrderCodeAbutment()).value_or(4));
  s.tube(2.555, 1.445);
}

void alphaBio(Facts f, Draft& s) {
  if (f.orderCode.is("LP_65047")) {
    s.height(7.6).at(0).tube(0.75, 0.85);
  } else if (f.diameterCode <= 3850) {
    // Diameters between 3.85 and 4.2, and those above 5.948, match no branch and keep the sleeve
    // they had.
    s.height(4).at(5).tube(2.09, 0.41);
  } else if (f.diameterCode >= 4200 && f.diameterCode <= 5948) {
    s.height(4).at(5).tube(2.75, 0.6);
  }
}

void bnb(Facts f, Draft& s) {
  s.height(5).at(4).tube(3, 0.384);
  if (f.diameter < 2.6) s.tube(1.325, 0.4);
  if (f.diameter > 2.6 && f.diameter < 4.5) s.tube(2.5, 0.343);
  // Comes last so that this article's own measures win over those chosen by diameter.
  if (f.orderCode.is("GD-PING")) s.height(10).at(0).tube(0.78, 0.9);
}

void bnbOpened(Facts f, Draft& s) {
  s.height(5).at(4);
  // The limits lie slightly outside 3 to 4 and 4.5 to 5, so that the end values are included.
  // Other diameters keep their tube.
  if (f.diameter > 2.99 && f.diameter < 4.01) s.tube(2.85, 1.5);
  if (f.diameter > 4.49 && f.diameter < 5.01) s.tube(3.4, 1.3);
}

void medentika(Facts f, Draft& s) {
  const QString type = f.listed("sleeve_type");
  if (type == "master_sleeve") s.height(4).tube(2.515, 0.635);
  if (type == "master_sleeve_big") s.height(3).tube(3.515, 0.635);
  // front needs a list that is not empty, and getMedentikaDistances gives at least one value. The
  // first distance listed is the default one.
  s.sunkTo(getMedentikaDistances(f).front());
}

void versah(Facts f, Draft& s) {
  constexpr double kRadii[] = {2.35, 2.75, 3.25, 3.75};
  const auto size = getVersahSize(f);
  // An implant longer than 14 mm would get a negative distance and so keeps its old one. Without a
  // matching size the inner radius stays too, while the wall becomes 0.33.
  s.height(7).at(14 - f.length).tube(size ? kRadii[*size] : s.innerRadius, 0.33);
}

void merrowin(Facts f, Draft& s) {
  // Just the wall is set here; diameters other than 3.5, 4 and 4.5 keep their inner radius.
  s.height(10).at(2).thickness = 0.5;
  if (f.diameterIs(3.5, 4)) s.innerRadius = 2.25;
  if (f.diameterIs(4.5)) s.innerRadius = 2.8;
}

// clang-format off
const KitTable<void(Facts, Draft&)> kSleeves = {
    {{NoKit}, [](Facts f, Draft& s) { if (f.company.has("Zimmer")) s.height(4).at(6).tube(2, 0.5); }},
    {{Travex_Kit, Travex, Travex_Kit_hungary}, travex},
    {{Velsa_Kit, Velsa}, [](Facts, Draft& s) { s.height(4).at(8).tube(3.4, 0.1); }},
    {{Astra_Kit, Astra}, astra},
    {{Straumann_Kit, Straumann, Straumann_Kit_2_8}, straumann},
    {{Yot_Kit, Yot}, [](Facts, Draft& s) { s.height(4).at(5).tube(2.6, 0.4); }},
    {{Yot_Narrow_Kit}, [](Facts, Draft& s) { s.height(4).at(5).tube(1.55, 0.45); }},
    {{Vortal_Kit_Pre2014April, Vortal_Sleeve_NoKit},
     [](Facts, Draft& s) { s.height(4).at(3.5).tube(2.25, 0.55); }},
    {{Vortal_Kit},
     [](Facts f, Draft& s) { s.height(3).at(4.5).tube(f.diameterIs(3.3) ? 1.76 : 2.26, 0.94); }},
    {{Vortal_pilot_sleeve}, [](Facts, Draft& s) { s.height(4).at(3.5).tube(1.05, 0.2); }},
    {{Vortal_pilot_sleeve_23}, [](Facts, Draft& s) { s.height(4).at(3.5).tube(1.15, 0.2); }},
    {{Thommen_Kit}, thommen},
    {{Thommen_Outer}, [](Facts, Draft& s) { s.height(6).at(2).tube(1.75, 0.5); }},
    {{Thommen_Inner}, [](Facts, Draft& s) { s.height(6).at(2).tube(1, 0.75); }},
    {{THOMMEN_Fully_Guided}, [](Facts, Draft& s) { s.height(5).at(5).tube(2.4, 0.5); }},
    {{XiVE_Kit}, xive},
    {{Ankylos_Kit}, ankylos},
    {{Ankylos_SYNcone}, [](Facts, Draft& s) { s.height(6).at(3).tube(1.05, 0.54); }},
    {{Dentaurum_Kit}, dentaurum},
    {{Nobel_Kit}, nobel},
    {{Steco_6_innen_Kit}, [](Facts, Draft& s) { s.height(6).tube(1, 0.81); }},
    {{Steco_10_innen_Kit}, [](Facts, Draft& s) { s.height(10).tube(1, 0.81); }},
    {{Steco_5_einzel_Kit}, [](Facts, Draft& s) { s.height(5).tube(1.175, 0.345); }},
    {{Steco_10_einzel_Kit}, [](Facts, Draft& s) { s.height(10).tube(1.175, 0.345); }},
    {{Steco_5_aussen_Kit}, [](Facts, Draft& s) { s.height(5).tube(1.75, 0.28); }},
    {{Steco_6_aussen_Kit}, [](Facts, Draft& s) { s.height(6).tube(1.75, 0.28); }},
    {{Steco_Ankylos_XiVE_ND},
     [](Facts f, Draft& s) { s.height(4).at(f.series.has("XiVE") ? 6 : 7).radii(2.24, 2.75); }},
    {{Steco_XiVE_WD}, [](Facts, Draft& s) { s.height(4).at(6).radii(2.6, 3); }},
    {{Steco_Ankylos_WD}, [](Facts, Draft& s) { s.height(4).at(7).radii(2.45, 2.8); }},
    {{Steco_Straumann}, [](Facts, Draft& s) { s.height(5).tube(2.5, 0.5); }},
    {{Steco_Straumann_2_8}, [](Facts, Draft& s) { s.height(6).tube(1.4, 0.5); }},
    {{kStecoInnerKits}, stecoInner},
    {{Subst_Astra}, [](Facts, Draft& s) { s.height(5).tube(2.25, 0.3); }},
    {{Ulmer_Huelse}, [](Facts, Draft& s) { s.height(6).tube(2.775, 0.5); }},
    {{Ulmer_Huelse_Innen}, [](Facts, Draft& s) { s.height(6).tube(2.265, 0.5); }},
    {{Fix_2mm}, [](Facts, Draft& s) { s.radii(0.5, 1); }},
    {{Fix_2dot5mm}, [](Facts, Draft& s) { s.radii(0.5, 1.25); }},
    {{Fix_3mm}, [](Facts, Draft& s) { s.radii(0.5, 1.5); }},
    {{TRI_Kit_Final}, tri},
    {{FQ_Kit, FQ_Kit_Narrow},
     [](Facts f, Draft& s) { s.height(6.4).at(f.implant.getFaltrumSleeveCode()).tube(3.15, 1); }},
    {{Zarn_3i_Kit, Zarn_3i_Kit_Sleeve, zarn_3i_japan}, biomet},
    // Pif's sleeves end 10 mm above the shoulder.
    {{Travex_Lumo}, [](Facts, Draft& s) { s.height(7.5).at(2.5).tube(2.75, 0.5); }},
    {{Pif_pilot_sleeve}, [](Facts, Draft& s) { s.height(4.5).at(5.5).tube(1.75, 0.5); }},
    {{Pif_narrow_sleeve}, [](Facts, Draft& s) {
       // Comes in two lengths. One that is already 7.5 stays, any other becomes 4.5, and the
       // distance follows from the new length: 2.5 or 5.5, so that both add up to 10.
       s.height(catalogue::isSameSize(s.length, 7.5) ? 7.5 : 4.5).at(10 - s.length).tube(2, 0.5);
     }},
    {{Travex_Universal}, [](Facts, Draft& s) { s.height(4.5).at(5.5).tube(1.2, 0.5); }},
    {{Travex_Tandel}, tandel},
    {{Zimmer_Kit}, zimmer},
    {{BioHorizons_Pilot_Kit}, bioHorizonsPilot},
    {{Osstem_Kit}, osstem},
    {{Osstem_OneGuide_Kit}, osstemOneGuide},
    {{Dentsply_EV_Kit, steco_EV_Kit}, osseoSpeedEv},
    {{KD_sleeve}, keystone},
    {{Bego_sleeve},
     [](Facts f, Draft& s) { s.height(4).at(5).tube(f.diameterIs(4.1, 4.5) ? 2.35 : 2.1, 0.5); }},
    {{SwedenMartina_sleeve}, swedenMartina},
    {{Anthogyr_kit_deprecated}, anthogyr},
    {{Anthogyr_pilot_deprecated}, [](Facts, Draft& s) { s.height(4).at(4.5).tube(2.02, 0.1); }},
    {{kDentiumKits},
     [](Facts f, Draft& s) { s.height(5).at(3).tube(f.diameterIs(3.7) ? 2.05 : 2.75, 0.5); }},
    {{Dentium_rim_sleeve}, [](Facts, Draft& s) { s.height(6.3).at(2.7).tube(1.9, 0.85); }},
    {{Neoss_kit},
     [](Facts f, Draft& s) { s.height(4).at(5).tube(f.diameterIs(5, 5.5, 6) ? 3.1 : 2.5, 0.5); }},
    {{Medentis_sleeve}, medentis},
    {{C_Tech_narrow_sleeve}, [](Facts, Draft& s) { s.height(4).at(5).tube(1.9, 0.4); }},
    {{C_Tech_wide_sleeve}, [](Facts, Draft& s) { s.height(4).at(5).tube(2.55, 0.4); }},
    {{FuturImplantSleeve},
     [](Facts f, Draft& s) { s.height(4.5).at(kFuturDistance).tube(f.diameter < 4.2 ? 2 : 2.75, 0.4); }},
    {{AlphaBioSleeve}, alphaBio},
    {{BnBKit}, bnb},
    {{BnBLateralOpenedSleeves}, bnbOpened},
    {{MedentikaKit}, medentika},
    {{Versah_TeleStop_Kit, Versah_C_Guide_Kit}, versah},
    {{Merrowin}, merrowin},
    {{Merrowin_pilot}, [](Facts, Draft& s) { s.height(10).at(2).tube(1.2, 1.05); }},
};
// clang-format on

}  // namespace

SleeveSizes getPrescribedSleeve(const ImplantFacts& implant) {
  // Starting from the present sleeve matters, because many rules set only some of the values.
  Draft sleeve{implant.sleeve};
  if (const auto rule = kSleeves.find(implant.kit)) rule(implant, sleeve);
  return sleeve;
}

std::optional<double> getTandelDistance(const std::string& abutmentOrderCode) {
  static const std::map<std::string, double> distances = {
      {"QV-W3480", 6.93}, {"QV-W1480", 5.15}, {"QV-N3480", 7.2}, {"QV-S3480", 7.0},
      {"QV-S2480", 6.2},  {"QV-N2480", 6.2},  {"QV-S1480", 5.3}, {"QV-N1480", 5.3}};
  // The whole order code must match. An unknown or empty one gives no value, and the caller
  // chooses what to use instead.
  const auto found = distances.find(abutmentOrderCode);
  return found == distances.end() ? std::nullopt : std::optional(found->second);
}

std::vector<double> getMedentikaDistances(const ImplantFacts& implant) {
  std::vector<double> distances;
  // Splitting an empty text still yields one empty part, so the result has at least one entry. A
  // part that is not a number becomes 0.
  for (const QString& text : implant.listed("distance").split(',')) {
    distances.push_back(text.toDouble());
  }
  return distances;
}

std::optional<int> getVersahSize(const ImplantFacts& implant) {
  constexpr int kWidest[] = {3250, 4300, 5300, 6200};
  // Finds the first size whose widest diameter is not below the implant's: 4300 gives index 1,
  // 4301 gives 2, and anything above 6200 gives no size. versah uses the index for its radii, so
  // both lists must stay equally long and in the same order.
  const auto size = std::ranges::lower_bound(kWidest, implant.diameterCode);
  return size == std::end(kWidest) ? std::nullopt : std::optional<int>(size - kWidest);
}
