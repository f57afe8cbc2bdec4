// The drill that each kit needs, and the colours by which some kits tell their drills apart.

#include <map>

#include "casefile/texts/user_strings.h"
#include "implants/kits/kit_table.h"
#include "implants/kits/maker_conditions.h"
#include "support/prompts/user_prompts.h"

namespace {

using namespace oxaSurgicalKit;
using catalogue::isSameSize;
using catalogue::toMicrometres;
using Facts = const ImplantFacts&;

// Returns what must be added to the total length so that the stop lands on a drill of 18, 22 or 25
// mm. A total of 17.5 gives 0.5, a total of exactly 18 already goes to the next drill and gives 4,
// and a total above 25 gives a negative offset.
double astraStopOffset(Facts f) {
  // The 6 mm implant has its own offsets. With the 4 mm sleeve that astra() in the drilling plan
  // reckons with, 6 + 3 + 4 + 1 makes a 14 mm drill, while 6 + 5 + 4 + 3 and 6 + 7 + 4 + 1 both
  // make 18.
  if (f.lengthIs(6) && f.distanceIs(3, 5, 7)) return f.distanceIs(5) ? 3 : 1;
  const int total = toMicrometres(f.totalLength());
  return (total < 18000 ? 18 : total < 22000 ? 22 : 25) - f.totalLength();
}

// A kit without a row has offset 0. The Straumann row subtracts the total that getDrillLength()
// adds again, so that those kits end at straumannDrillStop() itself.
const KitTable<double(Facts)> kStopOffsets = {
    {{Astra_Kit, Astra}, astraStopOffset},
    {{Straumann_Kit, Straumann, Straumann_Kit_2_8},
     [](Facts f) { return straumannDrillStop(f) - f.totalLength(); }},
    {{Zarn_3i_Kit_Sleeve}, [](Facts) { return 1.5; }},
    {{Bego_sleeve}, [](Facts) { return 1.0; }},
};

/// Thommen's drills are 29, 34 and 40 mm long. None for a size that its tables do not have.
std::optional<double> thommenStecoDrill(Facts f) {
  // The greatest distance at which the 29 and the 34 mm drill still serve. A 0 rules the drill
  // out, because distances below 2000 have gone to the 40 mm drill before these limits matter.
  struct Reach {
    int of29, of34;
  };
  // The greatest distance, by the implant's length; all in micrometres.
  static const std::map<int, Reach> reaches = {
      {6500, {2100, 6600}}, {8000, {0, 5100}}, {9500, {0, 3600}}, {11000, {0, 2100}},
      {12500, {0, 0}},      {14000, {0, 0}},   {15500, {0, 0}},   {17000, {0, 0}}};
  const auto reach = reaches.find(f.lengthCode);
  if (reach == reaches.end()) return std::nullopt;
  const int distance = toMicrometres(f.sleeve.distance);
  // For the 6.5 mm implant a distance of 1.9 gives 40, 2.0 to 2.1 gives 29, up to 6.6 gives 34 and
  // beyond that 40 again. From 12.5 mm on, both limits are 0 and the answer is 40 at any distance.
  if (distance < 2000 || distance > reach->second.of34) return 40;
  return distance <= reach->second.of29 ? 29 : 34;
}

std::optional<double> thommenDrill(Facts f) {
  if (f.lengthIs(14, 15.5, 17)) return 40;
  if (!f.lengthIs(6.5, 8, 9.5, 11, 12.5)) return std::nullopt;
  // Pairs of depth and drill, where the depth is the implant's length plus the distance. An 8 mm
  // implant thus matches at a distance of 1.25 (29), 5.75 (34) or 12.25 (40).
  constexpr std::pair<double, double> kDrillsByDepth[] = {{9.25, 29}, {13.75, 34}, {20.25, 40}};
  for (const auto& [depth, drill] : kDrillsByDepth) {
    // The distance must be positive because the difference can be negative: 9.25 - 11 is -1.75,
    // and a distance of that value would otherwise match the 29 mm drill.
    if (f.sleeve.distance > 0 && f.distanceIs(depth - f.length)) return drill;
  }
  // A distance between the listed ones has no tabulated drill, so getDrillLength() goes on to its
  // general rules.
  return std::nullopt;
}

/// The drills that hold even for a Pif fixation pin.
const KitTable<std::optional<double>(Facts)> kTabulatedDrills = {
    {{Versah_TeleStop_Kit, Versah_C_Guide_Kit},
     [](Facts f) { return std::optional(f.length + f.sleeve.distance); }},
    {{Thommen_Outer, Thommen_Inner}, thommenStecoDrill},
    {{Thommen_Kit}, thommenDrill},
};

double osseoSpeedEvDrill(Facts f, double toStop) {
  const double drill = toStop + 2;
  // Totals of 18, 21 and 25 mm reach the three accepted drills. Any other total brings up a
  // message, but the computed length is still returned.
  if (!isSameSize(drill, 20) && !isSameSize(drill, 23) && !isSameSize(drill, 27)) {
    // This makes getDrillLength() more than a plain query for the EV kits: each call with such a
    // length shows the message again.
    f.environment.show({.text = "wrong EV drill length", .modal = false});
  }
  return drill;
}

/// The nearest of the three drills; midway between two, the longer one.
double begoDrill(Facts, double toStop) {
  // The limits are the midpoints: (18 + 23.5) / 2 = 20.75 and (23.5 + 29) / 2 = 26.25. The way to
  // the stop already holds the 1 mm from kStopOffsets, so a total of 19.75 gives exactly 20.75 and
  // takes the 23.5 mm drill.
  const int code = toMicrometres(toStop);
  if (code < 20750) return 18;
  return code < 26250 ? 23.5 : 29;
}

/// From the way between the apex and the drill stop, which is the drill of any other kit.
const KitTable<double(Facts, double)> kDrills = {
    {{Travex_Lumo, Pif_pilot_sleeve, Pif_narrow_sleeve, Travex_Universal, Travex_Long},
     [](Facts f, double) { return f.length + 10.3; }},
    {{Dentsply_EV_Kit, steco_EV_Kit}, osseoSpeedEvDrill},
    {{Zimmer_Kit}, [](Facts, double toStop) { return toStop + 2.25; }},
    {{Yot_Kit, Yot_Narrow_Kit, Osstem_Kit}, [](Facts, double toStop) { return toStop + 1; }},
    {{BioHorizons_Kit}, [](Facts, double toStop) { return toStop + 1.47; }},
    {{C_Tech_narrow_sleeve, C_Tech_wide_sleeve},
     [](Facts f, double toStop) { return toStop + (f.lengthIs(7) ? 1 : 0.8); }},
    {{AlphaBioSleeve}, [](Facts, double toStop) { return toStop - 9; }},
    {{Bego_sleeve}, begoDrill},
};

// The letters may stand anywhere in the order code, and the first match wins. Without a match the
// result is empty, which getKitColor() passes on as "no colour".
std::optional<ON_Color> bioHorizonsColor(const oxaImplant& implant) {
  const QString sleeve = attributeText(&implant, "sleeve_orderCode");
  if (sleeve.contains("YMC")) return ON_Color(255, 255, 0);
  if (sleeve.contains("GMC")) return ON_Color(0, 255, 0);
  if (sleeve.contains("BMC")) return ON_Color(0, 0, 255);
  return std::nullopt;
}

ON_Color faltrumColor(Facts f) {
  // The series is tested before the drill, so these two series have one colour whatever their
  // drill length.
  if (f.series.has("Mini (")) return {210, 210, 210};
  if (f.series.has("Fixation ")) return {56, 120, 219};
  using ByDrill = std::map<int, ON_Color>;
  static const ByDrill posterior = {{11, {20, 20, 20}}, {12, {255, 0, 0}}};
  static const ByDrill others = {{11, {255, 255, 255}},
                                 {12, {255, 255, 0}},
                                 {13, {255, 199, 0}},
                                 {14, {0, 178, 239}},
                                 {15, {0, 255, 0}}};
  const ByDrill& colors = isLargePosterior(f) ? posterior : others;
  const auto found = colors.find(f.implant.getGuideDrillLength());
  // A drill length that the chosen table lacks gets this fallback colour, for example 13 for a
  // large posterior implant, whose table has only 11 and 12.
  return found == colors.end() ? ON_Color(255, 150, 255) : found->second;
}

}  // namespace

double CImplantKitRules::getDrillStopOffset() const {
  const auto rule = kStopOffsets.find(m_implant.getSurgicalKitEnum());
  return rule ? rule(ImplantFacts(m_implant)) : 0;
}

double CImplantKitRules::getDrillLength() const {
  const ImplantFacts f(m_implant);
  if (const auto table = kTabulatedDrills.find(f.kit)) {
    // An empty result is not an error; it falls through to the pin's fixed length and then to the
    // general sum.
    if (const auto drill = table(f)) return *drill;
  }
  // Must stay behind the tabulated kits, which hold for pins too, and before the sum, which would
  // otherwise replace the pin's fixed length.
  if (f.isPifPin) return 19.5;
  const double toStop = f.totalLength() + getDrillStopOffset();
  const auto rule = kDrills.find(f.kit);
  return rule ? rule(f, toStop) : toStop;
}

bool CImplantKitRules::getKitColor(ON_Color& color) const {
  const int kit = m_implant.getSurgicalKitEnum();
  std::optional<ON_Color> ofKit;
  if (kit == BioHorizons_Kit) ofKit = bioHorizonsColor(m_implant);
  if (isFaltrumKit(kit)) ofKit = faltrumColor(ImplantFacts(m_implant));
  // Without a kit colour the caller's value stays as it was, and the return value tells the two
  // cases apart.
  color = ofKit.value_or(color);
  return ofKit.has_value();
}
