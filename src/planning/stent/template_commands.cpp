/*
 * Registers the commands of the template design step with the document's command router and holds
 * the small helpers that their handlers share. A guard settles a button's state first, and the
 * handler then acts on `command.on`. Handlers reach the design through `getStent`, and the tools
 * that begin something new end the current element first. Edits that can be undone are wrapped in
 * an `UndoStentOp` and pushed onto the workflow's undo stack, while a change of tool, the lock and
 * the finish clear that stack.
 */
#include <vtkCamera.h>
#include <vtkRenderer.h>

#include <QCoreApplication>
#include <QMessageBox>
#include <optional>

#include "casefile/objects/poly_data.h"
#include "dialogs/input_dialogs.h"
#include "guide/design/design_picking.h"
#include "guide/stent.h"
#include "implants/implant.h"
#include "planning/application_services.h"
#include "planning/case/case_session.h"
#include "planning/commands/command_router.h"
#include "planning/display/display_state.h"
#include "planning/export/exports.h"
#include "planning/import/importers.h"
#include "planning/objects/case_objects.h"
#include "planning/refresh_queue.h"
#include "planning/stent/template_workflow.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "support/dental/surgical_kits.h"
#include "support/dental/template_elements.h"
#include "support/gui/waiting.h"
#include "support/prompts/kit_notices.h"
#include "support/prompts/user_prompts.h"
#include "support/texts/strings.h"
#include "views/view.h"

namespace {

using enum oxaGuiCommand;

// The context is an argument because the texts here belong to several: "Message",
// "StentConstruction" and "UndoStentStep". A text without a translation comes back as it was
// given, so the English wording is also the fallback.
QString tr(const char* context, const char* text) {
  return QCoreApplication::translate(context, text);
}

// A template from a file that its export will refuse is told so as it comes in, not only once the
// user would print it.
void tellWhyTheImportedTemplateGetsNoFile(CTarveluneDoc& doc) {
  const std::optional<QString> fault = doc.exports().untriedTemplateFileFault();
  // Two answers stay silent: no value at all, and a value that is an empty text. Only a text with
  // words in it goes into the warning.
  if (!fault || fault->isEmpty()) return;
  doc.prompts().show(
      {.text = tr("Message", "The template was imported, but its export writes no file of it: %1")
                   .arg(*fault),
       .title = tr("Message", "Template Import"),
       .icon = QMessageBox::Warning});
}

// Every implant but the fixation pins uses the Tandel kit, and there is one.
bool allImplantsUseKit95(const std::vector<oxaImplant*>& implants) {
  bool tandel = false;
  for (const oxaImplant* implant : implants) {
    // Pins are passed over before their kit is looked at, so a pin with another kit does not spoil
    // the answer. Two Tandel implants and one pin give true; a lone pin or an empty list leaves
    // `tandel` false.
    if (implant->isPifFixationPin()) continue;
    if (implant->getSurgicalKitEnum() != oxaSurgicalKit::Travex_Tandel) return false;
    tandel = true;
  }
  return tandel;
}

// Ties a tool's command to the kind of element it draws. `addElementTools` walks the table below
// twice, once for the handlers and once for the guards, so a new row gets both.
struct ElementCommand {
  oxaGuiCommand id;
  oxaListOfStentConstructionSubProcesses kind;
};

constexpr ElementCommand kElementCommands[] = {
    {StentClamps, Clamp},
    {StentBuccalWire, BuccalWire},
    {StentLingualWire, LingualWire},
    {StentArcs, Bridge},
    {StentMucosaSupport, MucosaSupport},
    {StentTrimRegion, TrimRegion},
    {StentSleeveSupport, SleeveSupport},
    {StentName, Label},
};

// One button press as data: the command, the design's method to call and the signed amount to
// pass. It fits only methods that take one double and return a bool.
struct DimensionStep {
  oxaGuiCommand id;
  bool (oxaStent::*change)(double);
  double step;
};

// Each Next row has a Prev row with the same method and the opposite step, so that one press of
// each cancels out, as 0.25 and -0.25 do. Keep the pairs equal when a step is changed.
constexpr DimensionStep kDimensionSteps[] = {
    {StentClampFootDiamNext, &oxaStent::changeFootRadius, 0.05},
    {StentBuccalWireFootDiamNext, &oxaStent::changeFootRadius, 0.05},
    {StentLingualWireFootDiamNext, &oxaStent::changeFootRadius, 0.05},
    {StentClampFootDiamPrev, &oxaStent::changeFootRadius, -0.05},
    {StentBuccalWireFootDiamPrev, &oxaStent::changeFootRadius, -0.05},
    {StentLingualWireFootDiamPrev, &oxaStent::changeFootRadius, -0.05},
    {StentFootDistanceNext, &oxaStent::changeFootDistance, 0.25},
    {StentFootDistancePrev, &oxaStent::changeFootDistance, -0.25},
    {StentClampTubeDiamNext, &oxaStent::changeTubeRadius, 0.05},
    {StentBuccalWireTubeDiamNext, &oxaStent::changeTubeRadius, 0.05},
    {StentLingualWireTubeDiamNext, &oxaStent::changeTubeRadius, 0.05},
    {StentArcDiamNext, &oxaStent::changeTubeRadius, 0.05},
    {StentClampTubeDiamPrev, &oxaStent::changeTubeRadius, -0.05},
    {StentBuccalWireTubeDiamPrev, &oxaStent::changeTubeRadius, -0.05},
    {StentLingualWireTubeDiamPrev, &oxaStent::changeTubeRadius, -0.05},
    {StentArcDiamPrev, &oxaStent::changeTubeRadius, -0.05},
    {StentMucosaSupportThicknessNext, &oxaStent::changeHeight, 0.1},
    {StentMucosaSupportThicknessPrev, &oxaStent::changeHeight, -0.1},
    {StentSleeveSupportTopThicknessNext, &oxaStent::changeTopThickness, 0.25},
    {StentSleeveSupportTopThicknessPrev, &oxaStent::changeTopThickness, -0.25},
    {StentSleeveSupportBottomThicknessNext, &oxaStent::changeBotThickness, 0.25},
    {StentSleeveSupportBottomThicknessPrev, &oxaStent::changeBotThickness, -0.25},
    {StentSleeveSupportOvalityNext, &oxaStent::changeOvality, 0.25},
    {StentSleeveSupportOvalityPrev, &oxaStent::changeOvality, -0.25},
};

// A design tool's button turns its tool off when it is the design's current one and on otherwise,
// whatever state it sends.
void addModeGuard(CTarveluneDoc& doc, TemplateWorkflow& workflow, oxaGuiCommand id,
                  oxaListOfStentConstructionSubProcesses kind) {
  // `workflow` is held by reference and must live as long as the guard stays registered; `kind` is
  // copied.
  doc.commands().guard(id, [&workflow, kind](Command& command) {
    const oxaStent* stent = workflow.getStent(false);
    // Without a design no kind can be current, so the state becomes on. With the clamps current, a
    // press on the clamps gives off and a press on the arcs gives on.
    command.state = stent && stent->currentKind == kind ? kCommandOff : kCommandOn;
    return true;
  });
}

// A given text is the label, as when a script gives it; otherwise the user is asked, with the
// present label to start from. A cancelled question keeps it.
void askForLabel(CTarveluneDoc& doc, oxaStent& stent, const QString& given) {
  const QString label =
      !given.isEmpty()
          ? given
          : InputDialogs::getText(
                tr("StentConstruction", "Please enter the label to be imprinted on the template."),
                stent.getLabel(), true);
  // An empty answer and a label that `setLabel` reports as not set both end here, so the toolbars
  // are refreshed only after a real change.
  if (label.isEmpty() || !stent.setLabel(label)) return;
  doc.ui().request(Refresh::MiddleToolbars);
}

// The direction from the 3-D view's focal point towards its camera: the direction in which the
// template is put on as the user sees the jaw.
std::optional<Vec3d> viewingDirection(const CTarveluneDoc& doc) {
  // Any link of the chain may be missing, the view, its renderer or its camera; each null is
  // carried on to the one test below.
  const CTarveluneView* view = doc.sliceViews().getVolumeView();
  vtkRenderer* renderer = view ? view->getRenderer() : nullptr;
  vtkCamera* camera = renderer ? renderer->GetActiveCamera() : nullptr;
  if (!camera) return std::nullopt;
  const double* projection = camera->GetDirectionOfProjection();
  // VTK's direction of projection runs from the camera to the focal point, hence the minus signs.
  // A camera at (0, 0, 10) that looks at the origin projects along (0, 0, -1), which gives (0, 0,
  // 1) here.
  const Vec3d towardsCamera{-projection[0], -projection[1], -projection[2]};
  // A vector of no length has no direction, and normalizing it would divide by zero.
  if (towardsCamera.length() < 1e-12) return std::nullopt;
  return towardsCamera.normalized();
}

// What undo names the deletion of the current element's last point: the element itself where it
// goes whole, as a clamp or an element of one point does.
QString deletionText(oxaStent& stent) {
  // Must be asked before the deletion runs, as it reads the current element and whether it has a
  // current point.
  const StentElement* element = stent.getCurrentElement();
  const int kind = oxaStent::getElementKindOfObject(element);
  // The element's number is the first run of digits in its name.
  const int number = element ? extractFirstNumber(element->type).toInt() : 0;
  // A number of 0 means that the name held no digits or that there is no element. Then, as when a
  // single point is current, 0 is passed on and the text does not speak of a whole numbered
  // element.
  const bool whole = element && number > 0 && !stent.hasCurrentPoint();
  const QString text = getUndoDeleteElementText(TemplateElement(kind), whole ? number : 0);
  return text.isEmpty() ? tr("UndoStentStep", "the deletion of the contact point.") : text;
}

}  // namespace

// The element is committed while its kind is still set; only then is the kind reset. The other
// order would commit with no kind active.
void TemplateWorkflow::endElement(oxaStent& stent) {
  stent.commitCurrentElement();
  stent.setElementType(NoProcess);
}

void TemplateWorkflow::addCommands() {
  addStepCommands();
  addElementTools();
  addElementBrowsing();
  addDesignEdits();
  addFinishCommand();
}

void TemplateWorkflow::addStepCommands() {
  CommandRouter& commands = m_doc.commands();
  // The last function given to `add` tells whether the command counts as on: here, whether the
  // design is the workflow's current step.
  commands.add({StentDesign,
                [this](Command& command) {
                  if (allImplantsUseKit95(m_doc.objects().getJawImplantList()))
                    showTandelKitNotice(m_doc.prompts());
                  openDesignStep(command.on);
                  return Ending::Finish;
                },
                [this] { return m_doc.workflow().getCurrentGuiCommand() == StentDesign; }});

  commands.add({StentImport, [this](Command&) {
                  // The refusal comes before anything is touched, so a refused import leaves help,
                  // views and display as they were.
                  if (m_doc.importers().refusedInRemoteSession(kTemplateImportRefused)) {
                    return Ending::Stop;
                  }
                  m_doc.help().hideHelpWindow();
                  const bool imported = insertStentSurface(nullptr, false);
                  // Asks for a template in the case, not for the success of this import: after a
                  // failed one, a template that was there before is still shown and can be moved.
                  if (m_doc.objects().getStentSurface()) {
                    m_doc.sliceViews().setSliceViewMode(2, true);
                    m_doc.display().setMoveStentAllowed(true);
                    m_doc.display().setShowStent(true);
                  }
                  // Only a template that has just come in is checked, and after the display is
                  // set, so that the user sees it behind the warning.
                  if (imported) tellWhyTheImportedTemplateGetsNoFile(m_doc);
                  return Ending::Finish;
                }});

  commands.add({StentSetup, [this](Command& command) {
                  m_doc.help().hideHelpWindow();
                  m_doc.stepBar().setSubmenuButtonState(StentSetup, command.on, false);
                  return Ending::Finish;
                }});
}

// One tool a kind of element: its button starts the kind, or ends it when it is the current one.
void TemplateWorkflow::addElementTools() {
  CommandRouter& commands = m_doc.commands();
  // The guards registered at the end of this method decide `command.on`: on for a kind that is not
  // current, off for the one that is. With the clamps current, the arcs' button ends the clamp and
  // starts a bridge, while the clamps' button only ends the clamp.
  for (const auto& [id, kind] : kElementCommands) {
    commands.add({id,
                  [this, id, kind](Command& command) {
                    oxaStent* stent = getStent();
                    m_doc.help().hideHelpWindow();
                    m_doc.stepBar().setSubmenuButtonState(id, command.on, false);
                    if (!stent) return Ending::Stop;
                    // Runs for on and off alike: whichever element was being drawn is committed
                    // before another kind can start.
                    endElement(*stent);
                    // The steps on the stack belong to the tool that was just ended, so undo does
                    // not reach back across a change of tool.
                    m_doc.workflow().clearUndoStacks();
                    // A press that turns the tool off is done here, and so is one made while the
                    // design cannot be edited: the old element is ended and no new one begins.
                    if (!command.on || !designStepAvailable()) return Ending::Finish;
                    m_designShown = true;
                    if (kind == Clamp || kind == SleeveSupport) {
                      stent->activateElementKind(kind);
                    } else {
                      // The second argument is false here and true where the user agrees to a new
                      // mucosal support: picking the tool does not by itself ask for a further
                      // element.
                      stent->selectElement(kind, false, true);
                    }
                    // Asked once the label element is selected and before the design is stored, so
                    // that the stored design carries the new text.
                    if (kind == Label) askForLabel(m_doc, *stent, command.text);
                    m_doc.help().showHelpIfEnabled(id);
                    storeDesign();
                    return Ending::Finish;
                  },
                  [this, kind] {
                    // The same test as in `addModeGuard`. The two must agree, or a button shown as
                    // on would be switched on again instead of off.
                    const oxaStent* stent = getStent(false);
                    return stent && stent->currentKind == kind;
                  }});
  }
  for (const auto& [id, kind] : kElementCommands) addModeGuard(m_doc, *this, id, kind);
}

void TemplateWorkflow::addElementBrowsing() {
  CommandRouter& commands = m_doc.commands();
  for (const auto& [id, direction] :
       {std::pair{StentDesignActivateNext, 1}, std::pair{StentDesignActivatePrev, -1}}) {
    commands.add({id, [this, direction](Command&) {
                    oxaStent* stent = getStent();
                    if (!stent) return Ending::Stop;
                    // At the end of the mucosal supports the next one is a new one, if wanted.
                    const int enough = direction > 0 ? 2 : 1;
                    // Going forward takes two supports and going back takes one. With a single
                    // support, next asks for a new one because 1 < 2, while previous asks only if
                    // the current support is at that end. Other kinds skip the question and just
                    // move on.
                    if (stent->currentKind == MucosaSupport &&
                        (stent->isCurrentElementAtEnd(direction) ||
                         stent->countElementsOfType(MucosaSupport) < enough)) {
                      const auto answer = m_doc.prompts().ask(
                          tr("StentConstruction", "Create a new mucosal support?"),
                          tr("StentConstruction", "New mucosal support"));
                      // The step is tested after the answer, since the design may have stopped
                      // being editable while the question stood open.
                      if (answer == QMessageBox::Yes && designStepAvailable()) {
                        stent->selectElement(MucosaSupport, true, true);
                        storeDesign();
                      }
                      return Ending::Stop;
                    }
                    stent->activateAdjacentElement(direction);
                    return Ending::Stop;
                  }});
  }
}

// The working direction, the deletion of the last point and the design's lock.
void TemplateWorkflow::addDesignEdits() {
  CommandRouter& commands = m_doc.commands();
  addModeGuard(m_doc, *this, StentWorkingDir, WorkingDir);
  commands.guard(StentLock, [this](Command& command) {
    if (command.state != kCommandToggle) {
      command.state = kCommandOff;
      return true;
    }
    const oxaStent* stent = getStent(false);
    const oxaPolyData* object = m_doc.objects().getStentSurface();
    // The handler of the lock makes the same test for `NoProcess`, so with no kind active the lock
    // of the object stays as it is.
    if (!stent || stent->currentKind == NoProcess) {
      command.state = kCommandOff;
    } else if (!object || !m_doc.objects().isObjectLocked(object)) {
      command.state = kCommandOn;
    }
    return true;
  });

  commands.add({StentWorkingDir, [this](Command& command) {
                  oxaStent* stent = getStent();
                  m_doc.help().hideHelpWindow();
                  if (!stent || !designStepAvailable()) return Ending::Stop;
                  // Undo restores whole designs, so the element is ended before the operation is
                  // made: the design that undo gives back then holds no half-drawn element.
                  endElement(*stent);
                  m_doc.workflow().clearUndoStacks();
                  const std::optional<Vec3d> direction = viewingDirection(m_doc);
                  // Without a camera there is no direction to take. The current element has been
                  // ended and the undo stacks cleared by then.
                  if (!direction) return Ending::Stop;
                  {
                    // The wait cursor lasts as long as this block, which covers the pushed change
                    // but not the storing after it.
                    const CWaitCursor wait;
                    m_doc.stepBar().setSubmenuButtonState(StentWorkingDir, command.on, false);
                    // The view's direction is taken now: a redo gives it again, whatever the
                    // view shows by then.
                    auto op = std::make_unique<UndoStentOp>(
                        *stent,
                        [direction = *direction](oxaStent& design) {
                          // The direction is a copy held by the operation, because the local
                          // optional is gone once the handler returns while the operation stays on
                          // the stack.
                          return design.setWorkingDirection(direction, true);
                        },
                        getUndoInsertElementText(WorkingDir));
                    m_doc.workflow().pushUndoCommand(std::move(op));
                    m_doc.stepBar().setSubmenuButtonState(StentWorkingDir, false, false);
                  }
                  storeDesign();
                  m_doc.help().showHelpIfEnabled(StentWorkingDir);
                  return Ending::Finish;
                }});

  commands.add({StentDeleteLastPoint, [this](Command&) {
                  oxaStent* stent = getStent();
                  // All of these must hold: a design, the design step open, an element that has
                  // points, and a current element. Otherwise nothing is put on the undo stack.
                  if (!stent || m_doc.workflow().getCurrentGuiCommand() != StentDesign ||
                      !stent->hasCurrentElementPoints() || !stent->getCurrentElement()) {
                    return Ending::Stop;
                  }
                  // The undo text is worked out as the operation is built, while the point or
                  // element to be deleted still exists.
                  auto op = std::make_unique<UndoStentOp>(
                      *stent, [](oxaStent& design) { return design.deleteCurrentPointOrElement(); },
                      deletionText(*stent));
                  m_doc.workflow().pushUndoCommand(std::move(op));
                  return Ending::Finish;
                }});

  commands.add({StentLock, [this](Command& command) {
                  const oxaStent* stent = getStent(false);
                  oxaPolyData* object = m_doc.objects().getStentSurface();
                  // The lock belongs to the template's object, but it changes only while a kind of
                  // element is active in the design.
                  if (stent && object && stent->currentKind != NoProcess) {
                    m_doc.objects().setObjectLocked(object, command.on);
                  }
                  // Cleared whether or not the lock changed, so that no step from before the press
                  // can be undone after it.
                  m_doc.workflow().clearUndoStacks();
                  return Ending::Finish;
                }});
}

void TemplateWorkflow::addFinishCommand() {
  CommandRouter& commands = m_doc.commands();
  commands.add({StentFinish, [this](Command&) {
                  m_doc.workflow().clearUndoStacks();
                  oxaStent* stent = getStent();
                  if (!stent) return Ending::Stop;
                  // While a computation runs, the same button stands for cancelling it, and this
                  // branch never starts a second one.
                  if (isComputing()) {
                    // Should the computation end meanwhile, the question goes with it.
                    const PromptAnswer answer = m_doc.prompts().show(
                        {.text = tr("Message",
                                    "If you cancel the calculation process, the entire "
                                    "calculation will have to be redone later. Do you really want "
                                    "to cancel?"),
                         .title = tr("Message", "Cancel template computation?"),
                         .icon = QMessageBox::Question,
                         .buttons = QMessageBox::Yes | QMessageBox::No,
                         .closesWith = m_runningComputation.get()});
                    // Tested again because the computation may have ended while the question was
                    // open; a late Yes then changes nothing.
                    if (answer.button == QMessageBox::Yes && isComputing()) {
                      stent->setComputeState(1);
                    }
                    return Ending::Finish;
                  }
                  // Only a locked version gets an explanation; for any other reason the command
                  // stops without a message.
                  if (!designStepAvailable()) {
                    // The advice of a written template is followed in a new version.
                    if (m_doc.session().isVersionLocked()) {
                      m_doc.prompts().infoSlot(
                          tr("Message",
                             "This version of the case was locked when its template was "
                             "calculated, and its template is not calculated again: create a "
                             "new version (the lock button at the top, or \"Save as new "
                             "version\"), make the changes there and calculate."),
                          tr("Message", "Template Computation"));
                    }
                    return Ending::Stop;
                  }
                  // Both questions come before the autosave, the end of the element and the
                  // computation, so a No leaves the design as it was. The scan is not asked about
                  // once the printer is declined.
                  if (!confirmPrinter(*stent) || !confirmScanMatched()) return Ending::Finish;
                  m_doc.application().autosaveTimerAction();
                  m_doc.stepBar().setSubmenuButtonState(StentFinish, true, false);
                  // The open element is committed and the design stored before the computation
                  // starts, so that it works on the finished element too.
                  endElement(*stent);
                  storeDesign();
                  startComputation();
                  m_doc.stepBar().setSubmenuButtonState(StentFinish, false, false);
                  m_doc.workflow().closeCurrentGuiCommand(StentFinish);
                  return Ending::Finish;
                }});
}

// Registers one command for each row of `kDimensionSteps`. The handlers differ only in the method
// and step they hold, so a new dimension needs no more than new rows.
void TemplateWorkflow::addDimensionSteps() {
  // Each step goes onto the step's undo stack, which restores whole designs: a step kept off it
  // would be lost to the undo of any earlier pick.
  for (const auto& [id, change, step] : kDimensionSteps) {
    m_doc.commands().add({id, [this, change, step, id](Command&) {
                            oxaStent* stent = getStent();
                            if (!stent || !designStepAvailable()) return Ending::Stop;
                            // Alt is read at the press and copied into the change, so the
                            // operation keeps its meaning after the key is released.
                            const bool alt = m_doc.window().isKeyHeld(Qt::Key_Alt);
                            const bool ovality = id == StentSleeveSupportOvalityNext ||
                                                 id == StentSleeveSupportOvalityPrev;
                            m_doc.workflow().pushUndoCommand(std::make_unique<UndoStentOp>(
                                *stent,
                                [ovality, alt, change, step](oxaStent& design) {
                                  // With Alt the ovality buttons turn the sleeve instead, and only
                                  // the sign of the step counts: 0.25 becomes 5 and -0.25 becomes
                                  // -5.
                                  if (ovality && alt) {
                                    return design.changeSleeveRotation(step > 0 ? 5 : -5);
                                  }
                                  return (design.*change)(step);
                                },
                                tr("UndoStentStep", "the change of a dimension.")));
                            storeDesign();
                            m_doc.ui().request(Refresh::MiddleToolbars | Refresh::Render3D);
                            return Ending::Finish;
                          }});
  }
}

void TemplateWorkflow::addSleeveSupportSwitches() {
  // Each switch goes onto the step's undo stack, so that undo gives back the design before it.
  const auto run = [this](oxaGuiCommand id, UndoStentOp::Change change, bool refreshPanel) {
    // The shared frame of the switches below: check, push the change as one undo step, store,
    // refresh. A change works on the design it is given and returns a bool, as the design's own
    // setters do.
    m_doc.commands().add(
        {id, [this, change, refreshPanel](Command&) {
           oxaStent* stent = getStent();
           // Besides needing an editable step, a switch is refused while a computation runs.
           if (!stent || !designStepAvailable() || isComputing()) {
             return Ending::Stop;
           }
           m_doc.workflow().pushUndoCommand(std::make_unique<UndoStentOp>(
               *stent, change, tr("UndoStentStep", "the change of the sleeve support.")));
           storeDesign();
           // The 3-D view is redrawn in either case; `refreshPanel` adds the toolbars.
           m_doc.ui().request(refreshPanel ? Refresh::MiddleToolbars | Refresh::Render3D
                                           : Refresh::Render3D);
           return Ending::Finish;
         }});
  };
  // With Alt held a label click turns instead of switching: back on the label's left half.
  const auto altTurn = [this] {
    // Zero means that Alt is not held. The callers can take it as "switch, do not turn" because a
    // real turn is -5 or 5.
    if (!m_doc.window().isKeyHeld(Qt::Key_Alt)) return 0.0;
    return m_doc.window().isPressInLeftHalf() ? -5.0 : 5.0;
  };

  run(
      StentSleeveSupportTrimFlag,
      [](oxaStent& stent) { return stent.setTrimWithModel(!stent.getTrimWithModel()); }, true);
  run(
      StentSleeveSupportOvality_unused,
      [altTurn](oxaStent& stent) {
        const double turn = altTurn();
        // Without Alt this is false and the design stays untouched: this label can only turn the
        // sleeve, not switch anything.
        return turn != 0 && stent.changeSleeveRotation(turn);
      },
      true);
  run(
      StentSleeveSupportTrimMesial,
      [altTurn](oxaStent& stent) {
        if (const double turn = altTurn(); turn != 0) {
          return stent.changeMesialPlaneRotation(turn);
        }
        // The second argument names the side: true for mesial, as here, and false for distal in
        // the next switch. The new value is the opposite of what the design holds.
        return stent.setTrim(!stent.getTrimMesial(), true);
      },
      true);
  run(
      StentSleeveSupportTrimDistal,
      [altTurn](oxaStent& stent) {
        if (const double turn = altTurn(); turn != 0) {
          return stent.changeDistalPlaneRotation(turn);
        }
        return stent.setTrim(!stent.getTrimDistal(), false);
      },
      false);
  // One pass for each side. `buccal` picks the command and is copied into the change, where it
  // selects both the cut-out that is read and the one that is set.
  for (const bool buccal : {true, false}) {
    run(
        buccal ? StentSleeveSupportBuccalCutOut : StentSleeveSupportLingualCutOut,
        [buccal](oxaStent& stent) { return stent.setCutOut(!stent.getCutOut(buccal), buccal); },
        true);
  }
}
