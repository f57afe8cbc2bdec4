#include "planning/anatomy/nerve_canals.h"

#include <vtkParametricSpline.h>

#include <QCoreApplication>
#include <QProgressDialog>
#include <QTimer>
#include <cmath>

#include "anatomy/nerves/nerve.h"
#include "anatomy/nerves/nerve_collision_detector.h"
#include "casefile/document/document.h"
#include "casefile/objects/user_data.h"
#include "implants/implant.h"
#include "implants/implant_lookups.h"
#include "kernel/nurbs/geometry/parametric_geometry.h"
#include "planning/account_settings.h"
#include "planning/anatomy/undo_nerve_edit.h"
#include "planning/application_services.h"
#include "planning/case/case_loading.h"
#include "planning/case/case_options.h"
#include "planning/case/case_session.h"
#include "planning/commands/command_router.h"
#include "planning/display/display_state.h"
#include "planning/objects/case_objects.h"
#include "planning/refresh_queue.h"
#include "planning/remote_mirror.h"
#include "planning/tarvelune_doc.h"
#include "planning/undo/undo_texts.h"
#include "planning/views/slice_views.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "slicing/vtk_spline_curves.h"
#include "support/prompts/user_prompts.h"
#include "views/view.h"
#include "volume/volume_data.h"
#include "widgets/nerves/nerve_widget.h"
#include "widgets/sleeve/abutment_geometry.h"

namespace {

using enum oxaGuiCommand;

QString tr(const char* context, const char* text) {
  return QCoreApplication::translate(context, text);
}

// Where the canal could not be told from the bone, the user checks and corrects it in the slices.
// Markup of our own, a line a stretch; nothing in it comes from the case or a file.
QString uncertainStretchesText(const std::vector<UncertainStretch>& stretches) {
  QString places;
  for (const UncertainStretch& stretch : stretches) {
    places += tr("VTK-NerveWidget", "<br />%1 mm from (%2, %3, %4) to (%5, %6, %7)")
                  .arg(stretch.length, 0, 'f', 1)
                  .arg(stretch.from.x(), 0, 'f', 1)
                  .arg(stretch.from.y(), 0, 'f', 1)
                  .arg(stretch.from.z(), 0, 'f', 1)
                  .arg(stretch.to.x(), 0, 'f', 1)
                  .arg(stretch.to.y(), 0, 'f', 1)
                  .arg(stretch.to.z(), 0, 'f', 1);
  }
  return tr("VTK-NerveWidget",
            "The canal could not be told from the bone here:%1<br />There the nerve follows the "
            "smooth course between the parts on either side, or the way the search found. Check "
            "it in the slices and set markers where it leaves the canal.")
      .arg(places);
}

// Millimetres to a tenth, rounded to the patient's side: a clearance is never shown larger than it
// is, nor a reach into the canal smaller, so that 0.46 mm does not read as the 0.5 mm at which the
// note stops, nor a touch as 0.0 mm into the canal. Within a micrometre of a tenth is on it.
QString tenthsDown(double millimetres) {
  return QString::number(std::floor(10 * millimetres + 1e-5) / 10, 'f', 1);
}
QString tenthsUp(double millimetres) {
  return QString::number(std::ceil(10 * millimetres - 1e-5) / 10, 'f', 1);
}

constexpr ViewType kViews[] = {ViewType::Volume, ViewType::Axial, ViewType::Coronal,
                               ViewType::Sagittal};

oxaImplant* implantWithId(const oxaDocument& model, const ON_UUID& id) {
  for (oxaImplant* implant : model.objectsOf<oxaImplant>(Scope::CurrentVersion)) {
    if (implant->ModelObjectId() == id || implant->bodyMesh()->ModelObjectId() == id) {
      return implant;
    }
  }
  return nullptr;
}

}  // namespace

NerveCanals::NerveCanals(CTarveluneDoc& doc)
    : m_doc(doc), m_detector(std::make_unique<CNerveCollisionDetector>()) {
  QObject::connect(m_detector.get(), &CNerveCollisionDetector::finished, [this] { showReport(); });
  doc.loading().add(LoadStage::Views, [this] { attachNerveWidgets(); });
  // A case read anew says nothing of its implants' clearance until they are checked; an implant
  // that is taken out takes its warning along, and one that comes back is checked where it stands.
  doc.loading().add(LoadStage::Details, [this] { recheckImplants(); });
  doc.objects().onImplantsChanged.add([this] { recheckImplants(); });
  doc.objects().afterObjectMoved.add([this](const ON_UUID& object, const ON_Xform& placement) {
    checkMovedObject(object, placement);
  });
  doc.session().afterJawChange.add([this] { recheckImplants(); });
  doc.session().onRemoveFromViews.add([this] { removeNerveWidgets(); });
  for (const auto option :
       {DisplayState::nerveOption(0), DisplayState::nerveOption(1), &CaseOptions::m_bShowNerve}) {
    doc.display().onApply(option, [this](bool) { refreshNerveWidgets(); });
  }
  for (const auto& [step, side] : {std::pair{NerveLeftDetection, 0}, {NerveRightDetection, 1}}) {
    doc.workflow().rulesOf(step).hasContent = [this, side = side] { return markerCount(side) > 1; };
  }
  // An implant too near a nerve stands against approving the implants and printing a plan.
  for (const auto step : {Implants, ExportSurgicalPlan, ExportX1, ExportX2}) {
    doc.workflow().rulesOf(step).warnings.add(
        [this](QStringList& warnings) { warnings << contactTextsNow(); });
  }
  addStepCommands();
  // Every call turns the insert-point mode over, whatever state it is given.
  doc.commands().add({NerveInsertPoint, [this](Command&) {
                        const bool on = !m_doc.display().isNerveInsertPointMode();
                        m_doc.stepBar().setSubmenuButtonState(NerveInsertPoint, on, false);
                        m_doc.display().setNerveInsertPointMode(on);
                        return Ending::Finish;
                      }});
  doc.commands().add({NerveDeletePoint, [this](Command&) {
                        deleteActiveMarkers(false);
                        return Ending::Finish;
                      }});
  // Deleting one of a canal's last two markers deletes the canal, which cannot be undone: the
  // user is asked first. The command deletes on both sides at once, so it runs once.
  doc.commands().guard(NerveDeletePoint, [this](Command&) {
    bool deletes = false;
    for (const int side : {0, 1}) {
      oxaNerveWidget* widget = nerveWidget(ViewType::Volume, side);
      if (!widget || !widget->GetEnabled() || !widget->selectedMarker()) continue;
      if (markerCount(side) == 2 && !confirmDeleteLastMarkers()) return false;
      deletes = true;
    }
    if (deletes) m_doc.executeCommand(oxaGuiCommand::NerveDeletePoint, kCommandOn);
    return false;
  });
  // Reaches the tracking's dialog from wherever the command comes: its own button, or the partner
  // whose tracking was stopped.
  doc.commands().add({NerveCancelTracking, [this](Command&) {
                        cancelTracking();
                        return Ending::Finish;
                      }});
}

NerveCanals::~NerveCanals() { delete m_finishedProgress.data(); }

void NerveCanals::addStepCommands() {
  // The step itself only opens its sub-menu; each canal is edited in a sub-step of its own.
  m_doc.commands().add({NerveDetection, [this](Command& step) {
                          m_doc.display().setShowImplicitPlanes(false);
                          m_doc.help().hideHelpWindow();
                          m_doc.ui().request(Refresh::ClearMiddleToolbars);
                          m_doc.stepBar().showSubmenuForCommand(NerveDetection, step.on, true);
                          m_doc.ui().request(Refresh::ClearMiddleToolbars);
                          if (step.on) {
                            m_doc.help().showHelpIfEnabled(NerveDetection);
                            m_doc.ui().request(Refresh::MiddleToolbars);
                          }
                          return Ending::Finish;
                        }});
  for (const auto& [id, side] : {std::pair{NerveLeftDetection, 0}, {NerveRightDetection, 1}}) {
    m_doc.commands().add({id,
                          [this, id = id](Command& step) {
                            m_doc.help().hideHelpWindow();
                            IStepBar& bar = m_doc.stepBar();
                            bar.setSubmenuButtonState(id, step.on, false);
                            m_doc.workflow().prepareProcessStep(id, step.on);
                            m_doc.ui().request(Refresh::MiddleToolbars);
                            m_doc.commands().updateUiAfterCommand(SurfAlongImplant, false);
                            IApplicationServices& app = m_doc.application();
                            if (step.on) {
                              // No copy is written while a canal is edited; one is written as
                              // the canal is left.
                              app.stopAutosaveTimer();
                              m_doc.help().showHelpIfEnabled(id);
                            } else {
                              app.startAutosaveTimer(true);
                              m_doc.help().showHelpIfEnabled(NerveDetection);
                              bar.setStepCommand(NerveDetection);
                              m_doc.ui().request(Refresh::MiddleToolbars);
                            }
                            return Ending::Finish;
                          },
                          [this, side = side] { return m_doc.display().isNerveShown(side); }});
  }
}

// --- The nerve objects ---

oxaNerve* NerveCanals::findNerve(int side) const {
  const QString name = oxaNerve::objectName(side == 1 ? 1 : 0);
  const auto records = m_doc.session().model().findObjectRecordsByName(name, Scope::CurrentVersion);
  return records.empty() ? nullptr : oxaNerve::Cast(records.front().m_object.get());
}

oxaNerve* NerveCanals::getNerve(int side) {
  const int canal = side == 1 ? 1 : 0;
  const QString name = oxaNerve::objectName(canal);
  oxaDocument& model = m_doc.session().model();
  // A record of that name that holds something else gives no nerve, and none is made beside it.
  if (const auto records = model.findObjectRecordsByName(name, Scope::CurrentVersion);
      !records.empty()) {
    return oxaNerve::Cast(records.front().m_object.get());
  }
  auto nerve = std::make_shared<oxaNerve>(canal);
  if (!model.addObject(nerve, false, name)) return nullptr;
  return nerve.get();
}

// --- The widgets ---

void NerveCanals::attachNerveWidgets() {
  removeNerveWidgets();
  SliceViews& views = m_doc.sliceViews();
  for (const ViewType type : kViews) {
    CTarveluneView* view = views.getViewByType(type);
    if (!view) continue;
    for (int side = 0; side < 2; ++side) {
      auto widget = vtkSmartPointer<oxaNerveWidget>::New();
      widget->attachView(*view, *this);
      m_widgets.push_back(widget);
    }
  }
  refreshNerveWidgets();
}

void NerveCanals::removeNerveWidgets() {
  for (const auto& widget : m_widgets) {
    widget->SetEnabled(0);
    widget->ViewAttachment::attachView(nullptr);
  }
  m_widgets.clear();
}

void NerveCanals::refreshNerveWidgets() {
  const DisplayState& display = m_doc.display();
  for (std::size_t i = 0; i < m_widgets.size(); ++i) {
    oxaNerveWidget& widget = *m_widgets[i];
    const int side = static_cast<int>(i % 2);
    // The canals stay in sight while implants are planned; their markers belong to their steps.
    const bool shown = display.options().m_bShowNerve;
    const bool edited = shown && display.isNerveShown(side);
    // A nerve is made only where it is to be edited.
    widget.setNerve(edited ? getNerve(side) : findNerve(side));
    widget.setTubeVisible(shown);
    widget.setMarkersVisible(edited);
    if (widget.view() && edited != static_cast<bool>(widget.GetEnabled()))
      widget.SetEnabled(edited);
  }
}

void NerveCanals::clearInsertHints() {
  for (const auto& widget : m_widgets) widget->clearInsertHint();
}

int NerveCanals::markerCount(int side) const {
  const oxaNerve* nerve = findNerve(side);
  return nerve ? nerve->markerCount() : 0;
}

bool NerveCanals::deleteActiveMarkers(bool ask) {
  bool deleted = false;
  for (const int side : {0, 1}) {
    oxaNerveWidget* widget = nerveWidget(ViewType::Volume, side);
    if (widget && widget->GetEnabled()) deleted |= widget->deleteMarkerPoint(ask);
  }
  return deleted;
}

oxaNerveWidget* NerveCanals::nerveWidget(ViewType view, int side) {
  for (const auto& widget : m_widgets) {
    if (widget->view() && widget->viewType() == view && widget->side() == side) return widget;
  }
  return nullptr;
}

// --- What the widgets ask ---

Edition NerveCanals::edition() const { return m_doc.account().edition; }

void NerveCanals::pushNerveEdit(oxaNerveWidget& widget, const RCNerveCommand& command) {
  m_doc.workflow().pushUndoCommand(std::make_unique<oxaUndoNerveEdit>(command, widget));
}

void NerveCanals::recordNerveEdit(oxaNerveWidget& widget, const RCNerveCommand& command) {
  m_doc.workflow().getUndoStack().push(oxaUndoNerveEdit::recordDone(command, widget).release());
  m_doc.session().SetModifiedFlag(true);
  m_doc.ui().request(Refresh::MiddleToolbars);
}

void NerveCanals::clearUndoStack() { m_doc.workflow().getUndoStack().clear(); }

bool NerveCanals::applyRemoteNerveEdit(const RCNerveCommand* edit) {
  if (!edit) return false;
  oxaNerveWidget* widget = nerveWidget(static_cast<ViewType>(edit->viewType), edit->side);
  if (!widget) return false;
  m_doc.workflow().pushUndoCommand(std::make_unique<oxaUndoNerveEdit>(*edit, *widget));
  m_doc.ui().request(Refresh::RenderAll);
  return true;
}

QProgressDialog* NerveCanals::trackingProgress() const { return m_trackingProgress.data(); }

bool NerveCanals::cancelTracking() {
  if (!m_trackingProgress) return false;
  m_trackingProgress->cancel();
  return true;
}

NerveTrack NerveCanals::trackNerve(const Point3d& start, const Point3d& end) {
  const oxaVolumeData* volume = getVolumeData(m_doc.session().model());
  vtkImageData* image = volume ? volume->getImageData() : nullptr;
  Interval range = volume ? volume->getSignificantRange() : Interval();
  if (!range.isSet || range.length() <= 0) range = Interval(-1000, 2000);
  delete m_finishedProgress.data();
  m_trackingResult.clear();

  const auto inside = [image](const Point3d& point) {
    double xyz[3] = {point.x(), point.y(), point.z()};
    return image && image->FindPoint(xyz) >= 0;
  };
  NerveTrack track;
  QProgressDialog* progress = nullptr;
  if (inside(start) && inside(end)) {
    progress = new QProgressDialog(tr("VTK-NerveWidget", "Tracking nerve"),
                                   tr("VTK-NerveWidget", "Abort Tracking"), 0, 50000,
                                   m_doc.window().widget());
    // Modality and flags before showing: set on a shown dialog they hide it again.
    progress->setWindowModality(Qt::WindowModal);
    progress->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    progress->setMinimumDuration(0);
    progress->show();
    m_trackingProgress = progress;
    track = trackNerveCanal(image, start, end, range, [progress](int steps) {
      if (steps % 50000 == 0) {
        progress->setLabelText(tr("VTK-NerveWidget", "Tracking nerve (%1/10)").arg(steps / 50000));
      }
      // Each new value lets the window take its events, among them the cancel.
      if (steps % 500 == 0) progress->setValue(steps % progress->maximum());
      return !progress->wasCanceled();
    });
    m_trackingProgress = nullptr;
  } else {
    // Outside the volume there is nothing to search.
    track = trackNerveCanal(image, start, end, range);
  }

  m_trackingResult =
      track.voxelCount > 0
          ? tr("VTK-NerveWidget", "Tracking Nerve found %1 points").arg(track.voxelCount)
          : tr("VTK-NerveWidget", "Tracking nerve failed!");
  if (progress) progress->setLabelText(m_trackingResult);
  if (track.cancelled) {
    // The partner stops its tracking too.
    m_doc.executeCommand(NerveCancelTracking, kCommandToggle, {}, NoGuiCommand, true, {});
  } else if (track.voxelCount == 0) {
    m_doc.prompts().show({.text = m_trackingResult,
                          .title = tr("VTK-NerveWidget", "Tracking nerve"),
                          .icon = QMessageBox::Warning});
  } else if (!track.uncertain.empty()) {
    m_doc.prompts().show({.text = uncertainStretchesText(track.uncertain),
                          .title = tr("VTK-NerveWidget", "Tracking nerve"),
                          .icon = QMessageBox::Warning,
                          .richText = true});
  }
  if (progress && progress->isVisible()) {
    // The result stays in sight for a moment, without holding the program up.
    m_finishedProgress = progress;
    QTimer::singleShot(300, progress, &QObject::deleteLater);
  } else {
    delete progress;
  }
  return track;
}

std::shared_ptr<const CParametricGeometry> NerveCanals::biteSplineCurve() {
  vtkParametricSpline* spline = m_doc.sliceViews().arch().occlusionSpline();
  return spline ? std::shared_ptr<const CParametricGeometry>(curveFromVtkSpline(*spline, false))
                : nullptr;
}

void NerveCanals::moveSlicesToPoint(const Point3d& point) {
  for (const ViewType type : {ViewType::Axial, ViewType::Coronal, ViewType::Sagittal}) {
    m_doc.sliceViews().moveSlicesThroughPoint(point, type, false);
  }
}

void NerveCanals::renderAllViews() { m_doc.ui().request(Refresh::RenderAll); }

void NerveCanals::updateMiddleToolbars() { m_doc.ui().request(Refresh::MiddleToolbars); }

bool NerveCanals::confirmDeleteLastMarkers() {
  const PromptAnswer answer = m_doc.prompts().show(
      {.text = tr("VTK-NerveWidget",
                  "If you delete this marker point, the other ones and the nerve tube will be "
                  "also deleted automatically.This action can not be undone. Continue?"),
       .title = tr("VTK-NerveWidget", "Nerve Marker Point"),
       .icon = QMessageBox::Question,
       .buttons = QMessageBox::Ok | QMessageBox::Cancel});
  return answer.button == QMessageBox::Ok;
}

void NerveCanals::sendRemoteNerveCommand(const RCNerveCommand& command, bool throttle) {
  if (IRemoteMirror* partner = m_doc.remoteMirror())
    partner->sendRemoteNerveCommand(command, throttle);
}

// --- The check of implants ---

std::vector<NerveClearanceRequest> NerveCanals::snapshotOfImplants(
    const ON_UUID* moved, const ON_Xform* placement) const {
  std::vector<NerveCanalShape> canals;
  for (const int side : {0, 1}) {
    if (const oxaNerve* nerve = findNerve(side)) {
      canals.push_back({side, nerve->markerPositions(), oxaNerve::kTubeRadius});
    }
  }
  const oxaImplant* movedImplant = moved ? implantWithId(m_doc.session().model(), *moved) : nullptr;
  std::vector<NerveClearanceRequest> batch;
  for (const oxaImplant* implant :
       m_doc.session().model().objectsOf<oxaImplant>(Scope::CurrentVersion)) {
    const AbutmentSizes sizes = readAbutmentSizes(*implant);
    const ON_Xform pose =
        implant == movedImplant && placement ? *placement : implant->getPlacement();
    NerveClearanceRequest request;
    request.implant = implant->ModelObjectId();
    request.cylinder =
        safetyCylinderOf(pose, sizes.implantDiameter, sizes.safetyDepth, sizes.safetyThickness);
    // The drill reaches the implant's place from the sleeve, through whatever lies between.
    if (sizes.sleeve) {
      request.drillPath =
          drillPathOf(pose, sizes.implantDiameter, sizes.sleeveDistance, sizes.safetyThickness);
    }
    request.canals = canals;
    // The moved implant comes first.
    batch.insert(implant == movedImplant ? batch.begin() : batch.end(), std::move(request));
  }
  return batch;
}

bool NerveCanals::startCollisionCheck(const ON_UUID& implant, const ON_Xform& placement) {
  if (!implantWithId(m_doc.session().model(), implant)) return false;
  m_detector->startDetection(snapshotOfImplants(&implant, &placement));
  return true;
}

bool NerveCanals::checkMovedObject(const ON_UUID& object, const ON_Xform& placement) {
  // Not only in the implant step: wherever an implant can be moved, the nerves are checked.
  return m_doc.session().isLowerJaw() && startCollisionCheck(object, placement);
}

bool NerveCanals::recheckImplants() {
  if (!m_doc.session().isLowerJaw()) return false;
  m_detector->startDetection(snapshotOfImplants());
  return true;
}

void NerveCanals::canalChanged(int side) {
  recheckImplants();
  // From the second marker on the help tells how to go on.
  m_doc.help().refreshHelpFor(side == 1 ? NerveRightDetection : NerveLeftDetection);
}

QString NerveCanals::reportText(const std::vector<NerveClearanceReport>& reports,
                                const std::function<QString(const ON_UUID&)>& implantName) {
  static const char* const kContact[] = {
      QT_TRANSLATE_NOOP("InfoWindow",
                        "Safety cylinder is in contact with the marker of the left nerve"),
      QT_TRANSLATE_NOOP("InfoWindow",
                        "Safety cylinder is in contact with the marker of the right nerve")};
  static const char* const kInDrillPath[] = {
      QT_TRANSLATE_NOOP("InfoWindow", "The marker of the left nerve lies in the drill path"),
      QT_TRANSLATE_NOOP("InfoWindow", "The marker of the right nerve lies in the drill path")};
  QStringList lines;
  for (const NerveClearanceReport& report : reports) {
    const QString name = implantName(report.implant);
    if (name.isEmpty()) continue;
    if (report.failed) {
      lines << tr("InfoWindow",
                  "The safety cylinder of implant %1 could not be checked against "
                  "the nerves")
                   .arg(name);
      continue;
    }
    bool touches = false;
    for (const int side : {0, 1}) {
      const SideClearance& clearance = report.sides[side];
      if (!clearance.contact) continue;
      touches = true;
      if (clearance.inDrillPath) {
        lines << tr("InfoWindow", kInDrillPath[side]) +
                     tr("InfoWindow", " of implant %1 (%2 mm)")
                         .arg(name, tenthsDown(clearance.clearance));
      } else {
        lines << tr("InfoWindow", kContact[side]) + tr("InfoWindow", " (implant %1, %2 mm)")
                                                        .arg(name, tenthsDown(clearance.clearance));
      }
    }
    // Within half a millimetre the user is told how close it comes.
    const SideClearance& nearer = report.nearerSide();
    if (!touches && std::floor(nearer.clearance + 0.5) == 0) {
      const char* const proximity =
          nearer.inDrillPath
              ? QT_TRANSLATE_NOOP("InfoWindow", "Drill path proximity to marker of the nerve =")
              : QT_TRANSLATE_NOOP("InfoWindow",
                                  "Safety cylinder proximity to marker of the nerve =");
      lines << tr("InfoWindow", proximity) +
                   tr("InfoWindow", " %1 mm").arg(tenthsDown(nearer.clearance)) +
                   tr("InfoWindow", " (implant %1)").arg(name);
    }
  }
  return lines.join('\n');
}

QString NerveCanals::implantName(const ON_UUID& id) const {
  const oxaDocument& model = m_doc.session().model();
  const oxaImplant* implant = implantWithId(model, id);
  if (!implant) return QString();
  if (implant->quadrant > 0 && implant->position > 0) {
    return QString::number(undoToothNumber(model, implant->quadrant, implant->position));
  }
  const QString name = QString::fromStdString(getObjectUserDataName(&implant->mesh));
  return name.isEmpty() ? QStringLiteral("?") : name;
}

void NerveCanals::showReport() {
  const QString text =
      reportText(m_detector->lastReports(), [this](const ON_UUID& id) { return implantName(id); });
  if (text.isEmpty()) {
    m_doc.help().hideInfoText();
  } else {
    // The info window reads HTML: each implant's line on a line of its own, and a name from the
    // case as text.
    m_doc.help().showInfoText(text.toHtmlEscaped().replace('\n', "<br>"));
  }
}

std::vector<NerveCanals::Contact> NerveCanals::contactsNow() const {
  std::vector<Contact> contacts;
  for (const NerveClearanceRequest& request : snapshotOfImplants()) {
    const NerveClearanceReport report = measureNerveClearance(request);
    for (const int side : {0, 1}) {
      const SideClearance& clearance = report.sides[side];
      if (!clearance.measured || !clearance.contact) continue;
      contacts.push_back({.implant = report.implant,
                          .implantName = implantName(report.implant),
                          .side = side,
                          .clearance = clearance.clearance,
                          .inDrillPath = clearance.inDrillPath,
                          .reachesCentre = clearance.reachesCentre});
    }
  }
  return contacts;
}

QString NerveCanals::contactText(const Contact& contact) {
  // Whole sentences, so that a translation may order them as its language does.
  static const char* const kTexts[2][2] = {
      {QT_TRANSLATE_NOOP("NerveContact",
                         "Implant %1: its safety cylinder reaches %2 mm into the canal of the "
                         "left nerve."),
       QT_TRANSLATE_NOOP("NerveContact",
                         "Implant %1: its safety cylinder reaches %2 mm into the canal of the "
                         "right nerve.")},
      {QT_TRANSLATE_NOOP("NerveContact",
                         "Implant %1: its drill path reaches %2 mm into the canal of the left "
                         "nerve."),
       QT_TRANSLATE_NOOP("NerveContact",
                         "Implant %1: its drill path reaches %2 mm into the canal of the right "
                         "nerve.")}};
  // Once the canal's middle lies in it, how much further it reaches is not measured.
  static const char* const kCentreTexts[2][2] = {
      {QT_TRANSLATE_NOOP("NerveContact",
                         "Implant %1: its safety cylinder reaches the middle of the canal of the "
                         "left nerve, %2 mm or more into it."),
       QT_TRANSLATE_NOOP("NerveContact",
                         "Implant %1: its safety cylinder reaches the middle of the canal of the "
                         "right nerve, %2 mm or more into it.")},
      {QT_TRANSLATE_NOOP("NerveContact",
                         "Implant %1: its drill path reaches the middle of the canal of the left "
                         "nerve, %2 mm or more into it."),
       QT_TRANSLATE_NOOP("NerveContact",
                         "Implant %1: its drill path reaches the middle of the canal of the right "
                         "nerve, %2 mm or more into it.")}};
  const int side = contact.side == 1 ? 1 : 0;
  const auto& texts = contact.reachesCentre ? kCentreTexts : kTexts;
  // Past the middle the depth is only a least one: "or more" must not claim more than is known.
  const double reach = std::max(0.0, -contact.clearance);
  return tr("NerveContact", texts[contact.inDrillPath ? 1 : 0][side])
      .arg(contact.implantName, contact.reachesCentre ? tenthsDown(reach) : tenthsUp(reach));
}

QStringList NerveCanals::contactTexts(const std::vector<Contact>& contacts,
                                      const ON_UUID* implant) {
  QStringList texts;
  for (const Contact& contact : contacts) {
    if (!implant || contact.implant == *implant) texts << contactText(contact);
  }
  return texts;
}
