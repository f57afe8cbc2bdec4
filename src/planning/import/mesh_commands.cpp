/*
 * Registers the commands that bring a user's own mesh into the open case and that open or close
 * the step for such meshes. An import runs on the GUI thread through modal questions: a name, a
 * check for a clash and for the limit, then the reading by `Importers`, which hands back only
 * success or failure. The new object is therefore found again by its name, marked, placed against
 * the model and activated, in that order. Nothing is kept here between commands; all state lives
 * in the document passed in.
 */
#include "planning/import/mesh_commands.h"

#include <vtkActor.h>

#include <QCoreApplication>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "dialogs/input_dialogs.h"
#include "planning/case/case_session.h"
#include "planning/commands/command_router.h"
#include "planning/import/importers.h"
#include "planning/objects/case_objects.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "support/prompts/user_prompts.h"
#include "widgets/objects/mesh_display.h"

namespace {

using enum oxaGuiCommand;

// The message names this limit, so the count keeps to it.
constexpr int kMostUserMeshes = 9;
// The most polygons kept of one import, counted after several chosen files are merged. A mesh of
// 1,000,000 keeps a share of 0.25, so it is reduced by 0.75; one of 200,000 stays as it is.
constexpr int kUserMeshPolygons = 250000;

// `context` and `text` together are the key of the translation, so changing either loses it and
// the source text is shown instead.
QString tr(const char* context, const char* text) {
  return QCoreApplication::translate(context, text);
}

// Places the new mesh as the model lies, or else where it overlaps the model most.
void placeWithModel(CTarveluneDoc& doc, oxaPolyData& object) {
  CaseObjects& objects = doc.objects();
  oxaPolyData* model = objects.getModel();
  // Without a model there is nothing to align with: no question is asked and "align_with_object"
  // stays unset.
  if (!model) return;
  const auto answer = doc.prompts().show(
      {.text = tr("PLUSButton_Import_STL", "Use the model coordinate system for this object too?"),
       .title = tr("PLUSButton_Import_STL", "Coordinate system of imported data"),
       .icon = QMessageBox::Question,
       .buttons = QMessageBox::Yes | QMessageBox::No,
       .informativeText =
           tr("PLUSButton_Import_STL_informativeText",
              "If you click Yes: The coordinate system of the model will be used to place this "
              "object too.") +
           "\n\n" +
           tr("PLUSButton_Import_STL_informativeText",
              "If you click No: The object will be inserted centered into the existing scene.")});
  if (answer.button == QMessageBox::Yes) {
    objects.setObjectTransform(&object, getObjectUserDataXform(model), ViewType::Unassigned, true);
    setAttribute(&object, "model", "align_with_object");
  } else if (objects.placeLikeReference(model, &object)) {
    setAttribute(&object, "dicom", "align_with_object");
  }
}

Ending importMesh(CTarveluneDoc& doc, const Command& command) {
  // A given text names the object, as when a script gives it.
  const QString name = !command.text.isEmpty()
                           ? command.text
                           : InputDialogs::getText(tr("UserDefinedSTL", "Name of new object?"), {},
                                                   false, tr("UserDefinedSTL", "Name of object?"));
  if (name.isEmpty()) return Ending::Stop;
  CaseSession& session = doc.session();
  // Names must be unique here, since the new object is looked up by name after the import. Yes
  // only deletes the old object; the command ends either way and must be given again to import.
  if (oxaPolyData* existing = session.findObjectByName(name)) {
    const auto answer = doc.prompts().ask(
        tr("Message", "Are you sure you want to delete the object '%1'?").arg(name),
        tr("Message", "Delete object"));
    if (answer == QMessageBox::Yes) doc.executeCommand(eDeleteObject, 0, existing->ModelObjectId());
    doc.stepBar().setSubmenuButtonState(PlusButtonImport, false, false);
    return Ending::Stop;
  }
  // Checked before the file chooser opens: with eight meshes a ninth is still let in, with nine
  // the import is refused.
  if (session.model().countUserDefinedStlObjects() >= kMostUserMeshes) {
    doc.prompts().infoSlot(tr("UserDefinedSTL", "Too many user defined stl objects (max. 9)"));
    return Ending::Stop;
  }
  if (doc.importers().importMeshFile(name, kUserMeshPolygons)) {
    if (oxaPolyData* object = session.findObjectByName(name)) {
      setAttribute(object, "true", "user_defined_stl");
      placeWithModel(doc, *object);
      object->touch();
      doc.selection().activateModelObject(object, false, true);
      doc.ui().request(Refresh::BottomToolbar | Refresh::MiddleToolbars | Refresh::RenderAll);
      doc.help().showHelpIfEnabled(command.id);
    }
  }
  // Reached after a failed or cancelled import as well, so the button does not stay pressed.
  doc.stepBar().setSubmenuButtonState(PlusButtonImport, false, false);
  return Ending::Stop;
}

// Opens or closes the step of further meshes; open, the last of them that is shown is active.
Ending plusButton(CTarveluneDoc& doc, const Command& command) {
  doc.workflow().openProcessStep(PlusButton, command.on);
  if (!command.on) return Ending::Finish;
  oxaPolyData* last = nullptr;
  // Each shown mesh replaces the one before: of three with the third hidden, the second is
  // activated. With none shown, the selection stays as it was.
  for (oxaPolyData* object : doc.session().model().getUserDefinedStlObjects()) {
    const MeshDisplay* display = MeshDisplay::of(object);
    if (display && display->viewActor()->GetVisibility()) last = object;
  }
  if (last) doc.selection().activateObject(last, false, true);
  doc.help().showHelpIfEnabled(PlusButton);
  doc.ui().request(Refresh::MiddleToolbars);
  return Ending::Finish;
}

}  // namespace

void addMeshImportCommands(CTarveluneDoc& doc) {
  CommandRouter& commands = doc.commands();
  // The handlers hold `doc` by reference, so it must outlive their registration.
  commands.add({ImportMesh, [&doc](Command& command) { return importMesh(doc, command); }});
  commands.add({PlusButtonImport, [&doc](Command& command) {
                  // Has to come before `importMesh`, which releases the button when the import is
                  // over; afterwards it would press it again.
                  doc.stepBar().setSubmenuButtonState(PlusButtonImport, command.on, false);
                  return importMesh(doc, command);
                }});
  commands.add({PlusButton, [&doc](Command& command) { return plusButton(doc, command); },
                [&doc] { return doc.stepBar().getActiveCommand() == PlusButton; }});
}
