#include "planning/anatomy/nerve_canals.h"

#include <vtkParametricSpline.h>

#include <QCoreApplication>
#include <QProgressDialog>

#include "anatomy/nerves/nerve.h"
#include "anatomy/nerves/nerve_collision_detector.h"
#include "casefile/document/document.h"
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
#include "planning/views/slice_views.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "slicing/vtk_spline_curves.h"
#include "support/prompts/user_prompts.h"
#include "views/view.h"
#include "widgets/nerves/nerve_widget.h"

namespace {

using enum oxaGuiCommand;

QString tr(const char* context, const char* text) {
  return QCoreApplication::translate(context, text);
}

constexpr const char* kLeftCanalMissing = QT_TRANSLATE_NOOP(
    "NerveCanal", "Left nerve: no canal is marked, and no implant is checked against it.");
constexpr const char* kRightCanalMissing = QT_TRANSLATE_NOOP(
    "NerveCanal", "Right nerve: no canal is marked, and no implant is checked against it.");

constexpr ViewType kViews[] = {ViewType::Volume, ViewType::Axial, ViewType::Coronal,
                               ViewType::Sagittal};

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
  // Approved without a canal, or with one whose course is in part a guess, a side would pass for
  // a canal that the implants are checked against. The whole step stands for both sides: approved
  // with one of them never drawn, it passed for both.
  const auto sideWarnings = [this](int side, QStringList& warnings) {
    const oxaNerve* nerve = findNerve(side);
    if (nerve && nerve->markerCount() > 1 && nerve->getCurve()) {
      warnings << uncertainCanalTexts(side);
    } else {
      warnings << tr("NerveCanal", side == 1 ? kRightCanalMissing : kLeftCanalMissing);
    }
  };
  for (const auto& [step, side] : {std::pair{NerveLeftDetection, 0}, {NerveRightDetection, 1}}) {
    doc.workflow().rulesOf(step).hasContent = [this, side = side] { return markerCount(side) > 1; };
    doc.workflow().rulesOf(step).warnings.add(
        [sideWarnings, side = side](QStringList& warnings) { sideWarnings(side, warnings); });
  }
  doc.workflow().rulesOf(NerveDetection).warnings.add([sideWarnings](QStringList& warnings) {
    for (const int side : {1, 0}) sideWarnings(side, warnings);
  });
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

void NerveCanals::canalChanged(int side) {
  recheckImplants();
  // From the second marker on the help tells how to go on.
  m_doc.help().refreshHelpFor(side == 1 ? NerveRightDetection : NerveLeftDetection);
}
