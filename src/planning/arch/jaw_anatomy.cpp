/*
 * Ties the two jaws' bite planes, arch splines and tooth buttons to the life of a case: the
 * constructor hooks into the session, the load stages, the display options, the workflow and the
 * commands, and those events then make, show, refresh and remove the widgets. Within a jaw the
 * order is plane, 3-D spline, axial spline, tooth buttons, since a later one needs the earlier;
 * removal runs the other way. A finished move is copied from the axial spline to the 3-D one,
 * after which the panorama, the buttons and the abutments are brought up to date. Text from a
 * partner or from undo goes straight to the splines, with sending back muted meanwhile.
 */
#include "planning/arch/jaw_anatomy.h"

#include <vtkParametricSpline.h>

#include <utility>

#include "casefile/document/document.h"
#include "implants/implant.h"
#include "kernel/base/log.h"
#include "kernel/nurbs/geometry/parametric_geometry.h"
#include "planning/arch/jaw_widgets.h"
#include "planning/arch/undo_spline.h"
#include "planning/case/case_bounds.h"
#include "planning/case/case_loading.h"
#include "planning/case/case_session.h"
#include "planning/commands/command_router.h"
#include "planning/display/display_state.h"
#include "planning/objects/case_objects.h"
#include "planning/refresh_queue.h"
#include "planning/remote_mirror.h"
#include "planning/selection/abutment_spline.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "views/view.h"
#include "volume/volume_data.h"
#include "widgets/image/image_viewer.h"

namespace {

using enum oxaGuiCommand;
using O = CaseOptions;

}  // namespace

// The two `JawWidgets` last as long as this object, while the widgets in them come and go. The
// observers are therefore set up once here and attached again to whatever spline is made later.
JawAnatomy::JawAnatomy(CTarveluneDoc& doc) : m_doc(doc) {
  for (auto& jaw : m_jaws) {
    jaw = std::make_unique<JawWidgets>();
    // The 3-D spline is copied to the axial one during a drag, the axial one to the 3-D one when
    // its drag ends. Both act on the current jaw, whichever jaw's observer is called.
    jaw->volumeObserver->onEvent = [this](unsigned long) {
      syncOcclusionSplineWidgets(false, currentJaw());
    };
    jaw->axialObserver->onEnd = [this] { syncOcclusionSplineWidgets(true, currentJaw()); };
  }
  doc.sliceViews().subjects.arch = this;
  // An implant that comes back takes its tooth in the chart again.
  doc.objects().onImplantReinserted.add([this] {
    if (oxaDentalNotationWidget* chart = getDentalNotationWidget()) chart->updateTeeth();
  });

  CaseSession& session = doc.session();
  // A reset ends the case, so the placed marks go with the widgets; `readArchPlaced` sets them
  // again in the load stage.
  session.beforeReset.add([this] {
    removeWidgets();
    m_archPlaced[0] = m_archPlaced[1] = false;
  });
  // The placed marks stay here; the widgets alone are taken down.
  session.onRemoveFromViews.add([this] { removeWidgets(); });
  // While a case is open, the widgets hold the arch and the attributes may lag behind. The widgets
  // are therefore written out just before the settings are, and filled again after a read.
  session.beforeSettingsWrite.add([this] { storeBiteSplines(); });
  session.afterSettingsRead.add([this] { restoreArch(currentJaw()); });
  session.afterJawChange.add([this] { afterJawChange(); });

  doc.workflow().actionReaders().add(UndoSpline, [this](std::string_view payload) {
    return oxaUndoSpline::readFromStream(m_doc, currentJaw(), payload);
  });
  addLoadStage();
  addDisplayEffects();
  addStepHooks();
  addCommands();
}

JawAnatomy::~JawAnatomy() {
  // The widgets hold a host pointer to this object, and the plane a callback that captures it, so
  // they are detached before the members go.
  removeWidgets();
  // Cleared only while it still points here, so that another arch registered since stays in place.
  if (m_doc.sliceViews().subjects.arch == this) m_doc.sliceViews().subjects.arch = nullptr;
}

JawAnatomy::JawWidgets& JawAnatomy::widgetsOf(int jaw) const { return *m_jaws[jaw == 0 ? 0 : 1]; }

int JawAnatomy::currentJaw() const { return m_doc.session().isUpperJaw() ? kUpperJaw : kLowerJaw; }

oxaImplicitPlaneWidget* JawAnatomy::getBitePlaneWidget(int jaw) const {
  return widgetsOf(jaw).plane;
}

oxaSplineWidgetOcclusion* JawAnatomy::getOcclusionSplineWidget(int jaw) const {
  return widgetsOf(jaw).spline;
}

oxaSplineWidgetOcclusion* JawAnatomy::getAxialOcclusionSplineWidget(int jaw) const {
  return widgetsOf(jaw).axial;
}

// Takes down both jaws' widgets, users before what they use: the buttons stand on the 3-D spline,
// and the splines lie in the plane. The host is cleared before a widget is switched off, so that
// switching off calls nothing back here. What is not stored in the attributes by then is lost.
void JawAnatomy::removeWidgets() {
  for (auto& jaw : m_jaws) {
    if (jaw->notation) {
      jaw->notation->setHost(nullptr);
      jaw->notation->setArchWidget(nullptr);
      // A VTK widget reports an error when it is switched without an interactor, hence the test
      // here and wherever else a widget is switched that may have none.
      if (jaw->notation->GetInteractor()) jaw->notation->SetEnabled(0, false);
      jaw->notation->attachView(nullptr);
      jaw->notation = nullptr;
    }
    for (oxaSplineWidgetOcclusion* spline : {jaw->axial.Get(), jaw->spline.Get()}) {
      if (!spline) continue;
      spline->setHost(nullptr);
      if (spline->GetInteractor()) spline->SetEnabled(0, false);
      spline->attachView(nullptr);
    }
    if (jaw->plane && jaw->plane->GetInteractor()) jaw->plane->SetEnabled(0, false);
    jaw->axial = nullptr;
    jaw->spline = nullptr;
    jaw->plane = nullptr;
    // The observer outlives the spline it watched. Were a drag cut short by the removal, its mark
    // would otherwise carry over to the next spline.
    jaw->axialObserver->interacting = false;
  }
}

void JawAnatomy::addLoadStage() {
  m_doc.loading().add(LoadStage::Arch, [this] {
    // Both jaws are read, so that each keeps its spline through a save; only the current one is
    // edited in the axial view. Making them would clear the stored "ShowDentalSpline".
    CaseOptions& options = m_doc.session().options();
    const bool shown = options.m_bShowDentalSpline;
    // Before the widgets are made: restoring stored handles that lie on one line takes the jaw's
    // mark back, and reading the marks afterwards would set it again.
    readArchPlaced();
    for (const int jaw : {kUpperJaw, kLowerJaw}) createOcclusionSplineWidgets(jaw, false);
    // Needs the plane and the 3-D spline from the loop above, or it makes nothing.
    createAxialOcclusionSplineWidget(currentJaw(), false);
    options.m_bShowDentalSpline = shown;
    DisplayState& display = m_doc.display();
    // Runs `showDentalSpline` with the option put back, since the widgets were made switched off.
    display.apply(&O::m_bShowDentalSpline);
    display.setShowImplicitPlanes(false);
  });
}

void JawAnatomy::afterJawChange() {
  const int jaw = currentJaw();
  if (!getBitePlaneWidget(jaw)) createOcclusionSplineWidgets(jaw, false);
  // Called even when the jaw had its widgets already: an axial spline that exists is not copied
  // anew, but takes the enabled state of the 3-D one.
  createAxialOcclusionSplineWidget(jaw, false);
  CaseOptions& options = m_doc.session().options();
  // Making the widgets has already cleared the option, so this matters for a jaw that had them:
  // its arch starts hidden after the change.
  if (options.m_bShowDentalSpline) m_doc.display().setShowDentalSpline(false);

  // The slice views have taken their mode anew already, perhaps before this jaw had its widgets:
  // slices that follow the arch are laid along this jaw's once more.
  if (options.m_nSliceViewMode == kAlongSpline) {
    m_doc.sliceViews().setSliceViewMode(kAlongSpline, true);
  }
  m_doc.ui().request(Refresh::MiddleToolbars | Refresh::RenderAll);
}

void JawAnatomy::addDisplayEffects() {
  DisplayState& display = m_doc.display();
  display.onApply(&O::m_bShowImplicitPlanes, [this](bool on) { showBitePlanes(on); });
  display.onApply(&O::m_bShowDentalSpline, [this](bool on) { showDentalSpline(on); });
  display.onApply(&O::m_bShowAxialSpline, [this](bool on) { showAxialSpline(on); });
  display.onApply(&O::m_bShowDentalNotation, [this](bool on) { showDentalNotation(on); });
}

void JawAnatomy::showBitePlanes(bool on) {
  const int jaw = currentJaw();
  if (oxaImplicitPlaneWidget* plane = getBitePlaneWidget(jaw)) {
    if (plane->GetInteractor()) plane->SetEnabled(on, false);
  } else {
    // The widgets are made on first use, even when the plane is to stay hidden. This also sets
    // `m_bShowDentalSpline` to `on`, as `createOcclusionSplineWidgets` writes it.
    createOcclusionSplineWidgets(jaw, on);
    createAxialOcclusionSplineWidget(jaw, on);
  }
  m_doc.ui().request(Refresh::Render3D);
}

void JawAnatomy::showDentalSpline(bool on) {
  JawWidgets& widgets = widgetsOf(currentJaw());
  // The two splines are shown and hidden together; while one is missing, neither is touched.
  if (!widgets.spline || !widgets.axial) return;
  // The 3-D view shows the arch whenever the spline is shown, not only after it was made.
  for (oxaSplineWidgetOcclusion* spline : {widgets.axial.Get(), widgets.spline.Get()}) {
    if (spline->GetInteractor()) spline->SetEnabled(on, false);
    spline->setActorsVisible(on);
  }
  m_doc.ui().request(Refresh::RenderAll);
}

// Starts or ends the editing of the arch in the axial view. Ending it hides the spline and leaves
// edit mode but does not disable the widget, so `syncOcclusionSplineWidgets`, which needs it
// enabled, still works afterwards.
void JawAnatomy::showAxialSpline(bool on) {
  oxaSplineWidgetOcclusion* axial = getAxialOcclusionSplineWidget();
  if (!axial) return;
  if (on && axial->GetInteractor() && !axial->GetEnabled()) axial->SetEnabled(1, false);
  axial->setActorsVisible(on);
  axial->setEditMode(on, false);
  // While the arch is edited, its tooth buttons are shown frozen, for orientation.
  m_doc.display().setShowDentalNotation(on);
  m_doc.ui().request(Refresh::RenderSlices);
}

oxaDentalNotationWidget* JawAnatomy::getDentalNotationWidget() const {
  return widgetsOf(currentJaw()).notation;
}

bool JawAnatomy::showJawWidgets(int jaw, bool enable) {
  SliceViews& views = m_doc.sliceViews();
  if (!views.hasViews()) return false;
  const int current = currentJaw();
  // This first part serves the current jaw, the rest serves `jaw`, which may be the other one. For
  // that one nothing is made here but the buttons, so its 3-D spline must exist already.
  if (!getBitePlaneWidget(current)) {
    createOcclusionSplineWidgets(current, true);
    createAxialOcclusionSplineWidget(current, true);
    m_doc.display().apply(&O::m_bShowImplicitPlanes);
  }
  if (jaw != kUpperJaw && jaw != kLowerJaw) return false;
  JawWidgets& widgets = widgetsOf(jaw);
  // Existing buttons give false as well, and `enable` is then ignored; the caller has to switch
  // them itself, as `showDentalNotation` does.
  if (widgets.notation || !widgets.spline) return false;

  CTarveluneView* axial = views.getAxialView();
  widgets.notation = vtkSmartPointer<oxaDentalNotationWidget>::New();
  oxaDentalNotationWidget& notation = *widgets.notation;
  notation.setHost(this);
  notation.setView(axial);
  notation.SetPriority(1.0);
  // The arch and the jaw are given before the buttons are placed, since they are placed along this
  // very spline.
  notation.setArchWidget(widgets.spline);
  notation.jaw = jaw;
  notation.applyJaw();
  notation.placeButtonsAlongArch();
  notation.updateTeeth();
  notation.SetEnabled(enable, false);
  widgets.spline->Jaw = jaw;
  if (enable) m_doc.ui().request(Refresh::RenderSlices);
  return true;
}

void JawAnatomy::showDentalNotation(bool on) {
  if (on) {
    if (oxaDentalNotationWidget* notation = getDentalNotationWidget()) {
      notation->placeButtonsAlongArch();
      notation->updateTeeth();
    } else {
      // Made switched off; the common path below switches them on. If they cannot be made, the
      // second lookup finds null and the method ends there.
      showJawWidgets(currentJaw(), false);
    }
  }
  oxaDentalNotationWidget* notation = getDentalNotationWidget();
  if (!notation || !notation->GetInteractor()) return;
  notation->SetEnabled(on, false);
  // While the arch is edited the buttons are frozen, which also makes `isChoosingPositions` false.
  notation->setFrozen(on && m_doc.session().options().m_bShowAxialSpline);
  if (!on) return;

  // The rings lie in the arch's plane, so the axial slice goes through its middle handle.
  const oxaSplineWidgetOcclusion* axial = getAxialOcclusionSplineWidget();
  CTarveluneView* view = m_doc.sliceViews().getAxialView();
  // Two handles are the least that the reading of `handle(1)` below needs.
  if (!axial || axial->GetNumberOfHandles() < 2 || !view) return;
  view->getImageViewer()->movePlaneThroughPoint(axial->handle(1));
  view->getImageViewer()->GetSlice();
  m_doc.sliceViews().planesMoved();
  // The buttons were placed before the slice moved, so they are placed once more in its new
  // position.
  notation->placeButtonsAlongArch();
  // Teeth are chosen from the whole arch.
  if (!notation->isFrozen()) m_doc.sliceViews().centreAxialOnArch();
  m_doc.ui().request(Refresh::OrientationLabels | Refresh::RenderAll);
}

bool JawAnatomy::isNotationEnabled() const {
  oxaDentalNotationWidget* notation = getDentalNotationWidget();
  return notation && notation->GetEnabled();
}

bool JawAnatomy::isChoosingPositions() const {
  const oxaDentalNotationWidget* notation = getDentalNotationWidget();
  // `isNotationEnabled` comes first because it also rules out a null widget for the two reads
  // after it.
  return isNotationEnabled() && !notation->isFrozen() && notation->insertMode == 0;
}

void JawAnatomy::addStepHooks() {
  // Approving the step accepts the current jaw's arch where it stands, moved or not, as a case
  // saved before the mark was kept counts it. Approval ends what could be undone in the step.
  m_doc.workflow().rulesOf(Occlusion).onApproved.add([this] { setArchPlaced(currentJaw(), true); });
  // Runs on entering the step and on leaving it. The axial spline is made in both cases where it
  // is missing, while the line in the coronal view goes on with `entering` and off without it.
  m_doc.workflow().rulesOf(Occlusion).onPrepared.add([this](bool entering) {
    const int jaw = currentJaw();
    createAxialOcclusionSplineWidget(jaw, false);
    if (entering) {
      if (oxaSplineWidgetOcclusion* spline = getOcclusionSplineWidget(jaw)) {
        spline->SetTension(spline->Tension, true);
      }
    }
    // The arch's line in the coronal view shows its height while it is edited.
    if (oxaSplineWidgetOcclusion* axial = getAxialOcclusionSplineWidget(jaw)) {
      axial->showLineInCoronalView(entering);
    }
  });
}

void JawAnatomy::addCommands() {
  addWaxupCommands();
  // The lines outside the `if` run when the step is switched off, too. What happens to the arch
  // itself on entering and leaving is in the `onPrepared` hook of `addStepHooks`.
  m_doc.commands().add({Occlusion,
                        [this](Command& step) {
                          m_doc.help().hideHelpWindow();
                          m_doc.ui().request(Refresh::ClearMiddleToolbars);
                          m_doc.display().setNerveShown(false, 0);
                          m_doc.display().setNerveShown(false, 1);
                          m_doc.stepBar().showSubmenuForCommand(Occlusion, step.on, true);
                          m_doc.workflow().prepareProcessStep(Occlusion, step.on);
                          if (step.on) {
                            // Leaves the planes where they were, but has every view compute them
                            // anew.
                            SliceViews& views = m_doc.sliceViews();
                            views.rotateSlicePlanesAboutAxis({0, 1, 0}, 0.001);
                            views.rotateSlicePlanesAboutAxis({0, 1, 0}, -0.001);
                            m_doc.help().showHelpIfEnabled(Occlusion);
                            m_doc.ui().request(Refresh::MiddleToolbars);
                          }
                          return Ending::Finish;
                        },
                        [this] { return m_doc.session().options().m_bShowImplicitPlanes; }});
}

// The CT's box where there is an image, else the box of the case's objects in all versions, which
// may be empty. `setUpBitePlane` tries them in the opposite order and has a fixed box as its last
// resort.
Box3d JawAnatomy::originBounds() const {
  const oxaDocument& model = m_doc.session().model();
  const oxaVolumeData* volume = getVolumeData(model);
  if (volume && volume->getImageData()) return toBox(volume->GetBBox());
  return getCaseBoundingBox(model, Scope::AllVersions);
}

// Follows up on a move of the current jaw's arch. The splines must be equal by then, as the
// buttons are placed along the 3-D one.
void JawAnatomy::archMoved() {
  if (oxaDentalNotationWidget* notation = getDentalNotationWidget()) {
    notation->placeButtonsAlongArch();
  }
  // The abutments' turns are read against the arch.
  updateAbutmentSplineRelations(m_doc);
  m_doc.ui().request(Refresh::RenderAll);
}

void JawAnatomy::renderPanorama() {
  if (CTarveluneView* panorama = m_doc.sliceViews().getPanoramaView()) {
    panorama->setPanoramaMode(true);
  }
  m_doc.ui().request(Refresh::RenderSlices);
}

bool JawAnatomy::applyRemoteBiteSpline(const std::string& text) {
  const auto at = text.find("Jaw");
  if (at == std::string::npos) return false;
  // Any text that has "Jaw" but not "UpperJaw" counts as the lower jaw's. In "UpperJaw 1 2", "Jaw"
  // is found at 5, so the state begins at 8, right after the name, as " 1 2".
  const int jaw = text.find("UpperJaw") == std::string::npos ? kLowerJaw : kUpperJaw;
  JawWidgets& widgets = widgetsOf(jaw);
  if (!widgets.spline && !widgets.axial) return false;

  const std::string state = text.substr(at + 3);
  // The former value is kept and put back below, so that an application within another does not
  // end the muting early.
  const bool applying = std::exchange(m_applyingText, true);
  // Both of the jaw's splines take it: the axial one may be disabled, and would then pass nothing
  // on to the 3-D one.
  bool read = true;
  for (oxaSplineWidgetOcclusion* spline : {widgets.axial.Get(), widgets.spline.Get()}) {
    // `fromString` stands on the left of `&&` so that the second spline is given the text even
    // when the first could not read it.
    if (spline) read = spline->fromString(state) && read;
  }
  m_applyingText = applying;
  if (!read) {
    logfile::diagnostics() << "damaged occlusion spline text ignored: " << state << '\n';
    return false;
  }

  // The other jaw's splines take the text without any redraw, since the panorama and the buttons
  // show the current jaw.
  if (jaw == currentJaw()) {
    renderPanorama();
    archMoved();
  }
  return true;
}

// IViewedArch

vtkParametricSpline* JawAnatomy::occlusionSpline() const {
  oxaSplineWidgetOcclusion* spline = getOcclusionSplineWidget();
  return spline ? spline->GetParametricSpline() : nullptr;
}

std::optional<std::array<Point3d, 3>> JawAnatomy::splineHandles() const {
  const oxaSplineWidgetOcclusion* spline = getOcclusionSplineWidget();
  // The three handles are the arch's two ends and its middle; with fewer there is no arch to
  // report.
  if (!spline || spline->GetNumberOfHandles() < 3) return std::nullopt;
  return std::array{spline->handle(0), spline->handle(1), spline->handle(2)};
}

std::optional<IViewedArch::BitePlane> JawAnatomy::bitePlane() const {
  oxaImplicitPlaneWidget* plane = getBitePlaneWidget();
  if (!plane) return std::nullopt;
  return BitePlane{plane->origin(), plane->normal(), plane->GetEnabled() != 0};
}

void JawAnatomy::setBitePlaneNormal(const Vec3d& normal) {
  if (oxaImplicitPlaneWidget* plane = getBitePlaneWidget()) plane->SetNormal(normal.data());
}

// IOcclusionSplineHost

std::optional<Point3d> JawAnatomy::caseCentre() const {
  const Box3d box = getCaseBoundingBox(m_doc.session().model(), Scope::AllVersions);
  return box.isEmpty() ? std::nullopt : std::optional(box.centre());
}

void JawAnatomy::splineChanged(const oxaSplineWidgetOcclusion& spline, bool throttled) {
  if (m_applyingText) return;
  // The jaw's name and the spline's text together are the form that `applyRemoteBiteSpline` takes
  // apart.
  if (IRemoteMirror* partner = m_doc.remoteMirror()) {
    partner->sendRemoteBiteSpline(jawPrefix(spline.Jaw) + spline.toString(), throttled);
  }
}

void JawAnatomy::finishMove(oxaSplineWidgetOcclusion& spline, bool render) {
  // The copy comes first because the panorama reads the arch from the 3-D spline, through
  // `occlusionSpline`. It is made for the spline's own jaw, which need not be the current one.
  syncOcclusionSplineWidgets(true, spline.Jaw);
  if (spline.Jaw == currentJaw()) {
    if (CTarveluneView* panorama = m_doc.sliceViews().getPanoramaView()) {
      panorama->setPanoramaMode(true);
    }
  }
  archMoved();
  if (render) m_doc.ui().request(Refresh::RenderAll);
}

// One released move gives one step of undo, holding the spline's text before and after it. The
// changes on the way go to the partner through `splineChanged` and leave no step.
void JawAnatomy::moveReleased(oxaSplineWidgetOcclusion& spline, const std::string& before,
                              const std::string& after) {
  m_doc.session().SetModifiedFlag(true);
  m_doc.workflow().pushUndoCommand(
      std::make_unique<oxaUndoSpline>(m_doc, spline.Jaw, before, after));
}

// IDentalNotationHost

namespace {

// The first implant of the current version at the position, or null. Quadrant and position must
// both match; with two implants on one tooth, the later one is not seen.
const oxaImplant* implantAt(const oxaDocument& model, ToothPosition tooth) {
  for (const oxaImplant* implant : model.objectsOf<oxaImplant>(Scope::CurrentVersion)) {
    if (implant->quadrant == tooth.quadrant && implant->position == tooth.position) return implant;
  }
  return nullptr;
}

}  // namespace

bool JawAnatomy::hasImplantAt(ToothPosition tooth) const {
  return implantAt(m_doc.session().model(), tooth) != nullptr;
}

bool JawAnatomy::isFixationPinAt(ToothPosition tooth) const {
  const oxaImplant* implant = implantAt(m_doc.session().model(), tooth);
  return implant && implant->isPifFixationPin();
}

// The first number counts implants that are not pins, the second the fixation pins: three implants
// of which one is a pin give {2, 1}. An empty version gives {0, 0}.
std::pair<int, int> JawAnatomy::countImplants() const {
  std::pair<int, int> counts;
  for (const oxaImplant* implant :
       m_doc.session().model().objectsOf<oxaImplant>(Scope::CurrentVersion)) {
    ++(implant->isPifFixationPin() ? counts.second : counts.first);
  }
  return counts;
}

bool JawAnatomy::hasActiveImplant() const { return m_doc.selection().getActiveImplant(); }

int JawAnatomy::notationScheme() const {
  return m_doc.session().caseInt("DentalNotationScheme").value_or(1);
}

void JawAnatomy::insertImplantAt(ToothPosition tooth, const Point3d& point) {
  // Does nothing until the planner has set `insertImplantAtTooth`, whose default is an empty
  // function, so the call needs no test.
  insertImplantAtTooth(tooth, point);
}

void JawAnatomy::showInsertHelp() { m_doc.help().showHelpForMode(1); }
