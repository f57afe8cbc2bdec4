/*
 * Answers questions about surgical kits by number or by name. Sleeve models come from a fixed
 * table, while the other functions read the rows of the `ISurgicalKitNames` passed in and keep
 * nothing between calls. A search by name ends in `NoKit` when nothing fits, and the T-sleeve test
 * builds on that search.
 */
#include "support/dental/surgical_kits.h"

#include <algorithm>
#include <utility>

#include "kernel/base/log.h"

using namespace oxaSurgicalKit;

std::string getStecoSleeveModelName(int kit) {
  static constexpr std::pair<int, const char*> kModels[] = {
      {Steco_6_innen_Kit, "M.27.03.DxxxL6"},
      {Steco_10_innen_Kit, "M.27.03.Dxxx"},
      {Steco_5_einzel_Kit, "M.27.01.D235L5"},
      {Steco_10_einzel_Kit, "M.27.01.D235"},
      {Steco_5_aussen_Kit, "M.27.02.D350L5"},
      {Steco_6_aussen_Kit, "M.27.02.D350"},
      {Steco_Nobel_NP, "M.27.15.D410"},
      {Steco_Nobel_RP, "M.27.15.D500"},
      {Steco_Nobel_WP, "M.27.15.D620"},
      {Steco_Vortal, "M.27.15.D450"},
      {Steco_Ankylos_XiVE_ND, "M.27.15.D448"},
      {Steco_XiVE_WD, "M.27.15.D520"},
      {Steco_Ankylos_WD, "M.27.15.D490"},
      {Steco_Straumann, "M.27.15.D500L5.pol"},
      {Steco_Straumann_2_8, "M.27.15.D280.pol"},
      {Steco_Outer_Open, "M.27.18.D350"},
      {Steco_inner_350_150L6, "M.27.03.D150L6"},
      {Steco_inner_350_160L6, "M.27.03.D160L6"},
      {Steco_inner_350_200L6, "M.27.03.D200L6"},
      {Steco_inner_350_200L10, "M.27.03.D200"},
      {Steco_inner_350_220L6, "M.27.03.D220L6"},
      {Steco_inner_350_235L6, "M.27.03.D235L6"},
      {Steco_inner_350_235L10, "M.27.03.D235"},
      {Steco_inner_350_250L6, "M.27.03.D250L6"},
      {Steco_inner_350_280L6, "M.27.03.D280L6"},
      {Steco_inner_stop_116L5, "M.27.24.D116L5"},
      {Steco_inner_stop_130L5, "M.27.24.D130L5"},
      {Steco_inner_stop_200L5, "M.27.24.D200L5"},
      {Steco_inner_stop_220L5, "M.27.24.D220L5"},
      {Steco_inner_stop_235L5, "M.27.24.D235L5"},
      {steco_EV_Kit, "M.27.15.D460"},
  };
  // Compares `kit` with the first half of each pair. 36 gives "M.27.15.D450", while 19, which has
  // no row, gives the empty name.
  const auto found = std::ranges::find(kModels, kit, &std::pair<int, const char*>::first);
  return found == std::end(kModels) ? "" : found->second;
}

int getSurgicalKitNumber(const ISurgicalKitNames& kits, const QString& name) {
  // Every string contains the empty one, so without this the second pass would return the first
  // kit of the catalogue.
  if (name.isEmpty()) return NoKit;
  // Kept in a local because `found` points into it up to the last line.
  const auto all = kits.kitNames();
  auto found = std::ranges::find_if(
      all, [&](const auto& kit) { return kit.description == name || kit.enumText == name; });
  // Runs only after the whole list had no exact match, so a full name is never lost to an earlier
  // row that merely contains it. Here the order of the catalogue decides, and case counts.
  if (found == all.end()) {
    found = std::ranges::find_if(all, [&](const auto& kit) {
      return kit.description.contains(name) || kit.enumText.contains(name);
    });
  }
  return found == all.end() ? NoKit : found->number;
}

bool hasSurgicalKit(const ISurgicalKitNames& kits, int number) {
  return number == NoKit || std::ranges::any_of(kits.kitNames(), [&](const auto& kit) {
           return kit.number == number;
         });
}

QString getSurgicalKitName(const ISurgicalKitNames& kits, int number) {
  for (const auto& kit : kits.kitNames()) {
    if (kit.number == number) return kit.description;
  }
  logfile::diagnostics() << "Error: no kit name found\n";
  return "NoKit";
}

bool isTSleeveKit(const ISurgicalKitNames& kits, int number) {
  if (number == Straumann_Kit) return true;
  // A look-up that fails answers NoKit too.
  if (number == NoKit) return false;
  // These numbers come from the catalogue, so they are looked up by text. The partial match
  // applies too: if only the "(for spoon)" row exists, both searches find it.
  return number == getSurgicalKitNumber(kits, "Straumann T-sleeve Ø5mm") ||
         number == getSurgicalKitNumber(kits, "Straumann T-sleeve Ø5mm (for spoon)");
}
