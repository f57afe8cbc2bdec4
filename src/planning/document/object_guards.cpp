/*
 * Works out what a lock or deletion request applies to before anything changes. A guard reads the
 * selection or the id it was given; if it finds a target it issues the command itself through the
 * document, and otherwise it stops, in some cases with a message that says why. Every path returns
 * false. The object lock and the pin deletion name their target by id, while the implant lock is
 * sent as a toggle without one.
 */
#include "planning/document/object_guards.h"

#include <QCoreApplication>
#include <vector>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "implants/implant.h"
#include "planning/account_settings.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/commands/command_router.h"
#include "planning/objects/case_objects.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/window_interfaces.h"
#include "support/prompts/user_prompts.h"

namespace {

using enum oxaGuiCommand;

QString tr(const char* text) { return QCoreApplication::translate("Message", text); }

void tell(CTarveluneDoc& doc, const QString& title, const QString& text) {
  doc.prompts().show({.text = text, .title = title});
}

// Only the implant whose body is the active object is locked: another object that is active
// must not lock an implant that the user does not see chosen.
bool guardImplantLock(CTarveluneDoc& doc) {
  doc.help().hideHelpWindow();
  Selection& selection = doc.selection();
  const oxaImplant* implant = selection.getActiveImplant();
  if (implant && selection.getActiveObject() == &implant->mesh) {
    doc.executeCommand(ImplantLock, kCommandToggle);
    if (doc.account().isSet("useImplantInsertDialog") &&
        doc.stepBar().getActiveCommand() != Implants) {
      doc.stepBar().showSubmenuForCommand(Implants, true, true);
    }
    doc.ui().request(Refresh::TeethList);
    return false;
  }
  // Reached without an active implant and also when its body is not the active object, so the
  // implant list decides which of the two messages fits.
  const bool anyImplant = !doc.objects().getImplantList().empty();
  tell(doc, tr("Lock implant"),
       anyImplant ? tr("There is no active implant. Please select on in the 3d view and call this "
                       "function again")
                  : tr("There are no implants available"));
  return false;
}

// The switch turns over the lock of the object that it acts on, whatever state it was given.
bool guardObjectLock(CTarveluneDoc& doc, const Command& command) {
  // A nil id stands for the active object; any other id is looked up in the model and must belong
  // to poly data, or nothing happens.
  const oxaPolyData* object =
      command.objectId == ON_nil_uuid
          ? doc.selection().getActiveObject()
          : oxaPolyData::Cast(doc.session().model().findObjectByUuid(command.objectId));
  if (!object) return false;
  // The present state is inverted: a locked object gets kCommandOff, an unlocked one kCommandOn.
  // The id goes along so that the command names the same object that was tested.
  const int state = doc.objects().isPositionLocked(object) ? kCommandOff : kCommandOn;
  doc.executeCommand(ObjectLock, state, object->ModelObjectId());
  return false;
}

bool guardSafetyPinDelete(CTarveluneDoc& doc) {
  const CaseSession& session = doc.session();
  const QString title = tr("Delete safety pin");
  // Only the returned flag matters here; the list is needed for the call and then dropped.
  if (std::vector<oxaPolyData*> pins; !doc.objects().getReferenceObjects(pins)) {
    tell(doc, title, tr("There are no more safety pins available"));
    return false;
  }
  const oxaPolyData* active = doc.selection().getActivePolyData();
  if (!active) return false;
  if (!isReferenceObject(session, active)) {
    const QString reason = isLegoBrick(session, active)
                               ? tr("The brick can not be deleted")
                               : tr("The active object is not a safety pin");
    tell(
        doc, title,
        reason + ". " + tr("Please activate the safety pin you want to delete within the 3d view"));
    return false;
  }
  // Tested before the question, so that the user is not asked to confirm a deletion that the lock
  // forbids.
  if (doc.objects().isPositionLocked(active)) {
    doc.prompts().show({.text = tr("The safety pin must be unlocked before deleting"),
                        .title = tr("Delete"),
                        .buttons = QMessageBox::Yes});
    return false;
  }
  if (doc.prompts().ask(tr("Would you like to delete the safety pin?"), tr("Delete")) ==
      QMessageBox::Yes) {
    doc.executeCommand(eDeleteObject, kCommandOff, active->ModelObjectId());
  }
  return false;
}

}  // namespace

// The guards keep a reference to the document, so it has to outlive them.
void addObjectGuards(CTarveluneDoc& doc) {
  CommandRouter& commands = doc.commands();
  commands.guard(ImplantLock, [&doc](Command&) { return guardImplantLock(doc); });
  commands.guard(ObjectLock, [&doc](Command& command) { return guardObjectLock(doc, command); });
  commands.guard(SafetyPinDelete, [&doc](Command&) { return guardSafetyPinDelete(doc); });
}
