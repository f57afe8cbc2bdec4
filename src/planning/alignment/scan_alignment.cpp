#include "planning/alignment/scan_alignment.h"

#include <vtkImageData.h>
#include <vtkPolyData.h>
#include <QCoreApplication>
#include <QStringList>
#include <algorithm>

#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/coincidence.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "catalogue/pol_meshes.h"
#include "implants/implant.h"
#include "implants/implant_lookups.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/tools/model_placement.h"
#include "kernel/nurbs/spline/nurbs_surf.h"
#include "planning/account_settings.h"
#include "planning/alignment/best_fit_thread.h"
#include "planning/alignment/other_jaw.h"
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
#include "registration/cone_surface.h"
#include "support/gui/waiting.h"
#include "support/prompts/user_prompts.h"
#include "support/texts/texts.h"
#include "volume/volume_data.h"

namespace {

using enum oxaGuiCommand;

QString tr(const char* context, const char* text) {
  return QCoreApplication::translate(context, text);
}

// Where the object's mesh lies in the CT, as the rough match put it.
Box3d placedBox(vtkPolyData& mesh, const ON_Xform& placement) {
  double bounds[6];
  mesh.GetBounds(bounds);
  Box3d box;
  if (bounds[0] > bounds[1]) return box;
  for (int corner = 0; corner < 8; ++corner) {
    const ON_3dPoint at =
        placement * ON_3dPoint(bounds[corner & 1], bounds[2 + ((corner >> 1) & 1)],
                               bounds[4 + ((corner >> 2) & 1)]);
    box.include(Point3d(at.x, at.y, at.z));
  }
  return box;
}

}  // namespace

ScanAlignment::ScanAlignment(CTarveluneDoc& doc) : m_doc(doc) {
  addCommands();
  addFitWarnings(PRCommon, &CaseObjects::getModel);
  addFitWarnings(PRWaxup, &CaseObjects::getWaxup);
  addMatchWarnings();
}

QString ScanAlignment::lastFitFailure(const ON_UUID& object) const {
  const auto found = std::ranges::find(m_failedFits, object, &std::pair<ON_UUID, QString>::first);
  return found == m_failedFits.end() ? QString() : found->second;
}

// A stopped run leaves what was known of the fit before it.
void ScanAlignment::rememberFit(const ON_UUID& object, bool fitOK, const QString& reason,
                                std::optional<int> level) {
  if (!fitOK && reason.isEmpty()) return;
  const auto ofObject = [&](const auto& entry) { return entry.first == object; };
  std::erase_if(m_failedFits, ofObject);
  std::erase_if(m_landedLevels, ofObject);
  if (!fitOK) m_failedFits.emplace_back(object, reason);
  if (fitOK && level) m_landedLevels.emplace_back(object, *level);
}

void ScanAlignment::addFitWarnings(oxaGuiCommand step, oxaPolyData* (CaseObjects::*scan)() const) {
  m_doc.workflow().rulesOf(step).warnings.add([this, scan](QStringList& warnings) {
    const oxaPolyData* object = (m_doc.objects().*scan)();
    const QString reason = object ? lastFitFailure(object->ModelObjectId()) : QString();
    if (reason.isEmpty()) return;
    warnings << tr("Message",
                   "The last fine fit of the scan to the CT did not count: %1 The scan lies where "
                   "the fit began.")
                    .arg(reason);
  });
}

namespace {

constexpr const char* kModelUnmatched = QT_TRANSLATE_NOOP(
    "Message",
    "The model scan was never matched to the CT: it lies where its import put it, so a template "
    "built on it does not fit the jaw. Match it by point pairs and the fine fit in the Model step "
    "first.");
// Of a plan printed from the other jaw, which also lists this one's implants.
constexpr const char* kUpperModelUnmatched = QT_TRANSLATE_NOOP(
    "Message",
    "The upper jaw's model scan was never matched to the CT: it lies where its import put it, so a "
    "template built on it does not fit the upper jaw. Match it by point pairs and the fine fit in "
    "the upper jaw's Model step first.");
constexpr const char* kLowerModelUnmatched = QT_TRANSLATE_NOOP(
    "Message",
    "The lower jaw's model scan was never matched to the CT: it lies where its import put it, so a "
    "template built on it does not fit the lower jaw. Match it by point pairs and the fine fit in "
    "the lower jaw's Model step first.");
constexpr const char* kWaxupUnmatched = QT_TRANSLATE_NOOP(
    "Message",
    "The wax-up scan was never matched to the CT: it lies where its import put it, so implants "
    "planned by its teeth are planned by teeth that are not there. Match it by point pairs and the "
    "fine fit in the Wax up step first.");

}  // namespace

QStringList ScanAlignment::unmatchedModelTexts() const {
  if (!isPlacedByImportOnly(m_doc.objects().getModel())) return {};
  return {tr("Message", kModelUnmatched)};
}

QStringList ScanAlignment::unmatchedModelTextsOfPlan() const {
  QStringList texts = unmatchedModelTexts();
  const int other = m_doc.session().isLowerJaw() ? kUpperJaw : kLowerJaw;
  const oxaDocument& model = m_doc.session().model();
  const auto inOtherJaw = [&](const oxaImplant* implant) {
    return (implant->quadrant >= 3) == (other == kLowerJaw);
  };
  if (!std::ranges::any_of(getImplants(model, Scope::CurrentVersion), inOtherJaw) ||
      !isPlacedByImportOnly(model.findObjectByName(getModelObjectName(other))))
    return texts;
  texts << (other == kUpperJaw ? tr("Message", kUpperModelUnmatched)
                               : tr("Message", kLowerModelUnmatched));
  return texts;
}

// The steps of the scans say it, and a plan, whose template and pictures stand on the model scan.
void ScanAlignment::addMatchWarnings() {
  Workflow& workflow = m_doc.workflow();
  workflow.rulesOf(PRCommon).warnings.add(
      [this](QStringList& warnings) { warnings << unmatchedModelTexts(); });
  workflow.rulesOf(PRWaxup).warnings.add([this](QStringList& warnings) {
    if (isPlacedByImportOnly(m_doc.objects().getWaxup()))
      warnings << tr("Message", kWaxupUnmatched);
  });
  for (const auto plan : {ExportSurgicalPlan, ExportX1, ExportX2}) {
    workflow.rulesOf(plan).warnings.add(
        [this](QStringList& warnings) { warnings << unmatchedModelTextsOfPlan(); });
  }
}

ScanAlignment::~ScanAlignment() { delete m_fit.data(); }

CBestFitThread* ScanAlignment::currentFit() const { return m_fit; }

bool ScanAlignment::createFitJob(oxaPolyData* moving, std::span<const Point3d> worldPoints) {
  if (m_fit) return false;
  oxaVolumeData* volume = getVolumeData(m_doc.session().model());
  if (!moving || !moving->getMesh() || !volume || !volume->getImageData()) return false;
  FitJob job;
  job.objectId = moving->ModelObjectId();
  // The partner's body is fitted by the reference model of the resources, whatever mesh the
  // object carries; the brick's mesh is its model.
  const bool partnerBody = getObjectUserDataNameW(moving).contains("Faltrum");
  job.mesh = partnerBody ? loadPolMeshFromResource(QStringLiteral("FaltrumFit"))
                         : polyDataToFlatMesh(moving->getMesh());
  if (partnerBody && !job.mesh) {
    m_doc.prompts().infoSlot(
        tr("Message",
           "This reference body cannot be fitted to the CT: its reference model is "
           "not part of this program."),
        {}, true);
    return false;
  }
  if (!job.mesh || job.mesh->getNumberOfPolygons() == 0) return false;
  // An implant's threads and facets would pull its fit about: its turned surface is fitted.
  if (m_doc.objects().getModelObject(moving)) job.surface = fitConeSurface(*job.mesh);
  job.image = volume->getImageData();
  job.start = getObjectUserDataXform(moving);
  job.wholeBody = partnerBody || oxaDocument::isLegoBrickObject(moving);
  if (!job.wholeBody && !job.surface) {
    // The fit's thread looks for the split there.
    job.splitRegion = caseJawSplitRegion(m_doc, placedBox(*moving->getMesh(), job.start));
    job.upperCase = m_doc.session().currentJaw() == kUpperJaw;
  }
  double level = 0;
  if (getDoubleAttribute(moving, level, "dBestfitLevel") && std::isfinite(level) &&
      std::abs(level) < 1e6) {
    job.storedLevel = static_cast<int>(level);
    job.levelConfirmed =
        std::ranges::find(m_landedLevels, std::pair(job.objectId, *job.storedLevel)) !=
        m_landedLevels.end();
  }
  const ON_Xform toObject = job.start.Inverse();
  for (const Point3d& point : worldPoints) {
    const ON_3dPoint local = toObject * ON_3dPoint(point[0], point[1], point[2]);
    job.pickedPoints.emplace_back(local.x, local.y, local.z);
  }
  job.startMatched = !worldPoints.empty() || !isPlacedByImportOnly(moving);
  job.window = m_doc.sliceViews().windowLevel().getSliceWindowLevel();
  job.fullRange = volume->getFullRange();
  job.displayRange = volume->getSignificantRange();
  const ON_UUID id = job.objectId;
  m_fit = new CBestFitThread(m_doc, std::move(job), m_doc.window().widget());
  QObject::connect(m_fit, &CBestFitThread::FitTerminate, m_fit,
                   [this, fit = m_fit.data(), id](bool fitOK) {
                     double landed = 0;
                     const bool stored = getDoubleAttribute(
                         m_doc.session().model().findObjectByUuid(id), landed, "dBestfitLevel");
                     rememberFit(id, fitOK, fit->failureReason(),
                                 stored ? std::optional(static_cast<int>(landed)) : std::nullopt);
                   });
  return true;
}

namespace {

// A scan placed by the other scan of its jaw is as far matched as that one.
void placedLike(oxaPolyData& scan, const oxaPolyData* partner) {
  if (isPlacedByImportOnly(partner)) rememberImportPlacement(scan);
}

}  // namespace

void ScanAlignment::runScanStep(const ScanKind& kind) {
  CaseObjects& objects = m_doc.objects();
  if (oxaPolyData* scan = (objects.*kind.object)()) {
    if (objects.isPositionLocked(scan)) {
      m_doc.prompts().infoSlot(tr("Message", kind.lockedText), tr("Object", kind.caption), true);
      return;
    }
    const auto answer =
        m_doc.prompts().ask(getMessageText(kind.deleteText), getMessageText(kind.deleteTitle));
    if (answer != QMessageBox::Yes) return;
    objects.setPositionLocked(scan, false);
    m_doc.executeCommand(eDeleteObject, kCommandToggle, scan->ModelObjectId());
    if (kind.step == PRCommon) {
      onModelScanChanged(ON_nil_uuid);
    }
    return;
  }
  const QString name = kind.objectName(m_doc.session().currentJaw());
  if (!m_doc.importers().importMeshFile(name, kind.polygons, 1, true, tr("Object", kind.caption),
                                        false, false, true)) {
    return;
  }
  oxaPolyData* scan = (objects.*kind.object)();
  if (!scan) return;
  if (kind.step == PRCommon) {
    onModelScanChanged(scan->ModelObjectId());
  }
  m_doc.ui().request(Refresh::MiddleToolbars);
  if (m_doc.account().edition.isFaltrumEdition()) {
    applyFaltrumFitTransform(m_doc, kind.faltrumFlag);
    return;
  }
  oxaPolyData* partner = (objects.*kind.partner)();
  if (partner && m_doc.account().askTrafoOnImportSTL()) {
    const auto answer = m_doc.prompts().ask(tr("Message", kind.samePlacementText),
                                            tr("Message", kind.samePlacementTitle));
    if (answer == QMessageBox::Yes) {
      objects.setObjectTransform(scan, getObjectUserDataXform(partner), ViewType::Unassigned, true);
      placedLike(*scan, partner);
      return;
    }
  }
  placeAutomatically(*scan, partner);
}

namespace {

// Where the cusps of a scan go: the middle of the CT, or else of the case.
Point3d placementTarget(CTarveluneDoc& doc) {
  oxaDocument& model = doc.session().model();
  const oxaVolumeData* volume = getVolumeData(model);
  if (volume && volume->getImageData()) {
    double bounds[6];
    volume->getImageData()->GetBounds(bounds);
    return {(bounds[0] + bounds[1]) / 2, (bounds[2] + bounds[3]) / 2, (bounds[4] + bounds[5]) / 2};
  }
  return getCaseBoundingBox(model, Scope::CurrentVersion).centre();
}

}  // namespace

// A scan from the same scanner coordinates as the jaw's other scan takes its placement, and one
// that lies on the other as placed needs none. Any other is turned so that its cusps face the
// opposite jaw, in the middle of the CT; where that finds no cusps, it overlaps the other scan as
// far as it can, or else stays where the import put it. None of these matches it to the CT: the
// placement is kept as the import's, and one taken from the other scan is the import's where that
// one's was.
void ScanAlignment::placeAutomatically(oxaPolyData& scan, oxaPolyData* partner) {
  CaseObjects& objects = m_doc.objects();
  const CWaitCursor wait;
  if (partner) {
    bool onPlaced = false;
    if (meshesCoincide(partner, &scan, onPlaced)) {
      objects.setObjectTransform(&scan,
                                 onPlaced ? ON_Xform::Identity() : getObjectUserDataXform(partner),
                                 ViewType::Unassigned, true);
      placedLike(scan, partner);
      return;
    }
  }
  const auto mesh = polyDataToFlatMesh(scan.getMesh());
  const auto placement =
      mesh ? computeModelPlacement(*mesh, m_doc.session().isLowerJaw(), placementTarget(m_doc))
           : std::nullopt;
  if (placement) {
    objects.setObjectTransform(&scan, ON_Xform(placement->getMatrix4x4().data()),
                               ViewType::Unassigned, true);
    rememberImportPlacement(scan);
  } else if (partner) {
    objects.placeLikeReference(partner, &scan);
    placedLike(scan, partner);
  } else {
    rememberImportPlacement(scan);
  }
}

// The point matching's pairs are not handed on to keep the fit near them, as the point dialog's
// picks are: a fit to the facets around three or four cusps alone ends tenths of a millimetre
// off, where the whole surface ends within hundredths. The dialog's own fine fit, with its picks,
// is `PointPicking::fineFitSurface`.
bool ScanAlignment::fineFitSurface(oxaPolyData* object) {
  if (!object) return false;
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
