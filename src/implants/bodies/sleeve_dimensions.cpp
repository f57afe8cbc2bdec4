// The sleeve as each kit's bodies take it, which is not always the implant's own sleeve.

#include <algorithm>
#include <functional>
#include <iterator>
#include <vector>

#include "catalogue/sizes.h"
#include "implants/bodies/sleeve_body_stages.h"
#include "implants/catalogue_text.h"
#include "implants/kits/kit_table.h"

namespace {

using namespace oxaSurgicalKit;

// What the rows may ask about an implant. The company text is parsed once for the whole search,
// and its initialiser reads implant, which must therefore stay declared before it.
struct Facts {
  const SleeveBodySnapshot& implant;
  double t;
  CatalogueText company{implant.company};

  int kit() const { return implant.kit; }
  bool kitIs(auto... kits) const { return ((implant.kit == kits) || ...); }
  bool diameterIs(auto... sizes) const {
    return (catalogue::isSameSize(implant.diameter, sizes) || ...);
  }
  // Whole micrometres can be compared with ==, so a diameter of 4.6 is tested as 4600.
  int diameterCode() const { return catalogue::toMicrometres(implant.diameter); }
  double inner() const { return implant.sleeve.innerRadius; }
  double outer() const { return implant.sleeve.outerRadius(); }
};

/// R and H, and C from them: most rows set the seat to the sleeve's outer radius.
void seat(SleeveDimensions& s, double radius, double collar, int kind = 3) {
  s.R = s.H = radius;
  s.C = collar;
  s.kind = kind;
}

/// The rows whose collar is that far beyond the support's wall.
void walled(SleeveDimensions& s, double radius) {
  s.R = s.H = radius;
  s.C = s.T + s.R + s.Tt + 0.75;
}

// A test and the change it brings. apply edits sizes that already hold the defaults, so a row sets
// just what differs.
struct Row {
  std::function<bool(const Facts&)> holds;
  std::function<void(const Facts&, SleeveDimensions&)> apply;
};

// clang-format off
const std::vector<Row>& rows() {
  // Built on the first call and shared afterwards. The first row that holds is the one used, so a
  // row narrowed by diameter, order code or surface must stand before the general row of its kit;
  // placed after it, it would never be reached.
  static const std::vector<Row> table = {
      {[](const Facts& f) { return f.kitIs(Nobel_Kit); },
       [](const Facts& f, SleeveDimensions& s) { s.z0 += f.implant.collarHeight; }},
      {[](const Facts& f) { return f.kitIs(Dentsply_EV_Kit) && f.diameterIs(4.8, 5.4); },
       [](const Facts&, SleeveDimensions& s) { seat(s, 3.14, 5.89); }},
      {[](const Facts& f) { return f.kitIs(Dentsply_EV_Kit); },
       [](const Facts&, SleeveDimensions& s) { seat(s, 2.84, 5.59); }},
      {[](const Facts& f) { return f.kitIs(steco_EV_Kit); },
       [](const Facts& f, SleeveDimensions& s) { seat(s, f.outer(), f.outer() + 0.5, 5); }},
      {[](const Facts& f) { return f.kitIs(Astra_Kit) && f.diameterIs(4.5, 5.0); },
       [](const Facts&, SleeveDimensions& s) { seat(s, 2.85, 5.6); }},
      {[](const Facts& f) { return f.kitIs(Astra_Kit); },
       [](const Facts&, SleeveDimensions& s) { seat(s, 2.375, 5.125); }},
      {[](const Facts& f) { return f.kitIs(Subst_Astra); },
       [](const Facts&, SleeveDimensions& s) { seat(s, 2.58, 3.05, 5); }},
      {[](const Facts& f) { return f.kitIs(Straumann_Kit); },
       [](const Facts&, SleeveDimensions& s) { seat(s, 2.525, 3.275); }},
      {[](const Facts& f) { return f.kitIs(Straumann_Kit_2_8); },
       [](const Facts&, SleeveDimensions& s) { seat(s, 1.925, 3.925); }},
      {[](const Facts& f) { return f.kitIs(Travex_Kit, Travex_Kit_hungary); },
       [](const Facts& f, SleeveDimensions& s) { walled(s, f.inner() + 0.0425); }},
      {[](const Facts& f) { return f.kitIs(Travex_Lumo) && !f.implant.isPifFixationPin; },
       [](const Facts& f, SleeveDimensions& s) { walled(s, 3.22 - f.t); s.L -= 0.5; }},
      {[](const Facts& f) { return f.kitIs(Pif_narrow_sleeve); },
       [](const Facts& f, SleeveDimensions& s) { walled(s, 2.4675 - f.t); s.L -= 0.5; }},
      {[](const Facts& f) { return f.kitIs(Pif_pilot_sleeve); },
       [](const Facts& f, SleeveDimensions& s) { walled(s, 1.7175 - f.t); s.L -= 0.5; }},
      {[](const Facts& f) { return f.kitIs(Travex_Universal) && !f.implant.isPifFixationPin; },
       [](const Facts& f, SleeveDimensions& s) { walled(s, 1.825 - f.t); s.L -= 0.5; }},
      {[](const Facts& f) { return f.implant.isPifFixationPin; },
       [](const Facts&, SleeveDimensions& s) {
         // Travex_Lumo and Travex_Universal leave their pins to this row by testing for them. The
         // Pif_narrow_sleeve and Pif_pilot_sleeve rows above do not, so a pin listed under those
         // kits takes their sizes instead.
         seat(s, 2.17, 3.17);
         s.z0 = 0;
         s.L -= 1;
         // Replaces the wall and both ring thicknesses, so the thicknesses from the options have
         // no effect on these pins.
         s.T = s.Tb = s.Tt = 0.5;
       }},
      {[](const Facts& f) { return isKitWithNarrowSleeve(f.implant) && f.diameterIs(3.3); },
       [](const Facts&, SleeveDimensions& s) { seat(s, 1.6, 3.0); }},
      {[](const Facts& f) { return isKitWithNarrowSleeve(f.implant); },
       [](const Facts&, SleeveDimensions& s) { seat(s, 2.1, 3.3); }},
      {[](const Facts& f) { return f.kitIs(Yot_Kit, Yot_Narrow_Kit); },
       [](const Facts& f, SleeveDimensions& s) { walled(s, f.inner() + 0.065); }},
      {[](const Facts& f) { return f.kitIs(Dentaurum_Kit); },
       [](const Facts& f, SleeveDimensions& s) { walled(s, f.outer() + 0.07); }},
      {[](const Facts& f) { return f.kitIs(TRI_Kit_Final); },
       [](const Facts& f, SleeveDimensions& s) {
         seat(s, 2.2875, 2.7875, 5);
         // The seat keeps its radii for this surface and just sits half a unit higher.
         if (f.implant.surfaceType == "M-Line") s.z0 += 0.5;
       }},
      {[](const Facts& f) { return isKitWithWideSleeve(f.implant); },
       [](const Facts&, SleeveDimensions& s) { seat(s, 2.85, 3.2, 5); }},
      {[](const Facts& f) { return f.kitIs(Thommen_Kit); },
       [](const Facts&, SleeveDimensions& s) { seat(s, 2.0, 2.55); }},
      {[](const Facts& f) { return f.company.has("BIOMET 3i") && f.kitIs(Zarn_3i_Kit); },
       [](const Facts& f, SleeveDimensions& s) { seat(s, f.inner() + 0.05, f.inner() + 1.075); }},
      {[](const Facts& f) { return f.company.has("BIOMET 3i") && f.kitIs(zarn_3i_japan); },
       [](const Facts& f, SleeveDimensions& s) { seat(s, f.outer() + f.t, f.outer() + f.t + 1.025); }},
      {[](const Facts& f) { return f.company.has("BIOMET 3i") && f.kitIs(Zarn_3i_Kit_Sleeve); },
       [](const Facts& f, SleeveDimensions& s) { seat(s, f.outer() + 0.05, f.outer() + 1.075); }},
      {[](const Facts& f) { return f.kitIs(Steco_6_innen_Kit); },
       [](const Facts&, SleeveDimensions& s) { seat(s, 1.81, 2.55, 4); s.L = 6; }},
      {[](const Facts& f) { return f.kitIs(Steco_10_innen_Kit); },
       [](const Facts&, SleeveDimensions& s) { seat(s, 1.81, 2.55, 4); s.L = 10; }},
      {[](const Facts& f) { return f.kitIs(Steco_5_einzel_Kit); },
       [](const Facts&, SleeveDimensions& s) { seat(s, 1.55, 2.55); s.L = 5; }},
      {[](const Facts& f) { return f.kitIs(Steco_10_einzel_Kit); },
       [](const Facts&, SleeveDimensions& s) { seat(s, 1.55, 2.55); s.L = 10; }},
      {[](const Facts& f) { return f.kitIs(Steco_5_aussen_Kit); },
       [](const Facts&, SleeveDimensions& s) { seat(s, 2.04, 2.9, 4); s.L = 5; }},
      {[](const Facts& f) { return f.kitIs(Steco_6_aussen_Kit); },
       [](const Facts&, SleeveDimensions& s) { seat(s, 2.04, 2.9, 4); s.L = 6; }},
      {[](const Facts& f) { return kStecoInnerKits.contains(f.kit()); },
       [](const Facts& f, SleeveDimensions& s) { seat(s, f.outer() + 0.07, 2.55, 4); }},
      {[](const Facts& f) { return f.kitIs(Ulmer_Huelse); },
       [](const Facts&, SleeveDimensions& s) { seat(s, 3.3375, 3.8, 4); }},
      {[](const Facts& f) { return f.kitIs(Ulmer_Huelse_Innen); },
       [](const Facts&, SleeveDimensions& s) { seat(s, 2.8275, 3.55, 4); }},
      {[](const Facts& f) { return f.kitIs(Ankylos_Kit, XiVE_Kit); },
       [](const Facts& f, SleeveDimensions& s) { seat(s, f.outer() + 0.06, f.outer() + 0.81); }},
      {[](const Facts& f) { return f.kitIs(Ankylos_SYNcone); },
       [](const Facts& f, SleeveDimensions& s) {
         seat(s, f.outer() + 0.06, f.outer() + 0.81);
         // Turns the catch on even when the options do not ask for it. The kind then becomes 5
         // after the row, whatever seat has set.
         s.catchBelow = true;
       }},
      {[](const Facts& f) { return f.kitIs(Fix_2mm); },
       [](const Facts&, SleeveDimensions& s) { seat(s, 1.05, 2.1); }},
      {[](const Facts& f) { return f.kitIs(Fix_2dot5mm); },
       [](const Facts&, SleeveDimensions& s) { seat(s, 1.3, 2.6); }},
      {[](const Facts& f) { return f.kitIs(Fix_3mm); },
       [](const Facts&, SleeveDimensions& s) { seat(s, 1.55, 3.1); }},
      {[](const Facts& f) { return f.kitIs(Steco_Ankylos_XiVE_ND, Steco_XiVE_WD, Steco_Ankylos_WD); },
       [](const Facts& f, SleeveDimensions& s) {
         // With an outer radius of 2.5 and t = 0.1, R is 2.65 and C is 3.25, and H ends at 2.75
         // once the offset is added.
         const double r = f.outer() + 1.5 * f.t;
         seat(s, r, r + 0.6, 5);
       }},
      {[](const Facts& f) { return f.kitIs(Steco_Straumann, Steco_Straumann_2_8, Steco_Vortal); },
       [](const Facts& f, SleeveDimensions& s) {
         // One offset instead of one and a half: the same sleeve of 2.5 with t = 0.1 gives R =
         // 2.6, C = 3.2 and a final H of 2.7.
         const double r = f.outer() + f.t;
         seat(s, r, r + 0.6, 5);
       }},
      {[](const Facts& f) { return f.kitIs(Osstem_Kit); },
       [](const Facts& f, SleeveDimensions& s) {
         // The seat follows the sleeve's inner radius, shifted by the implant's own guide offset,
         // so that offset moves R, H and C together.
         const double r = f.inner() + f.t + f.implant.osstemGuideOffset;
         seat(s, r, r + 1.5);
       }},
      {[](const Facts& f) { return f.kitIs(Anthogyr_kit_deprecated) && f.implant.orderCode == "OPFP20"; },
       [](const Facts&, SleeveDimensions& s) { s.R = s.H = 2.065; }},
      {[](const Facts& f) { return f.kitIs(Anthogyr_kit_deprecated) && f.diameterCode() == 2000; },
       [](const Facts&, SleeveDimensions& s) { s.R = s.H = 1.03; }},
      {[](const Facts& f) { return f.kitIs(Anthogyr_kit_deprecated) && f.diameterCode() == 4600; },
       [](const Facts&, SleeveDimensions& s) { s.R = s.H = 3.16; }},
      {[](const Facts& f) { return f.kitIs(Anthogyr_kit_deprecated); },
       [](const Facts&, SleeveDimensions& s) { s.R = s.H = 2.66; }},
      {[](const Facts& f) { return f.kitIs(Anthogyr_pilot_deprecated); },
       [](const Facts&, SleeveDimensions& s) { s.R = s.H = 2.12; }},
      {[](const Facts& f) { return f.kitIs(KD_sleeve); },
       [](const Facts& f, SleeveDimensions& s) {
         const int d = f.diameterCode();
         // Diameters other than 5.0 and 4.1 share the smallest radius. For 4.1 with t = 0.1, R is
         // 2.719, C is 2.969 and H ends at 2.819.
         const double r = f.t + (d == 5000 ? 3.063 : d == 4100 ? 2.619 : 2.339);
         seat(s, r, r + 0.25, 5);
       }},
      {[](const Facts& f) { return f.kitIs(SwedenMartina_sleeve) && f.implant.listedSleeveOrderCode == "GS-B415"; },
       [](const Facts&, SleeveDimensions& s) { seat(s, 2.58, 2.86, 5); s.L = 5; }},
      {[](const Facts& f) { return f.kitIs(SwedenMartina_sleeve); },
       [](const Facts& f, SleeveDimensions& s) { seat(s, f.outer() + f.t, 2 * f.t + 3.5, 5); s.L = 5; }},
      {[](const Facts& f) { return f.kitIs(C_Tech_narrow_sleeve); },
       [](const Facts& f, SleeveDimensions& s) {
         // R and H differ here, so seat cannot be used. With t = 0.1, R is 2.35 and H is 2.45,
         // which the later offset raises to 2.55.
         s.R = 0.5 * f.t + 2.3;
         s.H = 1.5 * f.t + 2.3;
         s.C = f.outer() + 1.5 * f.t;
         s.kind = 5;
       }},
      {[](const Facts& f) { return f.kitIs(C_Tech_wide_sleeve); },
       [](const Facts& f, SleeveDimensions& s) {
         s.R = 0.5 * f.t + 2.9;
         // The base is 3.0 against 2.9 for R, so H exceeds R by 0.1 even with no offset.
         s.H = 1.5 * f.t + 3.0;
         s.C = f.outer() + 1.5 * f.t;
         s.kind = 5;
       }},
      {[](const Facts& f) { return f.kitIs(BnBKit) && f.implant.orderCode == "GD-PING"; },
       [](const Facts&, SleeveDimensions& s) {
         seat(s, 1.7, 2.0, 5);
         // Fixed values replace the sleeve's distance and length: the seat runs from -10 up to
         // exactly 0.
         s.z0 = -10;
         s.L = 10;
         s.T = 0.3;
       }},
      {[](const Facts& f) { return f.kitIs(BnBKit); },
       [](const Facts& f, SleeveDimensions& s) {
         s.R = f.outer() + 0.2;
         // H is the narrower hole inside R, set in by twice the wall but at least 1.5. An outer
         // radius of 3 and a wall of 0.5 give R = 3.2 and H = 1.7; a wall of 1 gives H = 1.2. A
         // small sleeve can bring H to zero or below, which the lower limit in
         // computeSleeveDimensions catches.
         s.H = s.R - std::max(2 * f.implant.sleeve.thickness, 1.5);
       }},
  };
  return table;
}
// clang-format on

/// The collar of each kit's sleeve; a later rule overrides an earlier one.
double collarDepth(const Facts& f) {
  double s = 0.5;
  if (f.kitIs(Subst_Astra, SwedenMartina_sleeve)) s = 1.5;
  // The company alone is enough here, so any kit of that company gets 0.25 unless the next rule
  // names it.
  if (f.company.has("BIOMET 3i") || f.kitIs(Zarn_3i_Kit_Sleeve, KD_sleeve)) s = 0.25;
  if (f.kitIs(Neoss_kit, C_Tech_narrow_sleeve, C_Tech_wide_sleeve) ||
      (f.kitIs(BnBKit) && f.implant.orderCode == "GD-PING")) {
    s = 1.0;
  }
  return s;
}

// Ties a kit to fixed lip and drop sizes, which replace those worked out from the wall.
struct KitCatch {
  int kit;
  SleeveCatch shape;
};

/// The kits whose catch has sizes of its own; the others' follow the sleeve's wall.
constexpr KitCatch kKitCatches[] = {
    {Versah_TeleStop_Kit, {.ringLip = 0.9, .ringDrop = 1.0, .boreDrop = 1.0, .boreLip = 0.5}},
};

}  // namespace

// Holds for one kit at three diameters. The table asks for 3.3 first and then uses this test
// alone, so its second narrow row serves 3.8 and 4.3. A size added here lands in that second row.
bool isKitWithNarrowSleeve(const SleeveBodySnapshot& implant) {
  return implant.kit == Vortal_Kit &&
         std::ranges::any_of(std::array{3.3, 3.8, 4.3}, [&](double size) {
           return catalogue::isSameSize(implant.diameter, size);
         });
}

// The bore asks this too, for its profile and its opening, so a change here moves the seat in both
// places. A diameter of 3.3 does not count as wide.
bool isKitWithWideSleeve(const SleeveBodySnapshot& implant) {
  return (implant.kit == Vortal_Kit_Pre2014April || implant.kit == Vortal_Sleeve_NoKit) &&
         (catalogue::isSameSize(implant.diameter, 3.8) ||
          catalogue::isSameSize(implant.diameter, 4.3));
}

// Works in three steps that must keep their order: defaults from the sleeve and the options, at
// most one row of the table, then the corrections that hold for every kit. An implant that matches
// no row keeps the defaults.
SleeveDimensions computeSleeveDimensions(const SleeveBodySnapshot& implant,
                                         const SleeveBodyOptions& options) {
  const SleeveSizes& sleeve = implant.sleeve;
  // With a separate sleeve the hole has to take its outside; without one the hole itself has the
  // sleeve's inner radius.
  const double r0 = implant.needsSleeve ? sleeve.outerRadius() : sleeve.innerRadius;
  SleeveDimensions s;
  s.R = s.H = r0;
  s.C = r0 + 2;
  s.L = sleeve.length;
  s.z0 = sleeve.distance;
  s.T = sleeve.thickness;
  s.Tb = options.botThickness;
  s.Tt = options.topThickness;
  s.t = options.printerOffset;
  s.catchBelow = options.has(SleeveBodyOptions::catchSleeveBelow);

  // The offset is copied into the facts, so s.t has to be set before this line.
  const Facts facts{implant, s.t};
  for (const Row& row : rows()) {
    if (row.holds(facts)) {
      row.apply(facts, s);
      // Rows do not add up. Without the break, a general row would overwrite the special one
      // before it.
      break;
    }
  }
  // The offset widens the seat once, after the row. With t = 0.1, an H of 2.5 becomes 2.6, while
  // 0.1 or a negative value becomes 0.3, so the hole keeps a positive radius.
  s.H = s.H > 0.2 ? s.t + s.H : s.t + 0.2;
  // Comes after the row, because a row may turn the catch on and may also have set another kind.
  if (s.catchBelow) s.kind = 5;
  s.collarDepth = collarDepth(facts);
  return s;
}

// Gives the ring and the bore their matching lip sizes from one place. A kit listed in kKitCatches
// takes its own; for the others the lip is four fifths of the wall, so a wall of 0.5 gives 0.4.
SleeveCatch sleeveCatch(const SleeveBodySnapshot& implant) {
  const auto own = std::ranges::find(kKitCatches, implant.kit, &KitCatch::kit);
  if (own != std::end(kKitCatches)) return own->shape;
  const double lip = 0.8 * implant.sleeve.thickness;
  // The bore's taper is 0.1 taller than the ring's, while both share the same lip width.
  return {.ringLip = lip, .ringDrop = 0.5, .boreDrop = 0.6, .boreLip = lip};
}
