/*
 * Changes the kit in one run: guards first, then a menu of kit names, an offer to the other
 * suitable implants, and a single loop that applies the kit, redraws and informs a connected
 * partner. The chosen implant takes the new kit before the offer is made, so leaving through
 * Cancel has to put the old number back. The modified flag and the refresh request follow that
 * loop, so a dismissed or cancelled change sets neither.
 */
#include "planning/implants/surgical_kit_change.h"

#include <QCoreApplication>

#include "implants/implant.h"
#include "implants/kits/surgical_kit_list.h"
#include "planning/case/case_session.h"
#include "planning/implants/implant_planner.h"
#include "planning/objects/case_objects.h"
#include "planning/refresh_queue.h"
#include "planning/remote_mirror.h"
#include "planning/tarvelune_doc.h"
#include "support/dental/surgical_kits.h"
#include "support/prompts/user_prompts.h"

namespace {

// Kits of these lines stand in sub-menus of their own.
const QStringList kKitGroups = {"Steco ", "Versah ", "steco ", "Ulmer "};

// Translations are looked up by context and exact source text, so rewording a text here makes it
// fall back to the untranslated one.
QString kitText(const char* text) {
  return QCoreApplication::translate("QDlgSurgicalKitSelect", text);
}

struct Others {
  std::vector<oxaImplant*> unlocked;
  std::vector<oxaImplant*> locked;
};

// The other implants that do not use the kit yet but have a sleeve for it.
Others othersThatSuit(CTarveluneDoc& doc, const oxaImplant& chosen, int kit) {
  Others others;
  for (oxaImplant* implant : doc.implants().getImplants()) {
    // The chosen implant is left out because the caller appends it itself; listed here too, it
    // would be counted in the offer and handled twice.
    if (implant == &chosen || implant->getSurgicalKitEnum() == kit ||
        !implant->hasSleeveForKit(kit))
      continue;
    (doc.objects().isPositionLocked(&implant->mesh) ? others.locked : others.unlocked)
        .push_back(implant);
  }
  return others;
}

}  // namespace

bool changeSurgicalKit(CTarveluneDoc& doc, oxaImplant* implant) {
  if (!implant) return false;
  const CaseSession& session = doc.session();
  if (!session.isEditable() || session.isVersionLocked() ||
      doc.objects().isPositionLocked(&implant->mesh))
    return false;

  const int before = implant->getSurgicalKitEnum();
  const SurgicalKitList kits(*implant);
  // Kits that the catalogue lacks share one name, and a name chooses the first kit that has it.
  QStringList names = kits.names();
  names.removeDuplicates();
  const QString choice = doc.prompts().chooseFromMenu(
      {.entries = names, .groups = kKitGroups, .current = kits.nameOf(before)});
  if (choice.isEmpty()) return false;
  // Picking the current kit again is no early exit: the offer to the other implants still follows.
  const int kit = kits.numberOf(choice);
  implant->setSurgicalKit(kit);

  std::vector<oxaImplant*> changed;
  const Others others = othersThatSuit(doc, *implant, kit);
  const auto unlocked = static_cast<int>(others.unlocked.size());
  const auto locked = static_cast<int>(others.locked.size());
  if (unlocked + locked > 0) {
    const bool offerLocked = unlocked > 0 && locked > 0;
    // Each arg() fills the lowest marker left, so the two counts go to %1 and %2 and the name to
    // %3. The name comes last so that a percent marker inside it cannot swallow a count.
    const PromptAnswer answer = doc.prompts().show(
        {.text = kitText("Apply '%3' kit also to %1 unlocked and %2 locked implants ?")
                     .arg(unlocked)
                     .arg(locked)
                     .arg(choice),
         .title = kitText("Apply to all"),
         .icon = QMessageBox::Question,
         .buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
         .checkBox = offerLocked ? kitText("Apply kit change to locked implants too") : QString(),
         .checkBoxChecked = true});
    if (answer.button != QMessageBox::Yes && answer.button != QMessageBox::No) {
      implant->setSurgicalKit(before);
      return false;
    }
    if (answer.button == QMessageBox::Yes) {
      changed = others.unlocked;
      // The check box exists only when both groups have members. With 3 unlocked and 2 locked, Yes
      // with the box cleared changes 3 others, with it ticked 5; with 0 and 2, Yes alone covers
      // the locked ones.
      if (locked > 0 && (!offerLocked || answer.checkBoxChecked))
        changed.insert(changed.end(), others.locked.begin(), others.locked.end());
    }
  }
  // Only a notice: the change goes on after it, and only the chosen implant's company is looked
  // at.
  if (kit == oxaSurgicalKit::NoKit && implant->getCompany() == "Pif") {
    doc.prompts().infoSlot(
        QCoreApplication::translate(
            "Travex Kit",
            "PLEASE NOTE: The No Kit for Advanced Users is not compatible with Pif Surgical Kits."),
        QCoreApplication::translate("Travex Kit", "No Kit selection"), true);
  }
  changed.push_back(implant);
  for (oxaImplant* each : changed) {
    each->setSurgicalKit(kit);
    doc.implants().refreshInViews(*each);
    if (IRemoteMirror* partner = doc.remoteMirror()) partner->sendRemoteImplantNumbers(*each);
  }
  doc.session().SetModifiedFlag(true);
  doc.ui().request(Refresh::MiddleToolbars | Refresh::BottomToolbar | Refresh::TeethList |
                   Refresh::RenderAll);
  return true;
}
