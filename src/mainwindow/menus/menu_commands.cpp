/*
 * Carries out the menu entries that act on the open case: its versions, its jaw, its histogram,
 * and the hiding and moving of its surfaces. The menu functions get the document from the window
 * they are given and pass the work on to its session, storage, prompts or workflow; no state is
 * kept here between two calls. Entries that need an active surface ask activeOrTell, which has
 * told the user already when it returns null, so they just end. Hiding, showing and resetting a
 * surface go through push as undo steps, while the jaw, the histogram and the lock are changed
 * directly.
 */
#include "mainwindow/menus/menu_commands.h"

#include <vtkActor.h>

#include <QCoreApplication>
#include <QMessageBox>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "guide/label/text_mesh.h"
#include "mainwindow/language_choice.h"
#include "mainwindow/main_window.h"
#include "mainwindow/menus/free_move_boxes.h"
#include "mainwindow/menus/menu_table.h"
#include "mainwindow/menus/window_menus.h"
#include "mainwindow/view_grid.h"
#include "planning/case/case_loading.h"
#include "planning/case/case_session.h"
#include "planning/document/case_dialogs.h"
#include "planning/objects/undo_xform.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selection.h"
#include "planning/selection/undo_hide_show.h"
#include "planning/stent/template_workflow.h"
#include "planning/storage/case_storage.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/volume_view/picture_planes.h"
#include "planning/volume_view/volume_rendering.h"
#include "planning/workflow/workflow.h"
#include "storage/new_case.h"
#include "support/prompts/user_prompts.h"
#include "views/frames/volume_frame.h"
#include "volume/volume_data.h"
#include "widgets/objects/mesh_display.h"

namespace {

// Hands the command over to the workflow, which owns it from then on. The callers below do nothing
// else to carry out the change: hiding, for one, is left wholly to the pushed command.
void push(CTarveluneDoc& doc, std::unique_ptr<QUndoCommand> command) {
  doc.workflow().pushUndoCommand(std::move(command));
}

// Looks the text up under the context "Message". These are free functions without a tr of their
// own, and a text filed under another context would come out untranslated.
QString tr(const char* text) { return QCoreApplication::translate("Message", text); }

void tell(MainWindow& window, const QString& text) { window.menus().tell(text); }

// The name for a message's %1. A surface without a name gets a general wording, so the sentence
// does not begin with a gap.
QString nameOf(const oxaPolyData& object) {
  const QString name = getObjectUserDataNameW(&object);
  return name.isEmpty() ? tr("The active object") : name;
}

}  // namespace

const oxaPolyData* activeOrTell(MainWindow& window) {
  const oxaPolyData* object = window.document().selection().getActivePolyData();
  if (!object) {
    tell(window, tr("No object is active: click one in a view, or choose one with \"set active "
                    "object\", first."));
  }
  return object;
}

// Ctrl+N is one slip away: a planning that is not saved is not thrown away without a word.
void newFile(MainWindow& window) {
  CTarveluneDoc& doc = window.document();
  // The question comes up just for unsaved changes. Any answer but Yes keeps the planning, and No
  // is the default, so a hasty Enter loses nothing.
  if (doc.session().needsSave() &&
      doc.prompts().ask(
          QCoreApplication::translate("Message",
                                      "The planning has changes that are not saved. Empty the "
                                      "window and lose them?"),
          QCoreApplication::translate("Message", "New"), QMessageBox::Yes | QMessageBox::No,
          QMessageBox::No) != QMessageBox::Yes) {
    return;
  }
  doc.session().removeAllFromViews();
}

void saveFile(MainWindow& window) {
  CTarveluneDoc& doc = window.document();
  // Asked before the save, because a save that succeeds may clear the state, and the message below
  // could then no longer tell the two cases apart.
  const bool changed = doc.session().needsSave();
  // When the save does not succeed the function ends without a message of its own, so the user is
  // not told that the case is saved.
  if (!doc.storage().saveCase(false, true, true)) return;
  tell(window, changed ? tr("The case is saved.")
                       : tr("Nothing to save: the case has not changed since it was saved."));
}

void selectVersion(MainWindow& window) { window.document().storage().showVersionSelectDialog(); }

// The lock's toggle would lock a version that is open for editing. A version that was exported
// or printed holds what went to the lab and the surgeon: it is opened for changes only when asked.
void unlockVersion(MainWindow& window) {
  CTarveluneDoc& doc = window.document();
  // The lock is what it lifts; a case that may not be changed keeps it.
  if (refuseChangeOfCase(doc, QCoreApplication::translate("Message", "unlock Version"), false))
    return;
  // The same index serves the checks and the command at the end, so the version that is unlocked
  // is the one whose lock and export mark were looked at.
  const int index = doc.session().getActiveVersionIndex();
  const ON_Layer* version = doc.session().model().getVersionLayer(index);
  if (!version || !version->m_locked) {
    tell(window, tr("This version is open for changes already."));
    return;
  }
  // Just the exact text "true" brings up the question. A version without the attribute, or with
  // another value in it, is unlocked at once.
  if (attributeText(version, "export") == "true" &&
      doc.prompts()
              .show({.text = QCoreApplication::translate(
                         "Message",
                         "This version was exported or printed: its plans and files were made "
                         "from it, and a change would no longer match them. Unlock it for "
                         "changes all the same?"),
                     .title = QCoreApplication::translate("Message", "unlock Version"),
                     .icon = QMessageBox::Warning,
                     .buttons = QMessageBox::Yes | QMessageBox::No,
                     .defaultButton = QMessageBox::No})
              .button != QMessageBox::Yes) {
    return;
  }
  doc.executeCommand(oxaGuiCommand::eUnlockLayer, index);
}

void copyStentPrevious(MainWindow& window) {
  window.document().templateWorkflow().copyStentFromPreviousVersion();
}

void menuSlot1(MainWindow& window) {
  writeTestGrid();
  vtkView_1& view = window.viewGrid().volumeView();
  view.toggleLights();
  // Switching the lights draws nothing by itself here; the request has the 3-D view show the
  // change. The message then asks the view for its state after the switch, so it names the new
  // one.
  window.document().ui().request(Refresh::Render3D);
  tell(window, view.lightsOn() ? tr("The 3-D view's lights are on.")
                               : tr("The 3-D view's lights are off."));
}

void menuSlot2(MainWindow& window) {
  window.document().caseDialogs().showObjectChooser(window.menus().chosenEntryPlace());
}

void menuSlot3(MainWindow& window) {
  CTarveluneDoc& doc = window.document();
  if (!activeOrTell(window)) return;
  doc.sliceViews().resetViewCameras(false);
  doc.ui().request(Refresh::RenderAll);
  tell(window, tr("The views show the whole case again."));
}

void menuSlotChangeLanguage(MainWindow& window) {
  chooseUserInterfaceLanguage(window.document().application(), window.menus().chosenEntryPlace());
}

// The jaw decides which objects the case shows and plans, and the case is saved with it at once:
// not without asking. The description, which the title shows, takes the new jaw's letters.
void jawToggle(MainWindow& window) {
  CTarveluneDoc& doc = window.document();
  CaseSession& session = doc.session();
  // A jaw other than kUpperJaw counts as the lower one, so the toggle then leads to the upper jaw.
  // The question and the new value both follow from this one flag and cannot disagree.
  const bool toLower = session.currentJaw() == kUpperJaw;
  const QString text =
      toLower ? QCoreApplication::translate("Message",
                                            "Plan this case for the lower jaw in place of the "
                                            "upper jaw? The case is saved so at once.")
              : QCoreApplication::translate("Message",
                                            "Plan this case for the upper jaw in place of the "
                                            "lower jaw? The case is saved so at once.");
  if (doc.prompts()
          .show({.text = text,
                 .title = QCoreApplication::translate("Message", "toggle Jaw"),
                 .icon = QMessageBox::Question,
                 .buttons = QMessageBox::Yes | QMessageBox::No,
                 .defaultButton = QMessageBox::No})
          .button != QMessageBox::Yes) {
    return;
  }
  const int jaw = toLower ? kLowerJaw : kUpperJaw;
  session.setCurrentJaw(jaw);
  oxaDocument& model = session.model();
  // An empty description stays empty instead of gaining letters. This has to come before the title
  // is updated, which would otherwise still show the old jaw's letters.
  if (const QString description = model.getOwnersDescription(); !description.isEmpty())
    model.setOwnersDescription(withJawLetters(description, jaw));
  doc.loading().updateCaseTitle();
  // Set before the save, so that the session counts as changed when saveCase looks at it.
  session.SetModifiedFlag(true);
  doc.storage().saveCase(false, true, true);
}

void newHisto(MainWindow& window) {
  CTarveluneDoc& doc = window.document();
  // The histogram goes into the volume file, which a damaged case keeps as it is.
  if (doc.storage().refuseIfDamaged(tr("recompute Histogram"))) return;
  oxaVolumeData* volume = getVolumeData(doc.session().model());
  if (!volume) {
    tell(window, tr("The case has no CT to compute a histogram of."));
    return;
  }
  CaseSession& session = doc.session();
  volume->computeHistogram();
  session.serializeSettings(true);
  // The success test below relies on this flag: a session that was not marked would look saved
  // even where nothing had been written.
  session.SetModifiedFlag(true);
  // A case open for viewing only is not saved, and says so by staying modified.
  const bool saved = doc.storage().saveVolumeAsync(true) &&
                     doc.storage().saveCase(false, true, true) && !session.isModified();
  tell(window, saved ? tr("The CT's histogram was computed anew, and the case saved with it.")
                     : tr("The CT's histogram was computed anew; the case is not saved yet."));
}

void changeScaleOf2DImage(MainWindow& window) {
  window.document().volumeRendering().pictures().changeScaleOf2dImage();
}

void enable3dMove(MainWindow& window) {
  CTarveluneDoc& doc = window.document();
  if (!activeOrTell(window)) return;
  // Fetched again because activeOrTell gives a const pointer, and the box has to move the surface.
  oxaPolyData* object = doc.selection().getActivePolyData();
  if (!MeshDisplay::of(object)) {
    tell(window,
         tr("%1 is not shown in the 3-D view, so it cannot be moved there.").arg(nameOf(*object)));
    return;
  }
  // The answer is the box's state after the toggle: the first call makes the box and gives true,
  // the second puts it away and gives false.
  const bool on = window.menus().freeMoveBoxes().toggle(*object);
  tell(window,
       on ? tr("Drag the box around %1 in the 3-D view to move it freely.").arg(nameOf(*object))
          : tr("The box that moves %1 is put away.").arg(nameOf(*object)));
}

void hideElement(MainWindow& window) {
  CTarveluneDoc& doc = window.document();
  if (const oxaPolyData* object = activeOrTell(window)) {
    push(doc, std::make_unique<oxaUndoHideShow>(doc, *object, UndoHide));
    tell(window, tr("%1 is hidden; \"showElements\" shows it again.").arg(nameOf(*object)));
  }
}

void resetElementTrafo(MainWindow& window) {
  CTarveluneDoc& doc = window.document();
  if (const oxaPolyData* object = activeOrTell(window)) {
    // The command gets the present transformation and the one to set in its place. A surface
    // dragged 5 units along x holds that shift; the step replaces it with the identity, and Undo
    // puts the 5 units back.
    push(doc, std::make_unique<oxaUndoXForm>(doc, object->ModelObjectId(),
                                             getObjectUserDataXform(object), ON_Xform::Identity(),
                                             QStringLiteral("reset Element trafo")));
    tell(window, tr("%1 stands where its file placed it, without the moves made since; Undo "
                    "brings them back.")
                     .arg(nameOf(*object)));
  }
}

void showElements(MainWindow& window) {
  CTarveluneDoc& doc = window.document();
  int shown = 0;
  for (const oxaPolyData* object : doc.session().model().getPolyDataList(Scope::CurrentVersion)) {
    const MeshDisplay* display = MeshDisplay::of(object);
    // A surface without a display in the 3-D view is passed over, and so is one that is visible,
    // which would otherwise cost the user an Undo that changes nothing.
    if (display && !display->viewActor()->GetVisibility()) {
      push(doc, std::make_unique<oxaUndoHideShow>(doc, *object, UndoShow));
      ++shown;
    }
  }
  // Three wordings by count: with two surfaces hidden out of five, shown is 2 and the last one is
  // used with that number.
  tell(window, shown == 0   ? tr("No object of this version is hidden.")
               : shown == 1 ? tr("The hidden object is shown again.")
                            : tr("The %1 hidden objects are shown again.").arg(shown));
}
