/*
 * Arranges the views when the user enters one of seven workflow steps and puts them back on
 * leaving. A function is stored in each step's rules and takes true for entering, false for
 * leaving. Apart from the spline editing, these functions remember the view options on entering
 * and restore them on leaving, so the two calls belong in pairs. Switches set after the restore
 * decide how the scene is left.
 */
#include "planning/document/step_scenes.h"

#include <QCoreApplication>

#include "casefile/objects/poly_data.h"
#include "planning/account_settings.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/display/display_state.h"
#include "planning/objects/case_objects.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/volume_view/volume_rendering.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "slicing/slice_curve.h"
#include "support/prompts/user_prompts.h"
#include "views/view.h"

namespace {

using enum oxaGuiCommand;

// The translation context comes from the macro's argument, not from the name of the struct.
struct Message {
  Q_DECLARE_TR_FUNCTIONS(Message)
};

// Does nothing unless the jaw has a brick and the references or their markers are shown, so a
// notice appears only when something is about to vanish. Without a notice the switch happens
// silently.
void switchBrickOff(CTarveluneDoc& doc, const QString& notice = {}) {
  const CaseOptions& options = doc.session().options();
  if (!hasJawBrick(doc.session()) || !(options.m_bShowReference || options.m_bShowRefMarker))
    return;
  if (!notice.isEmpty()) doc.prompts().infoSlot(notice, Message::tr("Information"), true);
  doc.display().switchReferencesOff();
}

void prepareOcclusion(CTarveluneDoc& doc, bool entering) {
  DisplayState& display = doc.display();
  if (entering) {
    display.rememberViewOptions();
    switchBrickOff(doc,
                   Message::tr("The brick and the safety pins will be switched off automatically"));
    display.forbidMovingScans();
    // Surface extraction is treated as having no arch: the slice mode and the dental spline are
    // left alone, and the axial spline is switched off.
    const bool hasArch = !doc.workflow().isProcessType(kSurfaceExtraction);
    if (hasArch) {
      doc.sliceViews().setSliceViewMode(kAlongSpline);
      display.setShowDentalSpline(true);
    }
    display.setShowAxialSpline(hasArch);
    display.hideImplantGroup();
  } else {
    display.restoreViewOptions();
  }
  display.setShowImplicitPlanes(entering);
}

// Side 0 is the left canal, any other value the right. On entering, a volume opacity of exactly
// 100 drops to 30, while one already lowered, say to 60, is kept.
void prepareNerve(CTarveluneDoc& doc, int side, bool entering) {
  DisplayState& display = doc.display();
  if (!entering) {
    display.setNerveShown(false, side);
    display.restoreViewOptions();
    return;
  }
  const oxaGuiCommand step = side == 0 ? NerveLeftDetection : NerveRightDetection;
  display.rememberViewOptions();
  display.setShowNerve(true);
  display.setNerveShown(true, side);
  doc.stepBar().setStepCommand(step);
  switchBrickOff(doc, Message::tr("LEGO and the Safety Pins automatically will be switched off."));
  SliceViews& views = doc.sliceViews();
  views.setSliceViewMode(kAlongSpline);
  // The canal lies inside the bone.
  if (display.options().m_nVolumeViewOpacity == 100) doc.volumeRendering().setVolumeViewOpacity(30);
  display.forbidMovingScans();
  // From here on, undo cannot reach back past the entry into the step.
  doc.workflow().getUndoStack().clear();

  vtkParametricSpline* spline = views.arch().occlusionSpline();
  // A canal begun elsewhere is worked on where the user left it.
  if (spline && doc.nerves().markerCount(side) == 0) {
    // The two parameters lie 0.05 to either side of 0.5, so left and right start mirrored about
    // that value.
    views.centerViewsOnPoint(VtkSplineCurve(*spline).pointAt(side == 0 ? 0.55 : 0.45), true);
    // That point lies beside the front teeth; the canals run under the molars. A frozen axial
    // view keeps its look.
    if (views.hasViews() && !views.getAxialView()->isFrozen()) views.centreAxialOnArch();
  }
}

void prepareToothChart(CTarveluneDoc& doc, bool entering) {
  DisplayState& display = doc.display();
  SliceViews& views = doc.sliceViews();
  if (entering) {
    display.setShowDentalSpline(true);
    switchBrickOff(doc);
    views.setSliceViewMode(kAlongObject);
    display.rememberViewOptions();
    display.forbidMovingScans();
    display.setMoveImplantsAllowed(false);
    display.setMoveReferenceAllowed(false);
    views.setSliceViewMode(kAlongSpline);
  } else {
    display.restoreViewOptions();
    views.setSliceViewMode(kAlongObject);
    // With DigitalWaxup as the current command, the implants are not released here and the
    // ImplantModify button is left alone.
    if (doc.workflow().getCurrentGuiCommand() != DigitalWaxup) {
      display.setMoveImplantsAllowed(true);
      doc.stepBar().setSubmenuButtonState(ImplantModify, true, false);
    }
  }
  display.setShowDentalNotation(entering);
}

void prepareReference(CTarveluneDoc& doc, bool entering) {
  DisplayState& display = doc.display();
  Selection& selection = doc.selection();
  entering ? display.rememberViewOptions() : display.restoreViewOptions();
  // Both switches follow the restore, so leaving hides the references and markers even if they
  // were shown before the step.
  display.setShowReference(entering);
  display.setShowRefMarkers(entering);
  if (!entering) {
    // So that the implant is what stays active once the step's choice is dropped.
    if (oxaImplant* implant = selection.getActiveImplant())
      selection.activateImplant(implant, false, false);
    return;
  }

  display.setMoveReferenceAllowed(true);
  const CaseSession& session = doc.session();
  oxaPolyData* brick =
      session.findObjectByName(getLegoObjectName(session.currentJaw(), doc.account().edition));
  // Only the value 1 counts as locked; without the attribute the default 0 applies and the brick
  // may be moved.
  const bool locked = intAttributeOr(brick, "LockPosition", 0) == 1;
  if (!locked) display.setMoveBrickAllowed(true);
  display.hideImplantGroup();

  // A locked brick leaves the safety pins and markers to be worked on.
  std::vector<oxaPolyData*> references;
  doc.objects().getReferenceObjects(references);
  // A free brick comes first, then the first reference; with a locked brick and no references the
  // choice is null and the selection stays as it is.
  if (oxaPolyData* chosen = brick && !locked     ? brick
                            : references.empty() ? nullptr
                                                 : references.front())
    selection.activateObject(chosen, false, false);
}

void prepareCheck(CTarveluneDoc& doc, bool entering) {
  if (!entering) return doc.display().restoreViewOptions();
  doc.display().rememberViewOptions();
  doc.sliceViews().setSliceViewMode(kAlongObject);
  doc.display().setShowReference(true);
}

// Nothing is remembered here: leaving switches both splines off and does not bring the dental
// notation back.
void prepareSplineEditing(CTarveluneDoc& doc, bool entering) {
  DisplayState& display = doc.display();
  display.setShowAxialSpline(entering);
  display.setShowDentalSpline(entering);
  if (entering) display.setShowDentalNotation(false);
}

}  // namespace

void addStepScenes(CTarveluneDoc& doc) {
  const auto add = [&doc](oxaGuiCommand step, std::function<void(CTarveluneDoc&, bool)> prepare) {
    // The function is copied into the stored rule, since the parameter is gone once add returns;
    // the document is held by reference and must outlive the rule.
    doc.workflow().rulesOf(step).prepare = [&doc, prepare](bool entering) {
      prepare(doc, entering);
      doc.ui().request(Refresh::OrientationLabels | Refresh::TopToolbar | Refresh::BottomToolbar |
                       Refresh::ViewButtons | Refresh::RenderAll);
    };
  };
  add(Occlusion, prepareOcclusion);
  add(NerveLeftDetection, [](CTarveluneDoc& d, bool entering) { prepareNerve(d, 0, entering); });
  add(NerveRightDetection, [](CTarveluneDoc& d, bool entering) { prepareNerve(d, 1, entering); });
  add(ImplantDentalNotation, prepareToothChart);
  add(Reference, prepareReference);
  add(Check, prepareCheck);
  add(OPGEditSpline, prepareSplineEditing);
}
