#include "casefile/document/document.h"
#include "casefile/objects/digital_waxup.h"
#include "casefile/objects/poly_data.h"
#include "kernel/nurbs/geometry/parametric_geometry.h"
#include "kernel/nurbs/projection/arch_frame.h"
#include "planning/account_settings.h"
#include "planning/application_services.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/arch/undo_waxup_tooth.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/commands/command_router.h"
#include "planning/display/display_state.h"
#include "planning/objects/case_objects.h"
#include "planning/refresh_queue.h"
#include "planning/remote_mirror.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "widgets/objects/box_widget.h"

// The digital wax-up: virtual teeth from the tooth library, placed on the arch from the tooth chart
// in the wax-up's step.

namespace {

using enum oxaGuiCommand;
using O = CaseOptions;

/// How far from a ring of the tooth chart a tooth's rim is placed, towards the opposing jaw.
constexpr double kToothLift = 1.5;
/// The edition's teeth stand on its pyramid's plate.
constexpr double kFaltrumToothLift = 7.0;

/// The teeth's surfaces in the views.
class TeethInViews final : public IWaxupHost {
 public:
  explicit TeethInViews(CTarveluneDoc& doc) : m_doc(doc) {}

  void setToothShown(oxaPolyData& tooth, bool shown) override {
    m_doc.selection().setObjectActiveState(&tooth, shown, false, shown);
  }
  void setToothLocked(oxaPolyData& tooth, bool locked) override {
    m_doc.objects().setPositionLocked(&tooth, locked);
  }
  // A tooth's scale slider shows only while the tooth is active and may be moved; a render tells
  // each one whether that still holds.
  void disableToothWidgets(oxaPolyData& tooth) override {
    m_doc.selection().refreshObjectBoxWidgets(&tooth);
  }

 private:
  CTarveluneDoc& m_doc;
};

}  // namespace

oxaDWaxup* JawAnatomy::findDigitalWaxup() const {
  const oxaDocument& model = m_doc.session().model();
  return getWaxupOnLayer(model, model.currentLayerIndex());
}

oxaDWaxup& JawAnatomy::getDigitalWaxup() {
  if (oxaDWaxup* found = findDigitalWaxup()) return *found;
  const auto waxup = std::make_shared<oxaDWaxup>();
  m_doc.session().model().addObject(waxup, false, oxaDWaxup::kObjectName);
  return *waxup;
}

bool JawAnatomy::hasWaxupToothAt(ToothPosition tooth) const {
  const oxaDWaxup* waxup = findDigitalWaxup();
  return waxup && waxup->hasToothAt({tooth.quadrant, tooth.position});
}

void JawAnatomy::insertWaxupToothAt(ToothPosition tooth, const Point3d& point) {
  const ToothKey key{tooth.quadrant, tooth.position};
  // Without an arch the ring is taken but no tooth is placed; the chart closes all the same.
  if (const auto curve = getBiteSplineCurve(false)) {
    const ArchFrame frame = getArchFrameAtPoint(*curve, m_doc.session().isLowerJaw(),
                                                Vector(point.x(), point.y(), point.z()));
    const double lift = m_doc.account().edition.isFaltrumEdition() ? kFaltrumToothLift : kToothLift;
    const Vec3d up(frame.planeNormal[0], frame.planeNormal[1], frame.planeNormal[2]);
    const Vec3d along(frame.tangent[0], frame.tangent[1], frame.tangent[2]);
    m_doc.workflow().pushUndoCommand(std::make_unique<oxaUndoInsertDigitalWaxupTooth>(
        m_doc, key, Vec3d(point) + lift * up, along));
  }
  m_doc.runGuiCommand(DigitalWaxup, kCommandToggle, ON_nil_uuid, NoGuiCommand);
  DisplayState& display = m_doc.display();
  display.setShowDentalSpline(false);
  display.setShowDentalNotation(false);
  // The tooth stands above the arch's plane, beside the slices of the chart: they come to it, as
  // near as they were.
  const oxaDWaxup* waxup = findDigitalWaxup();
  oxaPolyData* placed = waxup && waxup->hasToothAt(key) ? waxup->teeth().at(key).polyData : nullptr;
  const auto widgets = m_doc.selection().getObjectWidgets(ViewType::Volume, placed);
  if (!widgets.empty()) m_doc.sliceViews().centerViewsOnPoint(widgets.front()->getCenter(), true);
}

void JawAnatomy::setDigitalWaxupShown(bool shown) {
  oxaDWaxup* waxup = findDigitalWaxup();
  if (!waxup) return;
  TeethInViews teeth(m_doc);
  waxup->setVisible(teeth, shown);
  Selection& selection = m_doc.selection();
  if (oxaPolyData* active = selection.getExplicitlyActiveObject();
      shown && active && waxup->containsPolyData(active)) {
    selection.activateObject(active, false, false);
  }
  m_doc.ui().request(Refresh::RenderAll);
}

bool JawAnatomy::isEditingActiveObject() const {
  const oxaDentalNotationWidget* chart = getDentalNotationWidget();
  return m_doc.stepBar().getLastStepCommand() == PRWaxup && isNotationEnabled() &&
         chart->insertMode == 1;
}

void JawAnatomy::closeWaxupChart() {
  if (getDentalNotationWidget()) {
    m_doc.workflow().prepareProcessStep(ImplantDentalNotation, false);
    m_doc.display().setShowDentalSpline(false);
  }
  m_doc.stepBar().setSubmenuButtonState(DigitalWaxup, false, false);
  endWaxupEditing();
}

void JawAnatomy::endWaxupEditing() {
  if (oxaDWaxup* waxup = findDigitalWaxup()) {
    TeethInViews teeth(m_doc);
    waxup->disableToothWidgets(teeth);
  }
}

// The chart of the wax-up's step: a first call opens it for placing teeth, the call of a click on
// one of its rings lets the placed tooth be moved.
Ending JawAnatomy::runDigitalWaxup(Command& command) {
  DisplayState& display = m_doc.display();
  const bool charting = m_doc.session().options().m_bShowDentalNotation;
  // While teeth are being placed a press stands for no state at all, and the button goes off.
  const bool editing = isEditingActiveObject();
  m_doc.stepBar().setSubmenuButtonState(DigitalWaxup, !editing && !charting, false);
  m_doc.help().hideHelpWindow();
  int reported = kCommandOff;
  if (charting) {
    if (getDentalNotationWidget()) {
      display.setMoveImplantsAllowed(false);
      display.setMoveDigitalWaxupAllowed(true);
      reported = kCommandOn;
    }
  } else {
    m_doc.workflow().prepareProcessStep(ImplantDentalNotation, true);
    display.setMoveWaxupAllowed(true);
    if (oxaDentalNotationWidget* chart = getDentalNotationWidget()) {
      chart->insertMode = 1;
      chart->updateTeeth();
      m_doc.help().showHelpIfEnabled(DigitalWaxup);
      display.setMoveDigitalWaxupAllowed(true);
    }
  }
  m_doc.ui().request(Refresh::MiddleToolbars | Refresh::RenderAll);
  // The finishing steps do not mirror this command: the partner learns the state reached.
  if (IRemoteMirror* partner = m_doc.remoteMirror(); partner && command.mirrorToPartner)
    partner->sendRemoteGuiCommand(DigitalWaxup, reported, ON_nil_uuid, NoGuiCommand, {});
  return Ending::Finish;
}

void JawAnatomy::addWaxupCommands() {
  CommandRouter& commands = m_doc.commands();
  Workflow& workflow = m_doc.workflow();
  // Whatever the state given, a press opens the chart, and a click on one of its rings closes it.
  commands.add({DigitalWaxup, [this](Command& command) { return runDigitalWaxup(command); }});

  // The wax-up's step, entered from the panel's label of a tooth.
  commands.add({ActivateDigitalWaxup,
                [this](Command& command) {
                  m_doc.workflow().openProcessStep(PRWaxup, command.on);
                  m_doc.display().setShowDigitalWaxup(command.on);
                  if (!command.on) return Ending::Finish;
                  m_doc.sliceViews().setSliceViewMode(kAlongObject, true);
                  Selection& selection = m_doc.selection();
                  if (oxaPolyData* active = selection.getActiveObject(); isDigitalWaxup(active)) {
                    selection.activateObject(active, true, true);
                    m_doc.ui().request(Refresh::MiddleToolbars);
                  }
                  return Ending::Finish;
                },
                [this] { return m_doc.stepBar().getActiveCommand() == PRWaxup; }});

  // Steps through the wax-up's teeth from the active one, in a circle. Only the choice changes.
  for (const auto& [id, forward] :
       {std::pair{ActivateNextDigitalWaxup, true}, std::pair{ActivatePrevDigitalWaxup, false}}) {
    commands.add({id, [this, forward = forward](Command&) {
                    oxaDWaxup* waxup = findDigitalWaxup();
                    oxaPolyData* active = m_doc.selection().getActiveObject();
                    if (!waxup || !waxup->containsPolyData(active)) return Ending::Stop;
                    const auto tooth =
                        forward ? waxup->nextTooth(active) : waxup->previousTooth(active);
                    if (tooth == waxup->teeth().end() || !tooth->second.polyData)
                      return Ending::Stop;
                    if (m_doc.application().getOpenMode() == 1)
                      m_doc.display().setMoveDigitalWaxupAllowed(true);
                    m_doc.selection().activateModelObject(tooth->second.polyData, true, false);
                    m_doc.ui().request(Refresh::MiddleToolbars | Refresh::RenderAll);
                    return Ending::Stop;
                  }});
  }

  m_doc.display().onApply(&O::m_bShowDigitalWaxup,
                          [this](bool shown) { setDigitalWaxupShown(shown); });
  workflow.rulesOf(DigitalWaxup).hasContent = [this] {
    const oxaDWaxup* waxup = findDigitalWaxup();
    return waxup && !waxup->teeth().empty();
  };
  // The wax-up's step is where its teeth are placed and moved.
  workflow.rulesOf(PRWaxup).onPrepared.add([this](bool entering) {
    DisplayState& display = m_doc.display();
    display.setMoveDigitalWaxupAllowed(entering);
    if (entering) return;
    closeWaxupChart();
    m_doc.ui().request(Refresh::ClearMiddleToolbars | Refresh::RenderAll);
  });
}
