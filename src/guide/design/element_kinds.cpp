/*
 * Looks up the names of the element kinds in one table, with the kind's number as index; a group
 * name is the kind name plus "s", as in "Clamps".
 */
#include "guide/design/element_kinds.h"

#include <algorithm>
#include <array>

namespace {

struct KindText {
  const char* name;
  const char* displayName;
};

// The order must follow the numeric values of the kinds. A further entry also needs the upper
// bound 11 in `kindText` raised, or it is never reached.
constexpr std::array<KindText, 12> kKinds{{
    {"NoProcess", "No element"},
    {"Clamp", "Clamp"},
    {"BuccalWire", "Buccal wire"},
    {"LingualWire", "Oral wire"},
    {"Bridge", "Arch"},
    {"MucosaSupport", "Mucosal support"},
    {"SleeveSupport", "Sleeve support"},
    {"TrimRegion", "Trimming region"},
    {"Waxup", "Waxup"},
    {"Label", "Imprint"},
    {"WorkingDir", "Working direction"},
    {"ComputeStent", "Compute template solid"},
}};

const KindText& kindText(int kind) { return kKinds[std::clamp(kind, 0, 11)]; }

}  // namespace

std::string getKindName(int kind) { return kindText(kind).name; }

std::string getGroupName(int kind) { return getKindName(kind) + "s"; }

const char* getKindDisplayName(int kind) { return kindText(kind).displayName; }

bool isRebuiltKind(int kind) { return kind >= Clamp && kind <= TrimRegion; }
