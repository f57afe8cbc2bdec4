/*
 * Derives a screw's radius from nothing but the texts in its kit's name. The name first yields a
 * diameter and a system, and a row of the system table that fits both decides at once. Otherwise a
 * starting value is taken and the name table runs to its end, each fitting row overwriting the one
 * before. The order of the entries matters where one text contains another.
 */
#include "imports/partner/screw_radius.h"

#include <algorithm>
#include <array>

namespace {

struct DiameterCode {
  const char* text;
  int code;
};

// The first text that a kit's name contains gives its diameter; "3.45" is looked for before "3.4".
constexpr DiameterCode kDiameters[] = {{"3.8", 3800}, {"4.3", 4300},  {"4.4", 4400}, {"5.0", 5000},
                                       {"6.0", 6000}, {"3.45", 3450}, {"3.4", 3400}, {"3.75", 3750},
                                       {"4.5", 4500}, {"5.5", 5500},  {"3.5", 3500}, {"5.7", 5700},
                                       {"4.1", 4100}, {"4.8", 4800}};
constexpr int kDefaultDiameter = 3300;

// The first entry found wins, so "Bonding Bar Abutment" has to stand before "Bar Abutment", which
// it contains.
constexpr const char* kSystems[] = {
    "Bonding Bar Abutment", "Bar Abutment", "Vortal", "Bruntex", "Fubo", "ICX"};

struct SystemRadius {
  const char* system;
  std::array<int, 3> diameters;  ///< 0 ends the list; an empty list takes any.
  double radius;
};

constexpr SystemRadius kSystemRadii[] = {{"Bonding Bar Abutment", {6000}, 1.3},
                                         {"Bonding Bar Abutment", {4300}, 1.2},
                                         {"Bar Abutment", {6000}, 1.2},
                                         {"Bar Abutment", {4300}, 1.1},
                                         {"Vortal", {5000, 6000}, 1.325},
                                         {"Bruntex", {3300, 3800, 4300}, 1.2},
                                         {"Fubo", {}, 1.2},
                                         {"Bruntex", {5000}, 1.4}};

struct NameRadius {
  const char* first;
  const char* second;  ///< Empty when the first alone decides.
  double radius;
  bool unlessPreviousApplied;
};

// Where two rows fit, the later one decides. A general row below a special one is therefore marked
// true: it is skipped when the row directly above has applied, and that row's radius stays.
constexpr NameRadius kNameRadii[] = {{"Synocta", "RN", 1.35, false},
                                     {"Straumann", "NC", 1.15, false},
                                     {"Straumann", "RC", 1.2, false},
                                     {"Nobel", "Replace", 1.275, false},
                                     {"Nobel Active", "NP", 1.175, false},
                                     {"Nobel Active", "RP", 1.325, false},
                                     {"Nobel Branemark", "NP", 1.175, false},
                                     {"Nobel Branemark", "RP", 1.325, false},
                                     {"Nobel Branemark", "WP", 1.75, false},
                                     {"Nobel Multi-Unit", "NP", 1.05, false},
                                     {"Dentsply Osseospeed Astra", "", 1.225, false},
                                     {"Dentsply", "", 1.1, true},
                                     {"Zimmer Screw - Vent", "", 1.125, false},
                                     {"Biomet OSSEOTITE Certain ", "", 1.075, false},
                                     {"Biomet OSSEOTITE", "", 1.325, true},
                                     {"ICX", "", 1.3, false}};

}  // namespace

double screwAxisRadius(const std::string& kitName) {
  const auto has = [&](const char* text) { return kitName.find(text) != std::string::npos; };
  int diameter = kDefaultDiameter;
  for (const auto& [text, code] : kDiameters) {
    if (has(text)) {
      diameter = code;
      break;
    }
  }
  std::string system = "OTHER";
  for (const char* name : kSystems) {
    if (has(name)) {
      system = name;
      break;
    }
  }
  for (const auto& rule : kSystemRadii) {
    if (system != rule.system) continue;
    const bool anyDiameter = rule.diameters[0] == 0;
    // The unused places of a row hold 0, which no diameter equals, since the codes and the default
    // are all above 0.
    if (anyDiameter || std::ranges::find(rule.diameters, diameter) != rule.diameters.end()) {
      return rule.radius;
    }
  }
  // "Bar Abutment 4.3" has already returned 1.1 above; "Bar Abutment 5.0" fits no row there and
  // starts from 1.125, which stays unless a name row fits.
  double radius = system == "OTHER" ? 1.2 : 1.125;
  bool previousApplied = false;
  for (const auto& rule : kNameRadii) {
    const bool applies = has(rule.first) && (rule.second[0] == '\0' || has(rule.second)) &&
                         !(rule.unlessPreviousApplied && previousApplied);
    if (applies) radius = rule.radius;
    // Keeps just this row's outcome, so a row marked true looks back one row and no further.
    previousApplied = applies;
  }
  return radius;
}
