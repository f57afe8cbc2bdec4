/*
 * Looks kits up in a small table of those that fix the sleeve length. The reading functions answer
 * from it without touching the implant, falling back on 0 or on the implant's own length.
 * enforceKitSleeveLengths writes the same length into the implants, so after it has run both ways
 * of asking agree until the kit or sleeve changes.
 */
#include "implants/kits/required_sleeves.h"

#include <QCoreApplication>
#include <algorithm>

#include "implants/implant.h"
#include "support/prompts/user_prompts.h"

namespace {

struct RequiredSleeve {
  int kit;
  double length;
  const char* title;
  const char* text;
};

constexpr RequiredSleeve kRequiredSleeves[] = {
    {4, 5, "Sleeve length change",
     "Length of sleeve not equal to the required value 5 of Straumann Surgical Kit, adjusting it "
     "to 5."},
    {15, 6, "Sleeve length change",
     "Length of sleeve not equal to the required value 6 of Straumann Surgical Kit 2.8mm, "
     "adjusting it to 6."},
    {3, 4, "Sleeve length has been changed",
     "Length of sleeve not equal to required value 4 of Astra Surgical Kit, adjusting it to 4."},
    {6, 4, "Sleeve length has been changed",
     "Length of sleeve not equal to required value 4 of VORTAL Surgical Kit (Pre 2014April), "
     "adjusting it to 4."},
    {51, 3, "Sleeve length has been changed",
     "Length of sleeve not equal to required value 3 of VORTAL Surgical Kit, adjusting it to 3."},
};

// Null for a kit without a row. Each kit may have one row, as the first match wins.
const RequiredSleeve* ruleOf(int kit) {
  const auto* found = std::ranges::find(kRequiredSleeves, kit, &RequiredSleeve::kit);
  return found == std::end(kRequiredSleeves) ? nullptr : found;
}

}  // namespace

double requiredSleeveLength(int kit) {
  const RequiredSleeve* rule = ruleOf(kit);
  // 0 means no requirement, and settledSleeveLength tests for more than 0, so lengths in the table
  // must be positive.
  return rule ? rule->length : 0;
}

double settledSleeveLength(const oxaImplant& implant) {
  const double required = requiredSleeveLength(implant.getSurgicalKitEnum());
  return required > 0 ? required : implant.getLengthSleeve();
}

int enforceKitSleeveLengths(const std::vector<oxaImplant*>& implants, UserPrompts* prompts) {
  int changed = 0;
  for (oxaImplant* implant : implants) {
    const RequiredSleeve* rule = implant ? ruleOf(implant->getSurgicalKitEnum()) : nullptr;
    if (!rule || implant->getLengthSleeve() == rule->length) continue;
    if (prompts) {
      // The table's English texts are the translation keys, so rewording one loses its
      // translation.
      prompts->critical(QCoreApplication::translate("Message", rule->text),
                        QCoreApplication::translate("Message", rule->title));
    }
    implant->setLengthSleeve(rule->length);
    ++changed;
  }
  return changed;
}
