// The commands and menu rows of the scan steps: the model scan, the wax-up, the template scan
// and the user mesh.
#include "planning/alignment/scan_alignment.h"

#include <vtkPolyData.h>
#include <QCoreApplication>
#include <QStringList>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "catalogue/pol_meshes.h"
#include "implants/implant.h"
#include "implants/implant_lookups.h"
#include "planning/account_settings.h"
#include "planning/alignment/scan_kind.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_bounds.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/commands/command_router.h"
#include "planning/display/display_state.h"
#include "planning/import/importers.h"
#include "planning/objects/case_objects.h"
#include "planning/objects/import_placement.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/views/window_level.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "support/gui/waiting.h"
#include "support/prompts/user_prompts.h"
#include "support/texts/texts.h"

namespace {

using enum oxaGuiCommand;

// The help text that tells the user to unlock the object first.
constexpr int kObjectLockedHelp = 9;

// Translates when called. The kinds below hold texts that are only marked for translation, so each
// must be passed here with the context it was marked with: "Object" for the caption, "Message" for
// the others.
QString tr(const char* context, const char* text) {
  return QCoreApplication::translate(context, text);
}

}  // namespace

// --- The steps of the model scan and the wax-up ---

namespace {

// Gives the one description of the model scan's step, which the shared code reads instead of
// asking which scan it handles. It is static because the commands keep a reference to it long
// after registration; a local object would leave them with a dangling one.
const ScanAlignment::ScanKind& modelKind() {
  // The getters and setters are member pointers, called later on the case's own CaseObjects and
  // DisplayState, so nothing here is tied to one case. Designated initialisers must keep the order
  // in which the fields are declared. `faltrumFlag` must match the bit that
  // applyFaltrumFitTransform tests for the same object.
  static const ScanAlignment::ScanKind kind{
      .step = PRCommon,
      .import = PRCommonImport,
      .align = PRCommonAlign,
      .fit = PRCommonFitDoFit,
      .object = &CaseObjects::getModel,
      .partner = &CaseObjects::getWaxup,
      .objectName = getModelObjectName,
      .deleteText = MessageId::msg_DeleteModel,
      .deleteTitle = MessageId::msg_DeleteModel_title,
      .polygons = 250000,
      .caption = QT_TRANSLATE_NOOP("Object", "Model"),
      .faltrumFlag = 1,
      .samePlacementText = QT_TRANSLATE_NOOP("Message", "Use the waxup placement for model ?"),
      .samePlacementTitle = QT_TRANSLATE_NOOP("Message", "Model and Waxup same CooSys"),
      .remoteText = QT_TRANSLATE_NOOP("Message",
                                      "You are bound to a remote session. Please close the "
                                      "remote session to import a model scan."),
      .pyramidText = QT_TRANSLATE_NOOP(
          "Message", "Please insert and position the pyramid prior to inserting a model scan."),
      .lockedText = QT_TRANSLATE_NOOP(
          "Message",
          "The model scan is locked in its place, so no other is imported in its stead: unlock "
          "it with the lock button of the object panel first."),
      .setShow = &DisplayState::setShowCommon,
      .setMoveAllowed = &DisplayState::setMoveModelAllowed};
  return kind;
}

// The wax-up's counterpart, with the same lifetime rule. The two kinds name each other as partner,
// which lets runScanStep offer either scan the placement of the other.
const ScanAlignment::ScanKind& waxupKind() {
  static const ScanAlignment::ScanKind kind{
      .step = PRWaxup,
      .import = PRWaxupImport,
      .align = PRWaxupAlign,
      .fit = PRWaxupFitDoFit,
      .object = &CaseObjects::getWaxup,
      .partner = &CaseObjects::getModel,
      .objectName = getWaxupObjectName,
      .deleteText = MessageId::msg_DeleteWaxup,
      .deleteTitle = MessageId::msg_DeleteWaxup_title,
      .polygons = 125000,
      .caption = QT_TRANSLATE_NOOP("Object", "Wax up"),
      .faltrumFlag = 2,
      .samePlacementText = QT_TRANSLATE_NOOP("Message", "Use the model placement for waxup ?"),
      .samePlacementTitle = QT_TRANSLATE_NOOP("Message", "Model and waxp same CooSyS"),
      .remoteText = QT_TRANSLATE_NOOP("Message",
                                      "You are bound to a remote session. Please close the "
                                      "remote session to import a waxup."),
      .pyramidText = QT_TRANSLATE_NOOP(
          "Message", "Please insert and position the pyramid prior to inserting a wax up scan."),
      .lockedText = QT_TRANSLATE_NOOP(
          "Message",
          "The wax-up scan is locked in its place, so no other is imported in its stead: unlock "
          "it with the lock button of the object panel first."),
      .setShow = &DisplayState::setShowWaxup,
      .setMoveAllowed = &DisplayState::setMoveWaxupAllowed};
  return kind;
}

}  // namespace

// Goes straight to the shared delete-or-import path. The remote session and brick checks made by
// the import command, and its display changes afterwards, are not part of this call.
void ScanAlignment::runModelStep() { runScanStep(modelKind()); }

void ScanAlignment::runWaxupStep() { runScanStep(waxupKind()); }

// The commands registered from here capture `this`, so this object must live as long as the router
// may run them.
void ScanAlignment::addCommands() {
  addScanCommands(modelKind());
  addScanCommands(waxupKind());
  addTemplateScanCommands();
  addUserMeshAlignment();
}

// One call either deletes or imports, never both: replacing a template takes one call to remove
// the old and a second to bring in the new.
void ScanAlignment::toggleTemplateObject() {
  CaseObjects& objects = m_doc.objects();
  if (oxaPolyData* scan = objects.getTemplateSurface()) {
    const auto answer =
        m_doc.prompts().ask(tr("ObjectTemplate", "Would you like to delete the template?"),
                            tr("ObjectTemplate", "Delete template"));
    if (answer == QMessageBox::Yes)
      m_doc.executeCommand(eDeleteObject, kCommandToggle, scan->ModelObjectId());
    // Returns whatever the answer was, so a refused deletion does not run on into an import.
    return;
  }
  // The result is not passed on; a caller finds out whether a template is there by asking
  // getTemplateSurface() again.
  m_doc.importers().importMeshFile(getTemplateObjectName(m_doc.session().currentJaw()), -1, 0,
                                   false, {}, true, true, true);
}

// The scan of a template: a step and an import; its fit needs no object of its own.
void ScanAlignment::addTemplateScanCommands() {
  CommandRouter& commands = m_doc.commands();
  commands.add({PRTemplate,
                [this](Command& command) {
                  DisplayState& display = m_doc.display();
                  // Opening and closing both pass through here. Unlike the steps of the other two
                  // scans, closing this one also hides its object, since both display switches
                  // follow `command.on`.
                  m_doc.workflow().openProcessStep(PRTemplate, command.on);
                  display.setMoveTemplateAllowed(command.on);
                  display.setShowTemplate(command.on);
                  if (!command.on) return Ending::Finish;
                  m_doc.sliceViews().setSliceViewMode(kAlongObject, true);
                  // The step opens without a template too; then there is just nothing to activate.
                  if (oxaPolyData* scan = m_doc.objects().getTemplateSurface()) {
                    m_doc.selection().activateObject(scan, true, true);
                    m_doc.ui().request(Refresh::MiddleToolbars);
                  }
                  m_doc.help().showHelpIfEnabled(PRTemplate);
                  return Ending::Finish;
                },
                [this] { return m_doc.stepBar().getActiveCommand() == PRTemplate; }});
  commands.add({PRTemplateImport, [this](Command&) {
                  // Asked before anything is touched, so a refusal leaves an existing template and
                  // the display as they were.
                  if (m_doc.importers().refusedInRemoteSession(kTemplateImportRefused)) {
                    return Ending::Stop;
                  }
                  toggleTemplateObject();
                  // The toggle may have deleted, imported or done nothing, so the object is looked
                  // up afresh. It is there after an import or a declined deletion, and the display
                  // is set up for it; after a deletion or an import that brought nothing, the
                  // display is left alone.
                  if (m_doc.objects().getTemplateSurface()) {
                    m_doc.sliceViews().setSliceViewMode(kAlongObject, true);
                    m_doc.display().setMoveTemplateAllowed(true);
                    m_doc.display().setShowTemplate(true);
                  }
                  return Ending::Finish;
                }});
}

// The plus button's rough fit places the active added mesh by point pairs, as the scans' are.
void ScanAlignment::addUserMeshAlignment() {
  m_doc.commands().add({PlusButtonCoarseFit, [this](Command&) {
                          // A matching already under way is left undisturbed: a second start would
                          // hide another mesh and hand it to the same window.
                          if (m_doc.window().isPointMatching()) return Ending::Finish;
                          m_doc.help().hideHelpWindow();
                          oxaPolyData* mesh = m_doc.objects().getActiveUserDefinedMesh();
                          if (!mesh) return Ending::Finish;
                          // The help window was hidden above, so the text about the lock has to be
                          // shown after that, not before.
                          if (m_doc.objects().isPositionLocked(mesh)) {
                            m_doc.help().showHelpForMode(kObjectLockedHelp);
                            return Ending::Finish;
                          }
                          // Everything that can end the command early lies above this line. A
                          // missing or locked mesh therefore leaves wax-up editing running and the
                          // mesh visible.
                          m_doc.anatomy().endWaxupEditing();
                          m_doc.selection().setObjectVisible(mesh, false);
                          m_doc.window().showNPointMesh(mesh);
                          m_doc.help().showHelpIfEnabled(PlusButtonCoarseFit);
                          return Ending::Finish;
                        }});
}

// Registers the step, import, point matching and fine fit of one kind. The lambdas hold `kind` by
// reference and run long after this returns, so pass only a description with static storage, as
// modelKind() and waxupKind() give.
void ScanAlignment::addScanCommands(const ScanKind& kind) {
  CommandRouter& commands = m_doc.commands();
  commands.add({kind.step,
                [this, &kind](Command& command) {
                  DisplayState& display = m_doc.display();
                  // Runs for opening and closing alike, and permission to move the scan follows
                  // `command.on`. Showing comes after the early return, so closing the step takes
                  // away the permission but does not hide the scan.
                  m_doc.workflow().openProcessStep(kind.step, command.on);
                  (display.*kind.setMoveAllowed)(command.on);
                  // The wax-up's step also places its virtual teeth: `JawAnatomy` takes part in
                  // its preparation.
                  if (!command.on) return Ending::Finish;
                  (display.*kind.setShow)(true);
                  m_doc.sliceViews().setSliceViewMode(kAlongObject, true);
                  // Looked up on each run and not captured, because the scan may have been deleted
                  // or replaced since the commands were registered.
                  if (oxaPolyData* scan = (m_doc.objects().*kind.object)()) {
                    m_doc.selection().activateObject(scan, true, true);
                    m_doc.ui().request(Refresh::MiddleToolbars);
                  }
                  m_doc.help().showHelpIfEnabled(kind.step);
                  return Ending::Finish;
                },
                [this, &kind] { return m_doc.stepBar().getActiveCommand() == kind.step; }});

  commands.add({kind.import, [this, &kind](Command&) {
                  if (m_doc.importers().refusedInRemoteSession(kind.remoteText)) {
                    return Ending::Stop;
                  }
                  CaseObjects& objects = m_doc.objects();
                  // In this edition runScanStep ends by giving the new scan the brick's placement.
                  // Without a brick there would be none to take and the scan would stay where the
                  // import put it, so the user is sent to insert the brick first.
                  if (m_doc.account().edition.isFaltrumEdition() &&
                      !objects.getLegoBrick(m_doc.session().currentJaw())) {
                    m_doc.prompts().show({.text = tr("Message", kind.pyramidText),
                                          .title = tr("Message", "Faltrum"),
                                          .buttons = QMessageBox::Yes});
                    return Ending::Finish;
                  }
                  m_doc.help().hideHelpWindow();
                  // The button is lit and released around the call, not inside it: runScanStep
                  // returns early for a locked scan, a declined deletion or a failed import, and
                  // each of these still comes back to the release below.
                  m_doc.stepBar().setSubmenuButtonState(kind.import, true, false);
                  runScanStep(kind);
                  m_doc.stepBar().setSubmenuButtonState(kind.import, false, false);
                  // Whether a scan exists now depends on what happened inside. If the user agreed
                  // to delete the model, this is null and nothing is shown; if the user declined,
                  // the old scan is still there and is shown and activated just like a new one.
                  if (oxaPolyData* scan = (objects.*kind.object)()) {
                    (m_doc.display().*kind.setShow)(true);
                    m_doc.sliceViews().setSliceViewMode(kAlongObject, true);
                    (m_doc.display().*kind.setMoveAllowed)(true);
                    m_doc.selection().activateObject(scan, true, true);
                    m_doc.help().showHelpIfEnabled(kind.import);
                  }
                  return Ending::Finish;
                }});

  commands.add({kind.align, [this, &kind](Command&) {
                  if (m_doc.window().isPointMatching()) return Ending::Finish;
                  // The two kinds share this command, but only the wax-up can be open in the chart
                  // or under editing, so the extra steps hang on this flag.
                  const bool waxup = kind.step == PRWaxup;
                  JawAnatomy& anatomy = m_doc.anatomy();
                  if (waxup) {
                    m_doc.help().hideHelpWindow();
                    // The chart's rings would take the picks of the matching.
                    if (anatomy.isEditingActiveObject()) {
                      // The editing mode is switched off first and its chart closed after it. This
                      // happens before the scan is looked up, so the chart closes even if there
                      // turns out to be no scan to match.
                      m_doc.runGuiCommand(DigitalWaxup, kCommandOff, ON_nil_uuid, NoGuiCommand);
                      anatomy.closeWaxupChart();
                    }
                  }
                  oxaPolyData* scan = (m_doc.objects().*kind.object)();
                  if (!scan) return Ending::Finish;
                  // Matching by point pairs would move the scan, so a locked one is turned away
                  // here, before it is hidden.
                  if (m_doc.objects().isPositionLocked(scan)) {
                    m_doc.help().showHelpForMode(kObjectLockedHelp);
                    return Ending::Finish;
                  }
                  // Left until a movable scan is certain, so that a refused command does not end
                  // the editing.
                  if (waxup) anatomy.endWaxupEditing();
                  m_doc.selection().setObjectVisible(scan, false);
                  m_doc.window().showNPointMesh(scan);
                  m_doc.help().showHelpIfEnabled(kind.align);
                  return Ending::Finish;
                }});

  // The scan is passed on unchecked and may be null, so whatever is assigned to `fineFitPicked`
  // has to cope with that. The member is read at each run, which lets a function set after
  // registration take effect. A state of 0 fits after asking, 1 or more without.
  commands.add({kind.fit, [this, &kind](Command& command) {
                  fineFitPicked((m_doc.objects().*kind.object)(), command.state >= 1);
                  return Ending::Finish;
                }});
}
