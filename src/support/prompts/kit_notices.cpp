/*
 * Builds notices about surgical kits and shows them as modal boxes through UserPrompts. The EV
 * notice is put together from the kits and diameters in use; the two Tandel notices are fixed
 * texts, and their callers decide when they apply.
 */
#include "support/prompts/kit_notices.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

#include "support/dental/surgical_kits.h"
#include "support/prompts/user_prompts.h"

using oxaSurgicalKit::Dentsply_EV_Kit;
using oxaSurgicalKit::steco_EV_Kit;

void displayStentInformations(UserPrompts& prompts, std::span<const KitUse> implants) {
  const auto usesKit = [&](int kit) { return std::ranges::count(implants, kit, &KitUse::kit) > 0; };
  // Looks at Dentsply_EV_Kit implants alone: a 3.0 mm implant of steco_EV_Kit does not count. The
  // tolerance absorbs rounding in stored diameters, so 3.0004 counts as 3.0 and 3.01 does not.
  const auto usesDiameter = [&](double diameter) {
    return std::ranges::any_of(implants, [&](const KitUse& use) {
      return use.kit == Dentsply_EV_Kit && std::abs(use.implantDiameter - diameter) < 0.001;
    });
  };

  QString text;
  // The steco text wins when both kits are in use, and the Dentsply text is then left out. The
  // diameter notes below can still follow it, since they depend on the Dentsply implants.
  if (usesKit(steco_EV_Kit)) {
    text = QCoreApplication::translate(
        "Kit Information",
        "You are using the steco sleeves M27.15.D460 and/or M27.15.D520 for DENTSPLY OsseoSpeed EV "
        "implants. Please make sure that the correct steco sleeves will be glued into the stent, "
        "and that the correct drills with sleeves are present before surgery.");
  } else if (usesKit(Dentsply_EV_Kit)) {
    text = QCoreApplication::translate(
        "Kit Information",
        "You are using the DENTSPLY OsseoSpeed EV Kit. Please make sure that the mandatory "
        "DENTSPLY master sleeves (ND and/or WD) will be glued into the stent, and that the correct "
        "drills with sleeves are present before surgery.");
  } else {
    // Neither kit is in use, or there are no implants at all: no box appears.
    return;
  }
  // Both notes can be added to the same message. Each begins with a space because it continues the
  // text before it. The literals are also the keys for the translation, so a changed wording no
  // longer finds its translated text.
  if (usesDiameter(3.0)) {
    text += QCoreApplication::translate(
        "Kit Information",
        " You are using 3.0 mm Osseospeed EV implants. Please note that you can only use the "
        "guided pilot drill for this implants.");
  }
  if (usesDiameter(5.4)) {
    text += QCoreApplication::translate(
        "Kit Information",
        " You are using 5.4 mm Osseospeed EV implants. Please note that you use the guided "
        "protocol for 4.8 mm implants and prepare the final diameter yourself.");
  }
  prompts.infoSlot(
      text, QCoreApplication::translate("Kit Information", "Osseospeed EV Kit Information"), true);
}

void showTandelKitNotice(UserPrompts& prompts) {
  prompts.infoSlot(
      QCoreApplication::translate("Travex",
                                  "Attention: The planning contains Tandel kit elements. Make sure "
                                  "you have the proper documentation on this kit."),
      QCoreApplication::translate("Travex", "Haldo Tandel"), true);
}

void showTandelMixWarning(UserPrompts& prompts) {
  prompts.infoSlot(
      QCoreApplication::translate(
          "Travex",
          "The planning contains a mix of Tandel kit elements with other Travex elements. This is "
          "not allowed. Please change your planning in such a way that either all implants are "
          "using Tandel Kit, or none of the elements is using the Tandel kit."),
      QCoreApplication::translate("Travex", "Haldo Tandel"), true);
}
