// The template step: opening and closing it, and the computation that Calculate starts and whose
// template the case takes over.

#include <vtkPolyData.h>

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <optional>

#include "casefile/document/document.h"
#include "casefile/document/reduction_guides.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "catalogue/printers/printer_services.h"
#include "dialogs/registration/vc_points_dialog.h"
#include "guide/compute/guide_snapshot.h"
#include "guide/compute/guide_thread.h"
#include "guide/stent.h"
#include "implants/implant.h"
#include "kernel/base/log.h"
#include "kernel/mesh/flat_mesh.h"
#include "planning/account_settings.h"
#include "planning/alignment/scan_alignment.h"
#include "planning/application_services.h"
#include "planning/case/case_session.h"
#include "planning/commands/command_router.h"
#include "planning/compare/point_picking.h"
#include "planning/display/display_state.h"
#include "planning/export/exports.h"
#include "planning/objects/case_objects.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selection.h"
#include "planning/stent/template_workflow.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/volume_view/volume_rendering.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/process_steps.h"
#include "planning/workflow/workflow.h"
#include "support/gui/auto_update_disabler.h"
#include "support/prompts/kit_notices.h"
#include "support/prompts/user_prompts.h"
#include "widgets/guide/stent_display.h"

namespace {

using enum oxaGuiCommand;

QString tr(const char* context, const char* text) {
  return QCoreApplication::translate(context, text);
}

// What a computed template that the template export would refuse is told: the export writes no
// file of it, and why, as told where none was tried.
QString notClosedVerdict(const std::optional<QString>& fault) {
  QString text = tr("Message",
                    "The calculated template is not a closed body and not suitable for "
                    "production. It stays in the case only for inspection: the template export "
                    "writes no file of it. Please make sure that all contact points of your "
                    "design features do not touch or intersect the boundary of the model scan.");
  if (fault && !fault->isEmpty()) text += "\n\n" + *fault;
  return text;
}

}  // namespace

void TemplateWorkflow::giveViewsBack() {
  // The next step works in the slices, and on the CT as the user had it.
  if (m_doc.commands().has(MaximizeVolumeView))
    m_doc.executeCommand(MaximizeVolumeView, kCommandOff);
  VolumeRendering& ct = m_doc.volumeRendering();
  if (m_ctBeforeStep && ct.getViewState() == BoneView::Hidden) ct.setViewState(*m_ctBeforeStep);
  m_ctBeforeStep.reset();
  m_doc.ui().request(Refresh::ViewButtons | Refresh::RenderAll);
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
    // The CT would hide the scan on which the template is designed. After Calculate the step's
    // own hiding may still be in force: the state before it is the one to give back.
    VolumeRendering& ct = m_doc.volumeRendering();
    if (!m_ctBeforeStep || ct.getViewState() != BoneView::Hidden)
      m_ctBeforeStep = ct.getViewState();
    ct.hideVolume();
    std::vector<KitUse> kits;
    for (const oxaImplant* implant : m_doc.objects().getJawImplantList())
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
    // Calculate closes the step too, and its progress shows below the maximised view.
    if (!isComputing()) giveViewsBack();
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
  if (model) bringModelIntoView(*model);
  m_doc.workflow().clearUndoStacks();
  storeDesign();
}

bool TemplateWorkflow::confirmPrinter(oxaStent& stent) {
  const AccountSettings& account = m_doc.account();
  if (!account.isSet("hasPrinterAccuracy")) return true;
  const std::vector<oxaImplant*> implants = m_doc.objects().getJawImplantList();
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

bool TemplateWorkflow::confirmScanMatched() {
  const QStringList unmatched = m_doc.alignment().unmatchedModelTexts();
  if (unmatched.isEmpty()) return true;
  return m_doc.prompts()
             .show({.text = unmatched.join('\n') +
                            tr("Message", "\n\nCalculate the template on it all the same?"),
                    .title = tr("Message", "Template Computation"),
                    .icon = QMessageBox::Warning,
                    .buttons = QMessageBox::Yes | QMessageBox::No,
                    .defaultButton = QMessageBox::No})
             .button == QMessageBox::Yes;
}

void TemplateWorkflow::startComputation() {
  // The template is built around the sleeves the plans and the CAD data name; it locks the
  // version, so the kits' lengths are set before, not at its export.
  m_doc.exports().settleKitSleeveLengths();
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
  if (thread->isRunning() || thread->isFinished()) return;
  // A thread that could not start never finishes, and the window would wait for it for ever.
  logfile::diagnostics() << "The template computation did not start: no thread started\n";
  thread->notStarted();
  QMetaObject::invokeMethod(
      thread, [this] { computationFinished(); }, Qt::QueuedConnection);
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
  bool failed = false;
  if (!cancelled) {
    m_doc.session().SetModifiedFlag(true);
    m_doc.session().noteTemplateComputed();
    if (const CFlatMesh* mesh = stent->getResultMesh()) {
      takeOverTemplate(*stent, *mesh, result.sleevesLeftOut);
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
      failed = true;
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
  // Calculate closed the step; without a template the design is to be mended there, unless the
  // user asked to stop it.
  if (failed && stent->getComputeState() != 1) m_doc.runGuiCommand(StentDesign, kCommandOn);
  m_doc.ui().request(Refresh::MiddleToolbars | Refresh::RenderAll);
}

void TemplateWorkflow::takeOverTemplate(oxaStent& stent, const CFlatMesh& mesh,
                                        const std::vector<int>& sleevesLeftOut) {
  Exports& exports = m_doc.exports();
  // Taken before this template counts: the first template of a case is saved with it.
  const bool exportedBefore = exports.getExportCount() > 0;
  oxaDocument& model = m_doc.session().model();
  // The guide goes with its jaw: the other jaw's template keeps its own.
  removeReductionGuide();
  if (const CFlatMesh* reduction = stent.getReductionGuideMesh()) {
    m_doc.objects().insertSurfaceObject(
        reduction, kReductionGuideNames.forJaw(m_doc.session().currentJaw() != kLowerJaw));
  }
  insertStentSurface(meshToPolyData(&mesh), true);
  // Closed is what the template export would write: one closed solid in the file's coordinates.
  const std::optional<QString> fault = exports.untriedTemplateFileFault();
  const bool closed = fault && fault->isEmpty();
  if (!closed) {
    m_doc.prompts().show(
        {.text = notClosedVerdict(fault), .title = tr("Message", "Template Computation")});
  } else {
    // A closed template is the product: it counts as a template export, now that the case has it.
    model.setCaseAttribute(QStringLiteral("1"), "stentExport", true);
    exports.incrementStentExportCount();
    model.setCaseAttribute(QStringLiteral("0"), "stentExport", true);
  }
  // The implants now fix the template; a slip of a box widget is not to move one.
  m_doc.display().setMoveImplantsAllowed(false);
  if (m_computing) recordComputedFrom(*m_computing);
  recordSleevesLeftOut(sleevesLeftOut);
  storeDesign();
  // The computed template fixes the planning it was made from: the version is locked.
  exports.markStentExported(closed && !exportedBefore);
  if (exportedBefore) m_doc.session().SetModifiedFlag(true);
}
