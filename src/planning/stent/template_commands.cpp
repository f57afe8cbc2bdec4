#include <vtkCamera.h>
#include <vtkPolyData.h>
#include <vtkRenderer.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "catalogue/printers/printer_services.h"
#include "dialogs/input_dialogs.h"
#include "dialogs/registration/vc_points_dialog.h"
#include "guide/compute/guide_snapshot.h"
#include "guide/compute/guide_thread.h"
#include "guide/design/design_picking.h"
#include "guide/stent.h"
#include "implants/implant.h"
#include "kernel/boolean/mesh_measures.h"
#include "kernel/mesh/flat_mesh.h"
#include "planning/account_settings.h"
#include "planning/application_services.h"
#include "planning/case/case_objects.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/commands/command_router.h"
#include "planning/compare/point_picking.h"
#include "planning/display/display_state.h"
#include "planning/export/exports.h"
#include "planning/import/importers.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selection.h"
#include "planning/stent/template_workflow.h"
#include "planning/storage/case_storage.h"
#include "planning/storage/case_versions.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/volume_view/volume_rendering.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/process_steps.h"
#include "planning/workflow/workflow.h"
#include "support/auto_update_disabler.h"
#include "support/prompts/kit_notices.h"
#include "support/prompts/user_prompts.h"
#include "support/surgical_kits.h"
#include "views/view.h"
#include "widgets/guide/stent_display.h"

namespace {

using enum oxaGuiCommand;

constexpr double kClosedBorderLength = 5;

QString tr(const char* context, const char* text) {
  return QCoreApplication::translate(context, text);
}

// Every implant but the fixation pins uses the Tandel kit, and there is one.
bool allImplantsUseKit95(const std::vector<oxaImplant*>& implants) {
  bool tandel = false;
  for (const oxaImplant* implant : implants) {
    if (implant->isPifFixationPin()) continue;
    if (implant->getSurgicalKitEnum() != oxaSurgicalKit::Travex_Tandel) return false;
    tandel = true;
  }
  return tandel;
}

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

struct DimensionStep {
  oxaGuiCommand id;
  bool (oxaStent::*change)(double);
  double step;
};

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
  doc.commands().guard(id, [&workflow, kind](Command& command) {
    const oxaStent* stent = workflow.getStent(false);
    command.state = stent && stent->currentKind == kind ? kCommandOff : kCommandOn;
    return true;
  });
}

// Ends the element being built and leaves the design without a kind.
void endElement(oxaStent& stent) {
  stent.commitCurrentElement();
  stent.setElementType(NoProcess);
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
  if (label.isEmpty() || !stent.setLabel(label)) return;
  doc.ui().request(Refresh::MiddleToolbars);
}

// The direction from the 3-D view's focal point towards its camera: the direction in which the
// template is put on as the user sees the jaw.
std::optional<Vec3d> viewingDirection(const CTarveluneDoc& doc) {
  const CTarveluneView* view = doc.sliceViews().getVolumeView();
  vtkRenderer* renderer = view ? view->getRenderer() : nullptr;
  vtkCamera* camera = renderer ? renderer->GetActiveCamera() : nullptr;
  if (!camera) return std::nullopt;
  const double* projection = camera->GetDirectionOfProjection();
  const Vec3d towardsCamera{-projection[0], -projection[1], -projection[2]};
  if (towardsCamera.length() < 1e-12) return std::nullopt;
  return towardsCamera.normalized();
}

// What undo names the deletion of the current element's last point: the element itself where it
// goes whole, as a clamp or an element of one point does.
QString deletionText(oxaStent& stent) {
  struct Texts {
    int kind;
    const char* whole;
    const char* point;
  };
  static constexpr Texts kTexts[] = {
      {Clamp, QT_TRANSLATE_NOOP("UndoStentStep", "the deletion of the clamp '%1'."),
       QT_TRANSLATE_NOOP("UndoStentStep", "the deletion of the clamp contact point.")},
      {BuccalWire, QT_TRANSLATE_NOOP("UndoStentStep", "the deletion of the buccal wire."),
       QT_TRANSLATE_NOOP("UndoStentStep", "the deletion of the buccal wire contact point.")},
      {LingualWire, QT_TRANSLATE_NOOP("UndoStentStep", "the deletion of the oral wire."),
       QT_TRANSLATE_NOOP("UndoStentStep", "the deletion of the oral wire contact point.")},
      {Bridge, QT_TRANSLATE_NOOP("UndoStentStep", "deletion of the arch '%1'."),
       QT_TRANSLATE_NOOP("UndoStentStep", "the deletion of the arch contact point.")},
      {MucosaSupport,
       QT_TRANSLATE_NOOP("UndoStentStep", "the deletion of the mucosal support '%1'."),
       QT_TRANSLATE_NOOP("UndoStentStep", "the deletion of the mucosal support contact point.")},
  };
  const StentElement* element = stent.getCurrentElement();
  const int kind = oxaStent::getElementKindOfObject(element);
  // The element's number is the first run of digits in its name.
  const QRegularExpressionMatch digits =
      QRegularExpression(QStringLiteral("([0-9]+)")).match(element ? element->type : QString());
  const int number = digits.hasMatch() ? digits.captured(1).toInt() : 0;
  const bool whole = element && number > 0 && !stent.hasCurrentPoint();
  for (const Texts& texts : kTexts) {
    if (texts.kind != kind) continue;
    const QString text = tr("UndoStentStep", whole ? texts.whole : texts.point);
    return text.contains("%1") ? text.arg(number) : text;
  }
  return tr("UndoStentStep", "the deletion of the contact point.");
}

class WaitCursor {
 public:
  WaitCursor() : m_shown(qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    if (m_shown) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~WaitCursor() {
    if (m_shown) QGuiApplication::restoreOverrideCursor();
  }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  bool m_shown;
};

}  // namespace

void TemplateWorkflow::addCommands() {
  CommandRouter& commands = m_doc.commands();
  commands.add({StentDesign,
                [this](Command& command) {
                  if (allImplantsUseKit95(m_doc.objects().getImplantList()))
                    showTandelKitNotice(m_doc.prompts());
                  openDesignStep(command.on);
                  return Ending::Finish;
                },
                [this] { return m_doc.workflow().getCurrentGuiCommand() == StentDesign; }});

  commands.add({StentImport, [this](Command&) {
                  if (m_doc.importers().refusedInRemoteSession(kTemplateImportRefused)) {
                    return Ending::Stop;
                  }
                  m_doc.help().hideHelpWindow();
                  insertStentSurface(nullptr, false);
                  if (m_doc.objects().getStentSurface()) {
                    m_doc.sliceViews().setSliceViewMode(2, true);
                    m_doc.display().setMoveStentAllowed(true);
                    m_doc.display().setShowStent(true);
                  }
                  return Ending::Finish;
                }});

  commands.add({StentSetup, [this](Command& command) {
                  m_doc.help().hideHelpWindow();
                  m_doc.stepBar().setSubmenuButtonState(StentSetup, command.on, false);
                  return Ending::Finish;
                }});

  for (const auto& [id, kind] : kElementCommands) {
    commands.add({id,
                  [this, id, kind](Command& command) {
                    oxaStent* stent = getStent();
                    m_doc.help().hideHelpWindow();
                    m_doc.stepBar().setSubmenuButtonState(id, command.on, false);
                    if (!stent) return Ending::Stop;
                    endElement(*stent);
                    m_doc.workflow().clearUndoStacks();
                    if (!command.on || !designStepAvailable()) return Ending::Finish;
                    m_designShown = true;
                    if (kind == Clamp || kind == SleeveSupport) {
                      stent->activateElementKind(kind);
                    } else {
                      stent->selectElement(kind, false, true);
                    }
                    if (kind == Label) askForLabel(m_doc, *stent, command.text);
                    m_doc.help().showHelpIfEnabled(id);
                    storeDesign();
                    return Ending::Finish;
                  },
                  [this, kind] {
                    const oxaStent* stent = getStent(false);
                    return stent && stent->currentKind == kind;
                  }});
  }

  for (const auto& [id, direction] :
       {std::pair{StentDesignActivateNext, 1}, std::pair{StentDesignActivatePrev, -1}}) {
    commands.add({id, [this, direction](Command&) {
                    oxaStent* stent = getStent();
                    if (!stent) return Ending::Stop;
                    // At the end of the mucosal supports the next one is a new one, if wanted.
                    const int enough = direction > 0 ? 2 : 1;
                    if (stent->currentKind == MucosaSupport &&
                        (stent->isCurrentElementAtEnd(direction) ||
                         stent->countElementsOfType(MucosaSupport) < enough)) {
                      const auto answer = m_doc.prompts().ask(
                          tr("StentConstruction", "Create a new mucosal support?"),
                          tr("StentConstruction", "New mucosal support"));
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

  for (const auto& [id, kind] : kElementCommands) addModeGuard(m_doc, *this, id, kind);
  addModeGuard(m_doc, *this, StentWorkingDir, WorkingDir);
  commands.guard(StentLock, [this](Command& command) {
    if (command.state != kCommandToggle) {
      command.state = kCommandOff;
      return true;
    }
    const oxaStent* stent = getStent(false);
    const oxaPolyData* object = m_doc.objects().getStentSurface();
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
                  endElement(*stent);
                  m_doc.workflow().clearUndoStacks();
                  const std::optional<Vec3d> direction = viewingDirection(m_doc);
                  if (!direction) return Ending::Stop;
                  {
                    const WaitCursor wait;
                    m_doc.stepBar().setSubmenuButtonState(StentWorkingDir, command.on, false);
                    // The view's direction is taken now: a redo gives it again, whatever the
                    // view shows by then.
                    auto op = std::make_unique<UndoStentOp>(
                        *stent,
                        [direction = *direction](oxaStent& design) {
                          return design.setWorkingDirection(direction, true);
                        },
                        tr("UndoStentStep", "the defining of working direction."));
                    m_doc.workflow().pushUndoCommand(std::move(op));
                    m_doc.stepBar().setSubmenuButtonState(StentWorkingDir, false, false);
                  }
                  storeDesign();
                  m_doc.help().showHelpIfEnabled(StentWorkingDir);
                  return Ending::Finish;
                }});

  commands.add({StentDeleteLastPoint, [this](Command&) {
                  oxaStent* stent = getStent();
                  if (!stent || m_doc.workflow().getCurrentGuiCommand() != StentDesign ||
                      !stent->hasCurrentElementPoints() || !stent->getCurrentElement()) {
                    return Ending::Stop;
                  }
                  auto op = std::make_unique<UndoStentOp>(
                      *stent, [](oxaStent& design) { return design.deleteCurrentPointOrElement(); },
                      deletionText(*stent));
                  m_doc.workflow().pushUndoCommand(std::move(op));
                  return Ending::Finish;
                }});

  commands.add({StentLock, [this](Command& command) {
                  const oxaStent* stent = getStent(false);
                  oxaPolyData* object = m_doc.objects().getStentSurface();
                  if (stent && object && stent->currentKind != NoProcess) {
                    m_doc.objects().setObjectLocked(object, command.on);
                  }
                  m_doc.workflow().clearUndoStacks();
                  return Ending::Finish;
                }});

  commands.add({StentFinish, [this](Command&) {
                  m_doc.workflow().clearUndoStacks();
                  oxaStent* stent = getStent();
                  if (!stent) return Ending::Stop;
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
                    if (answer.button == QMessageBox::Yes && isComputing()) {
                      stent->setComputeState(1);
                    }
                    return Ending::Finish;
                  }
                  if (!designStepAvailable()) return Ending::Stop;
                  if (!confirmPrinter(*stent)) return Ending::Finish;
                  m_doc.application().autosaveTimerAction();
                  m_doc.stepBar().setSubmenuButtonState(StentFinish, true, false);
                  endElement(*stent);
                  storeDesign();
                  startComputation();
                  m_doc.stepBar().setSubmenuButtonState(StentFinish, false, false);
                  m_doc.workflow().closeCurrentGuiCommand(StentFinish);
                  return Ending::Finish;
                }});
}

void TemplateWorkflow::addDimensionSteps() {
  // Each step goes onto the step's undo stack, which restores whole designs: a step kept off it
  // would be lost to the undo of any earlier pick.
  for (const auto& [id, change, step] : kDimensionSteps) {
    m_doc.commands().add({id, [this, change, step, id](Command&) {
                            oxaStent* stent = getStent();
                            if (!stent || !designStepAvailable()) return Ending::Stop;
                            const bool alt = m_doc.window().isKeyHeld(Qt::Key_Alt);
                            const bool ovality = id == StentSleeveSupportOvalityNext ||
                                                 id == StentSleeveSupportOvalityPrev;
                            m_doc.workflow().pushUndoCommand(std::make_unique<UndoStentOp>(
                                *stent,
                                [ovality, alt, change, step](oxaStent& design) {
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
    m_doc.commands().add(
        {id, [this, change, refreshPanel](Command&) {
           oxaStent* stent = getStent();
           if (!stent || !designStepAvailable() || isComputing()) {
             return Ending::Stop;
           }
           m_doc.workflow().pushUndoCommand(std::make_unique<UndoStentOp>(
               *stent, change, tr("UndoStentStep", "the change of the sleeve support.")));
           storeDesign();
           m_doc.ui().request(refreshPanel ? Refresh::MiddleToolbars | Refresh::Render3D
                                           : Refresh::Render3D);
           return Ending::Finish;
         }});
  };
  // With Alt held a label click turns instead of switching: back on the label's left half.
  const auto altTurn = [this] {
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
        return turn != 0 && stent.changeSleeveRotation(turn);
      },
      true);
  run(
      StentSleeveSupportTrimMesial,
      [altTurn](oxaStent& stent) {
        if (const double turn = altTurn(); turn != 0) {
          return stent.changeMesialPlaneRotation(turn);
        }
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
  for (const bool buccal : {true, false}) {
    run(
        buccal ? StentSleeveSupportBuccalCutOut : StentSleeveSupportLingualCutOut,
        [buccal](oxaStent& stent) { return stent.setCutOut(!stent.getCutOut(buccal), buccal); },
        true);
  }
}

void TemplateWorkflow::openDesignStep(bool on) {
  oxaStent* stent = getStent();
  const CAutoUpdateDisabler noUpdates(m_doc.window().widget());
  if (on) {
    m_doc.workflow().setStepState(StentDesign, kStepOpen);
    if (stent) stent->applyReductionSurface(false);
    for (const oxaGuiCommand hidden :
         {ShowSleeve, ShowDigitalWaxup, ShowDesignedVolume, ShowImplantAxis}) {
      if (m_doc.commands().has(hidden)) m_doc.executeCommand(hidden, kCommandOff);
    }
    // The CT would hide the scan on which the template is designed.
    m_doc.volumeRendering().hideVolume();
    std::vector<KitUse> kits;
    for (const oxaImplant* implant : m_doc.objects().getImplantList())
      kits.push_back({implant->getSurgicalKitEnum(), implant->getDiameter()});
    displayStentInformations(m_doc.prompts(), kits);
  }
  m_doc.help().hideHelpWindow();
  m_doc.ui().request(Refresh::ClearMiddleToolbars);
  // Calculate closes the step as its computation starts, which the design's kind shows until the
  // end: by it the middle toolbar keeps up and shows the progress.
  if (stent && !isComputing()) endElement(*stent);
  m_doc.workflow().prepareProcessStep(StentDesign, on);
  m_doc.stepBar().showSubmenuForCommand(StentDesign, on, true);
  m_doc.display().setShowStent(on);
  m_designShown = on;
  display();
  if (!on) {
    storeDesign();
    // The step may have added or deleted point lists that the open point dialog offers.
    if (DlgVCPoints* points = m_doc.pointPicking().pointDialog(); points && points->isVisible())
      points->createPointList();
    m_doc.application().startAutosaveTimer(false);
    return;
  }
  m_doc.application().stopAutosaveTimer();
  const oxaPolyData* model = m_doc.objects().getModel();
  if (stent && model) {
    const ON_UUID designed = stent->getModelId();
    if (designed.isNil()) {
      stent->clearDesign();
      stent->setModel(model->ModelObjectId());
    } else if (designed != model->ModelObjectId()) {
      stent->setModel(model->ModelObjectId());
    }
  } else if (!model) {
    m_doc.prompts().show(
        {.text = tr("StentDesign",
                    "The design functions for the template are currently hidden because the model "
                    "scan is missing. If you want to design a template, please go to process step "
                    "Model and insert a model scan. Then click on process step Template again."),
         .title = tr("StentDesign", "Template Design"),
         .buttons = QMessageBox::Yes});
  }
  DisplayState& display = m_doc.display();
  display.setShowReference(false);
  display.setShowWaxup(false);
  display.setShowCommon(true);
  m_doc.sliceViews().setSliceViewMode(2, true);
  if (oxaPolyData* surface = m_doc.objects().getStentSurface()) {
    m_doc.selection().activateObject(surface, false, true);
  }
  m_doc.help().showHelpIfEnabled(StentDesign);
  m_doc.ui().request(Refresh::MiddleToolbars);
  if (stent && model) stent->updateSleeveSupports();
  if (m_doc.commands().has(MaximizeVolumeView))
    m_doc.executeCommand(MaximizeVolumeView, kCommandOn);
  m_doc.workflow().clearUndoStacks();
  storeDesign();
}

bool TemplateWorkflow::confirmPrinter(oxaStent& stent) {
  const AccountSettings& account = m_doc.account();
  if (!account.isSet("hasPrinterAccuracy")) return true;
  const std::vector<oxaImplant*> implants = m_doc.objects().getImplantList();
  const bool allNamed = std::ranges::all_of(implants, [](const oxaImplant* implant) {
    return !getObjectUserDataNameW(implant).isEmpty();
  });
  if (!allNamed && !account.isSet("hasPrinterAccuracyAlways")) return true;
  const PrinterServices* printers = m_doc.application().printerServices();
  if (!printers || !printers->confirmApply) {
    // The template is to be made for a confirmed printer, and none can be confirmed here.
    m_doc.prompts().infoSlot(
        tr("Message",
           "The 3-D printer of the template cannot be confirmed: no printers are "
           "available."),
        tr("Message", "Template Computation"));
    return false;
  }
  stent.setPrinterRepository(printers->printerRepository);
  return printers->confirmApply->apply(stent);
}

void TemplateWorkflow::startComputation() {
  oxaStent* stent = getStent();
  GuideSnapshot snapshot = computationSnapshot(*stent);
  m_computing = fingerprintOf(snapshot);
  stent->setElementType(ComputeStent);
  m_designShown = false;
  auto* thread = new computeStentThread(*stent, std::move(snapshot));
  m_thread = thread;
  m_runningComputation = std::make_unique<QObject>();
  m_doc.window().showComputationProgress(1, 20);
  // The worker's signals are queued to the design's, which live on the GUI thread.
  oxaStentSignals& carrier = display().stentSignals();
  QObject::connect(thread, &computeStentThread::progressValueChanged, &carrier,
                   &oxaStentSignals::setProgressValue);
  QObject::connect(thread, &computeStentThread::progressRangeChanged, &carrier,
                   [&carrier](int maximum) { emit carrier.setProgressRange(1, maximum); });
  QObject::connect(thread, &computeStentThread::updatePreview, &carrier,
                   &oxaStentSignals::updatePreview);
  QObject::connect(thread, &computeStentThread::mucosaSolidFinished, &carrier,
                   &oxaStentSignals::mucosaThreadFinished);
  QObject::connect(thread, &QThread::finished, thread, [this] { computationFinished(); });
  // The window takes no step, toolbar or menu input until the template is done or stopped.
  m_doc.window().ComputeStentStarted();
  m_doc.window().updateGuiForState();
  m_doc.ui().request(Refresh::MiddleToolbars | Refresh::Render3D);
  thread->start(QThread::LowPriority);
}

void TemplateWorkflow::computationFinished() {
  computeStentThread* thread = m_thread;
  if (!thread) return;
  m_thread = nullptr;
  m_runningComputation.reset();
  oxaStent* stent = getStent();
  GuideResult result = thread->takeResult();
  thread->deleteLater();
  m_doc.window().ComputeStentFinished();
  stent->setElementType(NoProcess);
  display().removePreviewActors();
  const bool cancelled = result.status == GuideStatus::cancelled;
  takeGuideResult(*stent, result);
  if (!cancelled) {
    m_doc.session().SetModifiedFlag(true);
    m_doc.session().noteTemplateComputed();
    if (const CFlatMesh* mesh = stent->getResultMesh()) {
      takeOverTemplate(*stent, *mesh);
      // What the template lacks or where it may not seat is said before it is used.
      if (!result.warnings.empty()) {
        QStringList lines{tr("Message",
                             "The template was calculated. Check these points before "
                             "it is used:")};
        for (const QString& warning : result.warnings) lines << "- " + warning;
        m_doc.prompts().show(
            {.text = lines.join("\n\n"), .title = tr("Message", "Template Computation")});
      }
    } else {
      QString text = result.message.isEmpty()
                         ? tr("Message",
                              "Calculation of the template geometry failed. Does your design "
                              "contain a lingual or a buccal wire?")
                         : result.message;
      // The earlier template stays, and the user is not to take it for the one just asked for.
      if (const QStringList changes = changesSinceComputation(); !changes.isEmpty()) {
        text += "\n\n" +
                tr("Message",
                   "The template calculated earlier stays in the case, but it does not show "
                   "these changes:") +
                "\n- " + changes.join("\n- ");
      }
      m_doc.prompts().infoSlot(text, tr("Message", "Template Computation"));
    }
  }
  m_computing.reset();
  m_doc.window().updateGuiForState();
  m_doc.ui().request(Refresh::MiddleToolbars | Refresh::RenderAll);
}

void TemplateWorkflow::takeOverTemplate(oxaStent& stent, const CFlatMesh& mesh) {
  CFlatMesh closedCheck(mesh);
  closedCheck.computePolygonEdges();
  const bool closed = boundaryLength(&closedCheck) < kClosedBorderLength;
  Exports& exports = m_doc.exports();
  // Taken before this template counts: the first template of a case is saved with it.
  const bool exportedBefore = exports.getExportCount() > 0;
  oxaDocument& model = m_doc.session().model();
  if (!closed) {
    m_doc.prompts().show(
        {.text = tr("Message",
                    "The calculated template is not a closed body and not suitable for "
                    "production. The template is exported only for inspection. Please make "
                    "sure that all contact points of your design features do not touch or "
                    "intersect the boundary of the model scan."),
         .title = tr("Message", "Template Computation")});
  } else {
    // A closed template is the product: it counts as a template export, now that the case has it.
    model.setCaseAttribute(QStringLiteral("1"), "stentExport", true);
    exports.incrementStentExportCount();
    model.setCaseAttribute(QStringLiteral("0"), "stentExport", true);
  }
  if (const CFlatMesh* reduction = stent.getReductionGuideMesh()) {
    m_doc.objects().insertSurfaceObject(reduction, "RGuide");
  }
  insertStentSurface(meshToPolyData(&mesh), true);
  // The implants now fix the template; a slip of a box widget is not to move one.
  m_doc.display().setMoveImplantsAllowed(false);
  if (m_computing) recordComputedFrom(*m_computing);
  storeDesign();
  // The computed template fixes the planning it was made from: the version is locked.
  exports.markStentExported(closed && !exportedBefore);
  if (exportedBefore) m_doc.session().SetModifiedFlag(true);
}
