/*
 * Scans the current version's implants once, setting three flags from which the last line decides;
 * a version without implants leaves them all false and so gives true.
 */
#include "planning/implants/kit_mix.h"

#include "casefile/document/document.h"
#include "implants/implant.h"
#include "implants/implant_lookups.h"
#include "support/dental/surgical_kits.h"

bool isKit95NotMixed(const oxaDocument& model) {
  bool tandel = false, pins = false, others = false;
  for (const oxaImplant* implant : getImplants(model, Scope::CurrentVersion)) {
    if (implant->isPifFixationPin()) {
      pins = true;
    } else if (implant->getSurgicalKitEnum() == oxaSurgicalKit::Travex_Tandel) {
      tandel = true;
    } else {
      others = true;
    }
  }
  return !tandel || (!pins && !others);
}
