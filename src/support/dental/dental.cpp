/*
 * Converts tooth positions between numbering schemes, and abutment kinds to names and back.
 */
#include "support/dental/dental.h"

#include <algorithm>

namespace {

// The place in this table is the stored number, so reordering would change the meaning of existing
// implants.
constexpr const char* kAbutmentTypes[] = {"Free_abutment_design", "PIF_abutment",
                                          "Astra_abutment",       "VORTAL_abutment",
                                          "Straumann_abutment",   "Proprietary_abutment"};

}  // namespace

int fdiToUniversalToothNumber(int quadrant, int position) {
  // Position 1 gives 8, 9, 24 and 25 for quadrants 1 to 4.
  switch (quadrant) {
    case 1:
      return 9 - position;
    case 2:
      return 8 + position;
    case 3:
      return 25 - position;
    case 4:
      return 24 + position;
    default:
      return kNoUniversalToothNumber;
  }
}

int abutmentTypeFromName(std::string_view name) {
  const auto found = std::ranges::find(kAbutmentTypes, name);
  return found == std::end(kAbutmentTypes) ? 0 : static_cast<int>(found - kAbutmentTypes);
}

const char* abutmentTypeName(int type) {
  return kAbutmentTypes[type >= 0 && type < std::ssize(kAbutmentTypes) ? type : 0];
}
