#include "planning/alignment/scan_alignment.h"

#include <QCoreApplication>

#include "casefile/document.h"
#include "casefile/mesh_conversions.h"
#include "casefile/poly_data.h"
#include "casefile/user_data.h"
#include "casefile/user_strings.h"
#include "kernel/mesh/flat_mesh.h"
#include "planning/account_settings.h"
#include "planning/alignment/best_fit_thread.h"
#include "planning/case/case_objects.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/commands/command_router.h"
#include "planning/display/display_state.h"
#include "planning/import/importers.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/views/window_level.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "support/prompts/user_prompts.h"
#include "support/texts.h"
#include "volume/volume_data.h"

namespace {

using enum oxaGuiCommand;

constexpr int kModelPolygons = 250000;
// The help text that tells the user to unlock the object first.
constexpr int kObjectLockedHelp = 9;

QString tr(const char* context, const char* text) {
  return QCoreApplication::translate(context, text);
}

}  // namespace

ScanAlignment::ScanAlignment(CTarveluneDoc& doc) : m_doc(doc) { addCommands(); }

ScanAlignment::~ScanAlignment() { delete m_fit.data(); }

CBestFitThread* ScanAlignment::currentFit() const { return m_fit; }

bool ScanAlignment::createFitJob(oxaPolyData* moving, std::span<const Point3d> worldPoints) {
  if (m_fit) return false;
  oxaVolumeData* volume = getVolumeData(m_doc.session().model());
  if (!moving || !moving->getMesh() || !volume || !volume->getImageData()) return false;
  // The brick and the partner's body are fitted by reference models of their own, which this
  // program does not have; their scanned surface is no model of them.
  const QString name = getObjectUserDataNameW(moving);
  if (name.contains("Lego3002") || name.contains("Faltrum")) {
    m_doc.prompts().infoSlot(
        tr("Message",
           "This reference body cannot be fitted to the CT: its reference model is "
           "not part of this program."),
        {}, true);
    return false;
  }
  FitJob job;
  job.objectId = moving->ModelObjectId();
  job.mesh = polyDataToFlatMesh(moving->getMesh());
  if (!job.mesh || job.mesh->getNumberOfPolygons() == 0) return false;
  job.image = volume->getImageData();
  job.start = getObjectUserDataXform(moving);
  double level = 0;
  if (getDoubleAttribute(moving, level, "dBestfitLevel") && std::isfinite(level) &&
      std::abs(level) < 1e6) {
    job.storedLevel = static_cast<int>(level);
  }
  const ON_Xform toObject = job.start.Inverse();
  for (const Point3d& point : worldPoints) {
    const ON_3dPoint local = toObject * ON_3dPoint(point[0], point[1], point[2]);
    job.pickedPoints.emplace_back(local.x, local.y, local.z);
  }
  job.window = m_doc.sliceViews().windowLevel().getSliceWindowLevel();
  job.fullRange = volume->getFullRange();
  job.displayRange = volume->getSignificantRange();
  m_fit = new CBestFitThread(m_doc, std::move(job), m_doc.window().widget());
  return true;
}

void ScanAlignment::runModelStep() {
  CaseObjects& objects = m_doc.objects();
  if (oxaPolyData* model = objects.getModel()) {
    if (objects.isPositionLocked(model)) return;
    const auto answer = m_doc.prompts().ask(getMessageText(MessageId::msg_DeleteModel),
                                            getMessageText(MessageId::msg_DeleteModel_title));
    if (answer != QMessageBox::Yes) return;
    objects.setPositionLocked(model, false);
    m_doc.executeCommand(eDeleteObject, kCommandToggle, model->ModelObjectId());
    // TODO(oxaStent::setModel): the template design forgets the deleted model.
    return;
  }
  const QString name = getModelObjectName(m_doc.session().currentJaw());
  if (!m_doc.importers().importMeshFile(name, kModelPolygons, 1, true, tr("Object", "Model"), false,
                                        false)) {
    return;
  }
  oxaPolyData* model = objects.getModel();
  if (!model) return;
  // TODO(oxaStent::setModel): the template design is built on the new model.
  m_doc.ui().request(Refresh::MiddleToolbars);
  if (m_doc.account().edition.isFaltrumEdition()) {
    applyFaltrumFitTransform(m_doc, 1);
    return;
  }
  oxaPolyData* waxup = objects.getWaxup();
  if (waxup && m_doc.account().askTrafoOnImportSTL()) {
    const auto answer = m_doc.prompts().ask(tr("Message", "Use the waxup placement for model ?"),
                                            tr("Message", "Model and Waxup same CooSys"));
    if (answer == QMessageBox::Yes) {
      objects.setObjectTransform(model, getObjectUserDataXform(waxup), ViewType::Unassigned, true);
      return;
    }
  }
  // TODO(computeModelPlacement): the scan is placed on the jaw automatically, and compared with a
  // wax-up first; until then an unplaced scan sits in the middle of the volume.
  if (waxup) objects.placeLikeReference(waxup, model);
}

bool ScanAlignment::fineFitSurface(oxaPolyData* object, bool autoFit) {
  if (!object) return false;
  // TODO(DlgVCPoints): without `autoFit`, the points picked in the point dialog keep the fit to
  // the facets around them. The pairs of the point matching are not those: a fit to the facets
  // near three cusps alone ends tenths of a millimetre off.
  (void)autoFit;
  const bool started = createFitJob(object);
  if (!started && !m_fit) {
    m_doc.prompts().infoSlot(
        tr("Message",
           "The surface cannot be fitted: the case needs a CT volume and the surface "
           "a mesh."),
        {}, true);
  }
  return started;
}

bool applyFaltrumFitTransform(CTarveluneDoc& doc, int flags) {
  CaseObjects& objects = doc.objects();
  oxaPolyData* brick = objects.getLegoBrick(doc.session().currentJaw());
  if (!brick || !getObjectUserDataNameW(brick).contains("Faltrum")) return false;
  const ON_Xform placement = getObjectUserDataXform(brick);
  bool placed = false;
  const std::pair<int, oxaPolyData*> targets[] = {
      {1, objects.getModel()}, {2, objects.getWaxup()}, {4, objects.getCheckSurface()}};
  for (const auto& [bit, object] : targets) {
    if (!(flags & bit) || !object) continue;
    objects.setObjectTransformByUuid(object->ModelObjectId(), placement, ViewType::Unassigned);
    placed = true;
  }
  return placed;
}

// --- The Model step's commands ---

void ScanAlignment::addCommands() {
  CommandRouter& commands = m_doc.commands();
  commands.add({PRCommon,
                [this](Command& command) {
                  DisplayState& display = m_doc.display();
                  m_doc.workflow().openProcessStep(PRCommon, command.on);
                  display.setMoveModelAllowed(command.on);
                  if (!command.on) return Ending::Finish;
                  display.setShowCommon(true);
                  m_doc.sliceViews().setSliceViewMode(kAlongObject, true);
                  if (oxaPolyData* model = m_doc.objects().getModel()) {
                    m_doc.selection().activateObject(model, true, true);
                    m_doc.ui().request(Refresh::MiddleToolbars);
                  }
                  m_doc.help().showHelpIfEnabled(PRCommon);
                  return Ending::Finish;
                },
                [this] { return m_doc.stepBar().getActiveCommand() == PRCommon; }});

  commands.add({PRCommonImport, [this](Command&) {
                  // Only a remote session forbids it; a connected shell does not.
                  if (m_doc.account().isSessionActive()) {
                    m_doc.prompts().show(
                        {.text = tr("Message",
                                    "You are bound to a remote session. Please close the remote "
                                    "session to import a model scan."),
                         .title = tr("Message", "Remote control"),
                         .buttons = QMessageBox::Yes});
                    return Ending::Stop;
                  }
                  CaseObjects& objects = m_doc.objects();
                  if (m_doc.account().edition.isFaltrumEdition() &&
                      !objects.getLegoBrick(m_doc.session().currentJaw())) {
                    m_doc.prompts().show(
                        {.text = tr("Message",
                                    "Please insert and position the pyramid prior to inserting a "
                                    "model scan."),
                         .title = tr("Message", "Faltrum"),
                         .buttons = QMessageBox::Yes});
                    return Ending::Finish;
                  }
                  m_doc.help().hideHelpWindow();
                  m_doc.stepBar().setSubmenuButtonState(PRCommonImport, true, false);
                  runModelStep();
                  m_doc.stepBar().setSubmenuButtonState(PRCommonImport, false, false);
                  if (oxaPolyData* model = objects.getModel()) {
                    m_doc.display().setShowCommon(true);
                    m_doc.sliceViews().setSliceViewMode(kAlongObject, true);
                    m_doc.display().setMoveModelAllowed(true);
                    m_doc.selection().activateObject(model, true, true);
                    m_doc.help().showHelpIfEnabled(PRCommonImport);
                  }
                  return Ending::Finish;
                }});

  commands.add({PRCommonAlign, [this](Command&) {
                  if (m_doc.window().isPointMatching()) return Ending::Finish;
                  oxaPolyData* model = m_doc.objects().getModel();
                  if (!model) return Ending::Finish;
                  if (m_doc.objects().isPositionLocked(model)) {
                    m_doc.help().showHelpForMode(kObjectLockedHelp);
                    return Ending::Finish;
                  }
                  m_doc.selection().setObjectVisible(model, false);
                  m_doc.window().showNPointMesh(model);
                  m_doc.help().showHelpIfEnabled(PRCommonAlign);
                  return Ending::Finish;
                }});

  commands.add({PRCommonFitDoFit, [this](Command& command) {
                  fineFitSurface(m_doc.objects().getModel(), command.state >= 1);
                  return Ending::Finish;
                }});
}
