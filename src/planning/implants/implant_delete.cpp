/*
 * Answers the delete command for implants itself. The guard finds the implant by object id or else
 * by tooth number, refuses a locked one, asks the user, and then runs the general object deletion.
 * It returns false on every path, so the outcome rests on what it has done by then and not on the
 * command going on.
 */
#include "planning/implants/implant_delete.h"

#include <QCoreApplication>

#include "casefile/document/document.h"
#include "casefile/texts/user_strings.h"
#include "implants/implant.h"
#include "implants/implant_lookups.h"
#include "planning/case/case_session.h"
#include "planning/commands/command_router.h"
#include "planning/refresh_queue.h"
#include "planning/tarvelune_doc.h"
#include "support/prompts/user_prompts.h"

namespace {

using enum oxaGuiCommand;

QString tr(const char* text) { return QCoreApplication::translate("Message", text); }

// Matches the implant's own id or that of its mesh, since either may be given. The nil id is
// turned away first, so that it cannot match an object without an id.
oxaImplant* implantOwning(const oxaDocument& model, const ON_UUID& id) {
  if (id == ON_nil_uuid) return nullptr;
  for (oxaImplant* implant : getImplants(model, Scope::CurrentVersion)) {
    if (implant->ModelObjectId() == id || implant->mesh.ModelObjectId() == id) return implant;
  }
  return nullptr;
}

// An FDI number of the current jaw; a case without a jaw counts as upper, as its names do.
oxaImplant* implantAtTooth(const CaseSession& session, int fdiNumber) {
  // The tens digit is the quadrant, the units digit the tooth: 36 gives 3 and 6, accepted only in
  // a lower jaw case. 19 fails on position 9, and 0 fails on quadrant 0.
  const int quadrant = fdiNumber / 10;
  const int position = fdiNumber % 10;
  const bool ofJaw =
      session.isLowerJaw() ? quadrant == 3 || quadrant == 4 : quadrant == 1 || quadrant == 2;
  if (!ofJaw || position < 1 || position > 8) return nullptr;
  return findImplantByNumbers(session.model(), quadrant, position);
}

bool guardImplantDelete(CTarveluneDoc& doc, const Command& command) {
  CaseSession& session = doc.session();
  oxaImplant* implant = implantOwning(session.model(), command.objectId);
  // The tooth number is tried only when the id found nothing, and an implant found this way is
  // activated before the questions appear.
  if (!implant && (implant = implantAtTooth(session, command.state))) {
    doc.runGuiCommand(eActivateObject, 1, implant->ModelObjectId());
  }
  if (!implant) return false;

  const QString title = tr("Delete");
  // A mesh without the attribute counts as unlocked.
  if (intAttributeOr(&implant->mesh, "LockPosition", 0) == 1) {
    doc.prompts().show({.text = tr("The implant must be unlocked before deleting!"),
                        .title = title,
                        .buttons = QMessageBox::Yes,
                        .atCursor = true});
    return false;
  }
  const auto answer =
      doc.prompts().show({.text = tr("Would you really like to delete the implant?"),
                          .title = title,
                          .buttons = QMessageBox::Yes | QMessageBox::No,
                          .atCursor = true});
  if (answer.button != QMessageBox::Yes) return false;

  // The implant that was checked goes, which need not be the active one.
  doc.executeCommand(eDeleteObject, 0, implant->ModelObjectId());
  // Counted after the deletion, so removing the last implant also clears the middle toolbars.
  const bool noneLeft = getImplants(session.model(), Scope::CurrentVersion).empty();
  doc.ui().request(Refresh::TeethList | (noneLeft ? Refresh::ClearMiddleToolbars : Refresh{}) |
                   Refresh::MiddleToolbars);
  return false;
}

}  // namespace

void addImplantDeleteGuard(CTarveluneDoc& doc) {
  doc.commands().guard(ImplantDelete,
                       [&doc](Command& command) { return guardImplantDelete(doc, command); });
}
