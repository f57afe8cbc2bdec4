/*
 * Carries out the commands that delete, recolour, activate and lock the objects of a case, and
 * runs the reference step. Deleting has two stages: the interactive handlers settle which object
 * is meant and ask the user, then send `eDeleteObject`, whose handler tests the locks again and
 * pushes an undo command. Locking goes mainly through `lock`, which changes the lock and the move
 * handles together, and in many cases empties the undo stack afterwards. `addObjectCommands`
 * enters it all into the router, for some commands with a query for their state and an update of
 * the step's lock button.
 */
#include "planning/document/object_commands.h"

#include <QColor>
#include <QCoreApplication>
#include <QStringList>
#include <optional>

#include "casefile/document/document.h"
#include "casefile/objects/note.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "dialogs/registration/vc_points_dialog.h"
#include "guide/stent.h"
#include "implants/implant.h"
#include "planning/account_settings.h"
#include "planning/alignment/brick_insertion.h"
#include "planning/analysis/template_check.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/commands/command_router.h"
#include "planning/compare/point_picking.h"
#include "planning/display/display_state.h"
#include "planning/notes/annotations.h"
#include "planning/objects/case_objects.h"
#include "planning/objects/undo_objects.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selection.h"
#include "planning/stent/template_workflow.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "support/prompts/user_prompts.h"

namespace {

using enum oxaGuiCommand;

QString tr(const char* context, const char* text) {
  return QCoreApplication::translate(context, text);
}

// Objects that a locked version still lets go: what checks, designs and imports add to it.
bool isDeletableInLockedVersion(const CaseSession& session, const ON_Object* object) {
  // Compared as a case-sensitive prefix, so a name with anything after "VelkStudy" counts as well.
  const QString name = getObjectUserDataNameW(object);
  return isCheckSurface(object) || isCheckObject(object) || isTemplate(session, object) ||
         isStent(session, object) || isDesignVolume(object) || isScanAbutments(object) ||
         name.startsWith("VelkStudy") || oxaDocument::isUserDefinedStl(object);
}

// The last stage of a deletion, which asks nothing. A nil or unknown id, a locked object, or an
// object that a locked version keeps ends the command without an undo step.
Ending deleteObject(CTarveluneDoc& doc, const Command& command) {
  if (command.objectId == ON_nil_uuid) return Ending::Stop;
  CaseSession& session = doc.session();
  ON_Object* object = session.model().findObjectByUuid(command.objectId);
  if (!object || doc.objects().isObjectLocked(object)) return Ending::Stop;
  if (session.isVersionLocked() && !isDeletableInLockedVersion(session, object))
    return Ending::Stop;
  // The id of an implant's body deletes the implant.
  for (oxaImplant* implant : session.model().objectsOf<oxaImplant>(Scope::AllVersions)) {
    // The lock was tested above on the object that the id named. Only now does `object` change to
    // the implant, so that the undo step covers the whole implant and not just its body. All
    // versions are searched, because the id may belong to one that is not current.
    if (&implant->mesh == object) object = implant;
  }
  // Nothing is taken out of the model here; the deletion is handed over as an undo command.
  doc.workflow().pushUndoCommand(std::make_unique<oxaUndoDelete>(doc, *object));
  return Ending::Stop;
}

// The colour dialog and a remote partner send "red;green;blue"; a colour name is taken as well.
std::optional<QColor> commandColor(const QString& text) {
  const QStringList parts = text.split(';');
  // Exactly three parts are read as numbers from 0 to 255, with blanks around them allowed: "255;
  // 128;0" is accepted, "256;0;0" is refused and not tried as a name. With any other count the
  // whole text goes to QColor, so "red" and "#FCA104" work too.
  if (parts.size() == 3) {
    int channels[3];
    for (int i = 0; i < 3; ++i) {
      bool isNumber = false;
      channels[i] = parts[i].trimmed().toInt(&isNumber);
      if (!isNumber || channels[i] < 0 || channels[i] > 255) return std::nullopt;
    }
    return QColor(channels[0], channels[1], channels[2]);
  }
  const QColor named(text);
  return named.isValid() ? std::optional(named) : std::nullopt;
}

Ending setObjectColor(CTarveluneDoc& doc, const Command& command) {
  const auto color = commandColor(command.text);
  if (!color) return Ending::Finish;
  // Written anew from the parsed colour, so the undo command gets the three numbers whatever form
  // came in: "red" becomes "255;0;0".
  const QString text = QString("%1;%2;%3").arg(color->red()).arg(color->green()).arg(color->blue());
  doc.workflow().pushUndoCommand(std::make_unique<oxaUndoChangeColor>(command.objectId, text, doc));
  // The bottom toolbar wears the colours of the scans too.
  doc.ui().request(Refresh::TopToolbar | Refresh::MiddleToolbars | Refresh::BottomToolbar);
  return Ending::Finish;
}

Ending deleteActiveObject(CTarveluneDoc& doc) {
  // An activated nerve marker goes first, and only it.
  if (doc.nerves().deleteActiveMarkers(true)) return Ending::Stop;
  if (doc.stepBar().getActiveCommand() == StentDesign) {
    // While the design has the mouse its last point goes, else the design itself.
    TemplateWorkflow& workflow = doc.templateWorkflow();
    if (const oxaStent* design = workflow.findStent()) {
      // Both commands get the id of the design; only the state of the widget decides between one
      // point and the whole.
      doc.executeCommand(workflow.isStentWidgetOn() ? StentDeleteLastPoint : eDeleteObject, 0,
                         design->ModelObjectId());
    }
    // The template step ends here even when there is no design, so the command cannot fall through
    // to the selected object.
    return Ending::Stop;
  }
  const oxaPolyData* current = doc.selection().getCurrentObject();
  if (!current || doc.objects().isPositionLocked(current)) return Ending::Stop;
  // Sent as the user's command and not as `eDeleteObject`, so that `guardDeleteObject` asks first.
  // There the id serves only to find a note; failing that, the guard takes the active object.
  doc.runGuiCommand(DeleteObject_GUI, 0, current->ModelObjectId(), NoGuiCommand);
  return Ending::Stop;
}

// In the template step before the design has begun, the template goes, not the active object.
bool isTemplateStepAtItsStart(CTarveluneDoc& doc) {
  if (doc.stepBar().getActiveCommand() != StentDesign) return false;
  const oxaStent* design = doc.templateWorkflow().findStent();
  // No design at all counts as the start too, as does one whose `currentKind` is still NoProcess.
  return !design || design->currentKind == NoProcess;
}

// The template surface, and then the computed template or else the design.
void offerTemplateForDeletion(CTarveluneDoc& doc) {
  const auto offer = [&doc](const oxaPolyData* surface) {
    // `offer` tells whether there was a surface to ask about, not whether it was deleted.
    // Answering No therefore also returns true.
    if (!surface) return false;
    if (doc.prompts().ask(tr("ObjectTemplate", "Would you like to delete the template?"),
                          tr("ObjectTemplate", "Delete template")) == QMessageBox::Yes) {
      doc.executeCommand(eDeleteObject, kCommandOff, surface->ModelObjectId());
      doc.ui().request(Refresh::BottomToolbar | Refresh::MiddleToolbars);
    }
    return true;
  };
  const CaseSession& session = doc.session();
  const oxaPolyData* surface = doc.objects().getTemplateSurface();
  // The fallbacks are tried in this order, and only while no surface was found: an object named
  // "CheckSurface" wins over one named "Template".
  for (const char* name : {"CheckSurface", "Template"}) {
    if (!surface) surface = session.findObjectByName(name);
  }
  // The result is ignored on purpose of the flow below: whatever the answer was, the computed
  // template or the design is offered next.
  offer(surface);
  // A computed template ends the questions even when the user keeps it. The design is offered only
  // where no computed template exists.
  if (offer(doc.objects().getStentSurface())) return;
  const oxaStent* design = doc.templateWorkflow().findStent();
  if (!design) return;
  if (doc.prompts().ask(tr("ObjectTemplate", "Would you like to delete the template design?"),
                        tr("ObjectTemplate", "Delete template design")) != QMessageBox::Yes)
    return;
  doc.executeCommand(eDeleteObject, kCommandOff, design->ModelObjectId());
  doc.ui().request(Refresh::ClearMiddleToolbars);
}

// The user is asked before anything is deleted. The executor never gets this command.
bool guardDeleteObject(CTarveluneDoc& doc, const Command& command) {
  // A note named by the command takes precedence over both the template offer and the active
  // object. One without a marker has nothing to act on here, so the command is treated as if no
  // note had been named.
  const oxaNote* note = doc.notes().findNote(command.objectId);
  if (note && !note->marker) note = nullptr;
  if (!note && isTemplateStepAtItsStart(doc)) {
    offerTemplateForDeletion(doc);
    return false;
  }
  oxaPolyData* object = note ? note->marker : doc.selection().getActiveObject();
  if (!object) return false;
  if (doc.objects().isPositionLocked(object)) {
    doc.prompts().show({.text = tr("Message", "The object must be unlocked!"),
                        .title = tr("Message", "The object must be unlocked first")});
    return false;
  }
  // The name of the kind is preferred for the question; the object's own name stands in where its
  // kind has none.
  QString name = getObjectKindName(doc.session(), object, true);
  if (name.isEmpty()) name = getObjectUserDataNameW(object);
  const auto answer =
      doc.prompts().ask(tr("Message", "Are you sure you want to delete the object '%1'?").arg(name),
                        tr("Message", "Delete object"));
  if (answer != QMessageBox::Yes) return false;
  // The pins and implants found in the check surface go with it.
  if (isCheckSurface(object)) doc.templateCheck().removeCheckObjects();
  // Looked up again by the marker, because the marker may have been the active object without the
  // command naming its note. The id sent is that of the note, so the note goes and not just its
  // marker.
  if (const oxaNote* marked = doc.notes().findNote(object))
    doc.executeCommand(eDeleteObject, 0, marked->id);
  else
    doc.executeCommand(eDeleteObject, 0, object->ModelObjectId());
  doc.ui().request(Refresh::BottomToolbar | Refresh::MiddleToolbars);
  return false;
}

// The given surface, or else the active one.
oxaPolyData* objectOf(CTarveluneDoc& doc, const Command& command, bool activeMesh) {
  // An id that was given is binding: if it leads to no mesh, the selection is not used in its
  // place.
  if (command.objectId != ON_nil_uuid)
    return oxaPolyData::Cast(doc.session().model().findObjectByUuid(command.objectId));
  return activeMesh ? doc.selection().getActivePolyData() : doc.selection().getActiveObject();
}

// The lock and the handles have to change together: a locked object must not keep handles that
// offer to move it, and an unlocked one needs them back.
void lock(CTarveluneDoc& doc, oxaPolyData* object, bool on) {
  doc.objects().setPositionLocked(object, on);
  doc.selection().updateObjectMoveHandles(object, !on);
}

// Empties the whole stack, including steps for other objects. Otherwise an undo could still change
// an object that was locked after the step was made.
void clearUndo(CTarveluneDoc& doc) { doc.workflow().getUndoStack().clear(); }

Ending lockObject(CTarveluneDoc& doc, Command& command) {
  oxaPolyData* object = objectOf(doc, command, false);
  if (!object) return Ending::Finish;
  // The command may have come without an id, so the object actually chosen is reported. This is
  // set before the outcome is known and also holds for a refused unlock.
  command.reportedObjectId = object->ModelObjectId();
  // Only unlocking the first VC surface is refused; locking it goes the normal way. The undo stack
  // is cleared and the toolbars are refreshed after a refusal as well.
  if (!command.on && isVCSurface(object) && findVCSurface(doc.session(), 1) == object) {
    doc.prompts().infoSlot(tr("VC", "The reference surface can not be unlocked."));
  } else {
    lock(doc, object, command.on);
    // A locked object takes no fit from the point dialog.
    if (DlgVCPoints* dialog = doc.pointPicking().pointDialog()) dialog->disableFineFit(!command.on);
  }
  clearUndo(doc);
  doc.ui().request(Refresh::MiddleToolbars);
  return Ending::Finish;
}

Ending lockReference(CTarveluneDoc& doc, Command& command, bool on) {
  oxaPolyData* object = objectOf(doc, command, true);
  CaseSession& session = doc.session();
  if (!object) {
    if (on) doc.help().showHelpIfEnabled(command.id);
    return Ending::Finish;
  }
  command.reportedObjectId = object->ModelObjectId();
  // Locking switches the fine fit off in an open point dialog. Unlocking does not switch it on
  // again here, as `lockObject` does.
  if (DlgVCPoints* dialog = doc.pointPicking().pointDialog(); dialog && on)
    dialog->disableFineFit(false);
  const bool brick = isLegoBrick(session, object);
  // The brick and the pins can be locked and unlocked here. Any other mesh can only be locked; an
  // unlock leaves it as it is.
  if (brick || isReferenceObject(session, object)) {
    lock(doc, object, on);
    // The brick's moving switch is kept opposite to its lock. It is written straight into the
    // options, so the effects registered with `DisplayState` do not run.
    if (brick) session.options().m_bMoveBrickAllowed = !on;
  } else if (on) {
    doc.objects().setPositionLocked(object, true);
    doc.ui().request(Refresh::MiddleToolbars);
  }
  doc.help().showHelpIfEnabled(command.id);
  // Only locking clears the stack, whereas `lockObject` clears it in both directions.
  if (on) clearUndo(doc);
  return Ending::Finish;
}

// The wax-up, template or model of the current jaw.
void addJawLock(CTarveluneDoc& doc, oxaGuiCommand id, oxaPolyData* (*find)(const CaseObjects&)) {
  doc.commands().add({id, [&doc, id, find](Command& command) {
                        // Looked up at each run and not when the command is entered, because the
                        // object found depends on the case and its jaw at that moment.
                        oxaPolyData* object = find(doc.objects());
                        if (!object) return Ending::Finish;
                        lock(doc, object, command.on);
                        // The help appears only on unlocking, when the object can be moved again.
                        if (!command.on) doc.help().showHelpIfEnabled(id);
                        clearUndo(doc);
                        doc.ui().request(Refresh::MiddleToolbars);
                        return Ending::Finish;
                      }});
}

// `lockAll` gets the command's on value, so one command both locks and unlocks the group. The
// number it returns is not used.
void addBulkLock(CTarveluneDoc& doc, oxaGuiCommand id, int (CaseObjects::*lockAll)(bool),
                 bool clearsUndo) {
  doc.commands().add({id, [&doc, lockAll, clearsUndo](Command& command) {
                        (doc.objects().*lockAll)(command.on);
                        if (clearsUndo) clearUndo(doc);
                        return Ending::Finish;
                      }});
}

// Locks or unlocks the active implant, whose body holds the lock.
Ending lockImplant(CTarveluneDoc& doc) {
  constexpr int kNoImplantsHelp = 3;
  if (doc.session().model().objectsOf<oxaImplant>(Scope::CurrentVersion).empty()) {
    doc.help().showHelpForMode(kNoImplantsHelp);
    return Ending::Stop;
  }
  Selection& selection = doc.selection();
  oxaImplant* implant = selection.getActiveImplant();
  // The implant counts only while its body is the active object; with anything else active the
  // command ends without a change.
  if (!implant || selection.getActiveObject() != &implant->mesh) return Ending::Finish;
  // Taken before the change and used as the old state from here on: the command toggles, and the
  // branch below runs when the implant has just been unlocked.
  const bool locked = doc.objects().isPositionLocked(&implant->mesh);
  lock(doc, &implant->mesh, !locked);
  if (locked) {
    doc.help().showHelpIfEnabled(ImplantLock);
    // The way back to the tooth chart belongs to the implants step; elsewhere it would open the
    // chart outside it.
    if (doc.stepBar().getActiveCommand() == Implants)
      doc.implantChart().setInsertImplantsButtonVisible(true);
    selection.activateImplant(implant, false, true);
  }
  clearUndo(doc);
  doc.ui().request(Refresh::MiddleToolbars | Refresh::RenderAll);
  return Ending::Finish;
}

// The step in which the brick and the safety pins are placed and locked.
Ending referenceStep(CTarveluneDoc& doc, const Command& command) {
  DisplayState& display = doc.display();
  // The planes, the nerves and the help window are put away on leaving the step too, since
  // `command.on` is not asked until later.
  display.setShowImplicitPlanes(false);
  display.setNerveShown(false, 0);
  display.setNerveShown(false, 1);
  doc.help().hideHelpWindow();
  doc.ui().request(Refresh::ClearMiddleToolbars);
  doc.stepBar().showSubmenuForCommand(Reference, command.on, true);
  // The import runs only when the step opens and the current jaw has no brick yet. It comes before
  // the step is prepared, so that a brick it brings in is already there.
  if (command.on && !doc.objects().getLegoBrick(doc.session().currentJaw())) {
    doc.executeCommand(ImportLego, -1);
  }
  doc.workflow().prepareProcessStep(Reference, command.on);
  if (command.on)
    doc.help().showHelpIfEnabled(Reference);
  else
    doc.help().hideHelpWindow();
  // The slice views run along the spline in the Faltrum edition and along the object in the
  // others. The mode is set only where it differs.
  const int mode = doc.account().edition.isFaltrumEdition() ? kAlongSpline : kAlongObject;
  if (doc.session().options().m_nSliceViewMode != mode) doc.sliceViews().setSliceViewMode(mode);
  doc.ui().request(Refresh::BottomToolbar | Refresh::MiddleToolbars | Refresh::ViewButtons |
                   (command.on ? Refresh::RenderAll : Refreshes{}));
  return Ending::Finish;
}

// Fits the current jaw's brick to the CT; without one, says that it and its pins come first.
Ending fitBrick(CTarveluneDoc& doc) {
  CaseSession& session = doc.session();
  if (oxaPolyData* brick = doc.objects().getLegoBrick(session.currentJaw())) {
    // The brick becomes active even when the fit is then refused, so the user sees which object
    // the message is about.
    doc.selection().activateObject(brick, false, true);
    if (!session.options().m_bMoveBrickAllowed ||
        doc.objects().isJawBrickLocked(session.currentJaw())) {
      doc.prompts().infoSlot(tr("Message", "The reference is locked and can not be modified."));
      return Ending::Stop;
    }
  }
  doc.help().hideHelpWindow();
  checkAndFitBrick(doc);
  // Asked again because the fit may have ended with the brick locked. Its moving switch must then
  // go off, and as it is written directly, the redraw is requested here.
  if (doc.objects().isJawBrickLocked(session.currentJaw())) {
    session.options().m_bMoveBrickAllowed = false;
    doc.ui().request(Refresh::RenderAll | Refresh::ViewButtons);
  }
  return Ending::Finish;
}

// The implant step's lock button shows whether the chosen implant is locked.
void showImplantLock(CTarveluneDoc& doc) {
  if (doc.stepBar().getActiveCommand() != Implants) return;
  const Selection& selection = doc.selection();
  const oxaImplant* implant = selection.getActiveImplant();
  if (!implant || selection.getActiveObject() != &implant->mesh) return;
  doc.stepBar().setSubmenuButtonState(ImplantLock, doc.objects().isPositionLocked(&implant->mesh),
                                      false);
}

// The reference step's one lock button shows whether the chosen brick or pin is locked, after a
// lock, an unlock or a step to another pin alike.
void showReferenceLock(CTarveluneDoc& doc) {
  if (doc.stepBar().getActiveCommand() != Reference) return;
  const oxaPolyData* active = doc.selection().getActivePolyData();
  const CaseSession& session = doc.session();
  // With something else active the button keeps the state it last had.
  if (!active || !(isLegoBrick(session, active) || isReferenceObject(session, active))) return;
  doc.stepBar().setSubmenuButtonState(eLockReference, doc.objects().isPositionLocked(active),
                                      false);
}

Ending stepReference(CTarveluneDoc& doc, oxaGuiCommand id) {
  Selection& selection = doc.selection();
  oxaPolyData* active = selection.getActiveObject();
  const CaseSession& session = doc.session();
  // Stepping needs a pin or the brick to start from; with anything else active the command changes
  // nothing.
  if (!isReferenceObject(session, active) && !isLegoBrick(session, active)) return Ending::Finish;
  // The last branch takes whatever is not one of the two forward commands, at present only
  // RefMarkerActivatePrev. A further id in the loop of `addObjectCommands` would step backwards
  // unless it gets a branch here.
  const bool changed = id == RefMarkerActivateNext
                           ? selection.activateNextReferenceMarker(active, true)
                       : id == RefMarkerActivateNextUnlocked
                           ? selection.activateNextReferenceObject(active, true)
                           : selection.activatePreviousReferenceMarker(active, true);
  if (changed) {
    // Help, toolbars and lock button are touched only if the selection really moved on.
    doc.help().hideHelpWindow();
    doc.ui().request(Refresh::OrientationLabels | Refresh::MiddleToolbars | Refresh::ViewButtons);
    showReferenceLock(doc);
  }
  return Ending::Finish;
}

}  // namespace

// An entry holds the command's id and its handler, then optionally a query for its state and an
// update for its button.
void addObjectCommands(CTarveluneDoc& doc) {
  CommandRouter& commands = doc.commands();
  commands.add({eDeleteObject, [&doc](Command& command) { return deleteObject(doc, command); }});
  // State 1 is passed on as true and any other state as false. The id is reported back even if it
  // led to no object.
  commands.add({eActivateObject, [&doc](Command& command) {
                  doc.selection().activateModelObject(
                      doc.session().model().findObjectByUuid(command.objectId), command.state == 1,
                      true);
                  command.reportedObjectId = command.objectId;
                  return Ending::Finish;
                }});
  commands.add(
      {eSetObjectColor, [&doc](Command& command) { return setObjectColor(doc, command); }});
  commands.add({DeleteActiveObject, [&doc](Command&) { return deleteActiveObject(doc); }});
  commands.guard(DeleteObject_GUI,
                 [&doc](Command& command) { return guardDeleteObject(doc, command); });

  // The state shown is that of the active object, while `lockObject` may be acting on another one
  // that the command names by its id.
  commands.add(
      {ObjectLock, [&doc](Command& command) { return lockObject(doc, command); },
       [&doc] { return doc.objects().isPositionLocked(doc.selection().getActiveObject()); }});
  for (const bool on : {true, false}) {
    // Both commands share one handler and differ only in the captured `on`. The empty braces hold
    // the place of the state query, so that the button update lands in the right member.
    commands.add({on ? eLockReference : eUnLockReference,
                  [&doc, on](Command& command) { return lockReference(doc, command, on); },
                  {},
                  [&doc] { showReferenceLock(doc); }});
  }
  // The query is content with an active implant, but `lockImplant` also wants its body to be the
  // active object.
  commands.add({ImplantLock, [&doc](Command&) { return lockImplant(doc); },
                [&doc] {
                  const oxaImplant* implant = doc.selection().getActiveImplant();
                  return implant && doc.objects().isPositionLocked(&implant->mesh);
                },
                [&doc] { showImplantLock(doc); }});
  commands.add({Reference, [&doc](Command& command) { return referenceStep(doc, command); },
                [&doc] { return doc.stepBar().getActiveCommand() == Reference; }});
  // Locks whatever the command's on value is; it does not toggle.
  commands.add({ReferenceLockAll, [&doc](Command&) {
                  doc.objects().lockAllReferenceMarkers(true);
                  doc.objects().setJawBrickLocked(true, 2);
                  clearUndo(doc);
                  return Ending::Finish;
                }});
  // The finders capture nothing, which lets them convert to the plain function pointer that
  // `addJawLock` takes.
  addJawLock(doc, PRWaxupLock, [](const CaseObjects& objects) { return objects.getWaxup(); });
  addJawLock(doc, PRTemplateLock,
             [](const CaseObjects& objects) { return objects.getTemplateSurface(); });
  addJawLock(doc, PRCommonLock, [](const CaseObjects& objects) { return objects.getModel(); });
  addBulkLock(doc, ImplantLockAll, &CaseObjects::lockAllImplants, true);
  // Unlike the implants, the user's meshes leave the undo stack as it is.
  addBulkLock(doc, UserdefinedSTLlockAll, &CaseObjects::lockAllUserMeshes, false);
  commands.add({DigitalWaxupLockAll, [&doc](Command& command) {
                  doc.objects().setDigitalWaxupLocked(command.on);
                  clearUndo(doc);
                  return Ending::Finish;
                }});
  for (const auto id :
       {RefMarkerActivateNext, RefMarkerActivateNextUnlocked, RefMarkerActivatePrev})
    commands.add({id, [&doc, id](Command&) { return stepReference(doc, id); }});
  commands.add({SafetyPinMaxNum, [&doc](Command& command) {
                  doc.session().options().m_nMaxNumRefMarker = command.state;
                  return Ending::Finish;
                }});
  commands.add({ReferenceFit, [&doc](Command&) { return fitBrick(doc); }});
  commands.add({ReferenceFitStarted, [&doc](Command&) {
                  // Written past `DisplayState`, whose setter would have had the views rendered,
                  // so the refresh has to be requested here.
                  doc.session().options().m_bMoveBrickAllowed = false;
                  doc.ui().request(Refresh::RenderAll | Refresh::MiddleToolbars);
                  return Ending::Stop;
                }});
}
