/*
 * Makes an object the active one and brings the rest of the program along: slices, highlights,
 * move handles, toolbars and a remote partner. The ways in by object, implant or model object look
 * up a box widget of the 3-D view and hand it to `setActiveWidget`, which first chooses the object
 * and then runs the updates, since several of them ask which object is active. The stepping
 * methods find a neighbour and go down the same path. Inside a `WidgetCallbackScope` the closing
 * zoom is left out.
 */
#include <vtkActor.h>

#include <algorithm>

#include "casefile/document/document.h"
#include "casefile/objects/note.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "implants/implant.h"
#include "implants/implant_lookups.h"
#include "planning/account_settings.h"
#include "planning/application_services.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/commands/command_router.h"
#include "planning/refresh_queue.h"
#include "planning/remote_mirror.h"
#include "planning/selection/selected_notes.h"
#include "planning/selection/selection.h"
#include "planning/selection/undo_hide_show.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "widgets/objects/box_widget.h"
#include "widgets/objects/mesh_display.h"

namespace {

bool isUserMesh(const ON_Object* object) { return oxaDocument::isUserDefinedStl(object); }

}  // namespace

void Selection::setActiveWidget(oxaBoxWidget* widget, bool centre, bool help) {
  // Only the active object's widgets offer handles, and a wax-up tooth's its scale slider
  // (`oxaBoxWidget::readState`): those of the tooth active before go with the next render.
  oxaPolyData* object = widget ? widget->shownObject() : nullptr;
  // Without a widget or a shown object the earlier choice stays; clearing it is the work of
  // `deactivate`.
  if (!object) return;
  // The permission counts only in an open mode other than 0. In mode 0 an object that cannot be
  // moved can still be chosen. The null view keeps a user's mesh from being refused for the kind
  // of view.
  if (!canMoveWidgetObject(object, nullptr) && m_doc.application().getOpenMode() != 0) return;
  // Stands before the test for the same object, so that choosing the active user mesh again still
  // sets the states of all user meshes anew.
  if (isUserMesh(object)) activateUserDefinedStlObjects(object);
  if (m_active == object) return;
  // Everything below needs the new choice in place: `canMoveObject` refuses an object that is not
  // active, and `getActiveImplant` looks at the chosen one first.
  choose(object);

  const CaseSession& session = m_doc.session();
  if (getObjectUserDataNameW(object).contains("Kessat") || isDigitalWaxup(object))
    setObjectActiveState(object, true, true, true);
  // Advances the activation counter, so that this object is still found as the last one activated
  // after the explicit choice is dropped.
  object->touch();
  // A note goes on through its own command, by its id. The slices, the move handles, the message
  // to the partner and the zoom below are skipped for it.
  if (const oxaNote* note = notes().noteOfMarker(object)) {
    m_doc.executeCommand(oxaGuiCommand::eActivateObject, 0, note->id);
    return;
  }

  const Point3d focus = widget->getRotationCenter();
  // A scan spans the arch and its middle lies over the tongue: the panorama would be moved there,
  // off the jaw.
  const bool scanInPanorama = m_doc.sliceViews().getPanoramaView() &&
                              (isWaxup(session, object) || isModel(session, object) ||
                               isTemplate(session, object) || isCheckSurface(object));
  // Asking for `centre` is not enough: user meshes, volume-compare surfaces and scans in an open
  // panorama leave the slices where they are.
  const bool centring = centre && !isUserMesh(object) && !isVCSurface(object) && !scanInPanorama;
  // `centring` is passed as `updateSlices`. When it is false, an implant, brick or reference
  // object still has the planes aligned to it, while other kinds cause no change at all.
  updateViewsForObjectWidget(*widget, ViewType::Volume, centring, true);
  if (canMoveObject(object)) updateObjectMoveHandles(object, true);
  if (IRemoteMirror* partner = m_doc.remoteMirror()) {
    partner->sendRemoteGuiCommand(oxaGuiCommand::eActivateObject, 1, object->ModelObjectId(),
                                  oxaGuiCommand::NoGuiCommand, {});
  }
  // Comes after the planes were aligned above, so the views are centred on the rotation centre
  // with their final directions.
  if (centring) m_doc.sliceViews().centerViewsOnPoint(focus, true);

  Refreshes refreshes = Refresh::MiddleToolbars | Refresh::BottomToolbar | Refresh::TopToolbar;
  if (isReferenceObject(session, object) || isLegoBrick(session, object))
    refreshes |= Refresh::ViewButtons;
  // `getActiveImplant` falls back on the implant activated last when a plain surface is chosen.
  // The comparison with `object` keeps the tooth chart from being refreshed for such a surface.
  if (oxaImplant* implant = getActiveImplant(); implant && &implant->mesh == object) {
    // Its safety cylinder shows by the option at each render; the tooth chart is refreshed.
    refreshes |= Refresh::TeethList;
  }
  m_doc.ui().request(refreshes | Refresh::RenderAll);
  if (!m_inWidgetCallback) zoomToObject(object, help);
}

bool Selection::activateObject(oxaPolyData* object, bool centre, bool help) {
  const std::vector<oxaBoxWidget*> widgets = getObjectWidgets(ViewType::Volume, object);
  // The null test is needed besides the empty one: for a null object `getObjectWidgets` returns
  // the widgets of all objects, and the first of them would be activated.
  if (!object || widgets.empty()) return false;
  setActiveWidget(widgets.front(), centre, help);
  // True means that a widget was found. `setActiveWidget` may still have kept the old choice
  // because the object may not be moved now.
  return true;
}

bool Selection::activateImplant(oxaImplant* implant, bool centre, bool help) {
  return implant && activateObject(&implant->mesh, centre, help);
}

bool Selection::activateModelObject(ON_Object* object, bool centre, bool help) {
  oxaPolyData* surface = nullptr;
  if (auto* implant = oxaImplant::Cast(object))
    surface = &implant->mesh;
  else
    surface = oxaPolyData::Cast(object);
  if (auto* note = oxaNote::Cast(object)) {
    notes().showActivated(*note);
    m_doc.ui().request(Refresh::MiddleToolbars | Refresh::BottomToolbar);
  }
  if (surface) activateObject(surface, centre, help);
  // Also chooses a surface that has no box widget in the 3-D view, which `activateObject` passes
  // over. For an object that is neither an implant nor a surface, `surface` is null and the choice
  // is cleared.
  choose(surface);
  if (surface) {
    MeshDisplay* display = MeshDisplay::of(surface);
    // Looked at after the activation, so a surface that became visible on the way adds no undo
    // step.
    if (display && !display->viewActor()->GetVisibility()) {
      m_doc.workflow().pushUndoCommand(
          std::make_unique<oxaUndoHideShow>(m_doc, *surface, UndoShow));
    }
  }
  return true;
}

void Selection::updateViewsForObjectWidget(oxaBoxWidget& widget, ViewType type, bool updateSlices,
                                           bool moveSlices) {
  oxaPolyData* object = widget.shownObject();
  if (!object) return;
  const CaseSession& session = m_doc.session();
  const bool followed = isLegoBrick(session, object) || isImplant(session, object) ||
                        isReferenceObject(session, object);
  // Implants, bricks and reference objects go on with either flag alone; other kinds need both. A
  // wax-up that is activated without centring therefore stops here.
  if (!followed && !(updateSlices && moveSlices)) return;
  if (isLegoBrick(session, object) && m_doc.account().edition.isFaltrumEdition()) return;

  SliceViews& views = m_doc.sliceViews();
  if (moveSlices) {
    // In the spline mode without a panorama view the planes keep their direction, but
    // `planesMoved` is still called.
    const int mode = session.options().m_nSliceViewMode;
    if (mode == kAlongObject)
      views.alignSlicesToActiveObject(type, false);
    else if (mode == kAlongSpline && views.getPanoramaView())
      views.alignSlicesAlongSplineAt(widget.getTopCenter(), false);
    views.planesMoved();
  }
  // With `moveSlices` alone the work ends here: the planes were aligned, and the highlights stay
  // as they were.
  if (!updateSlices) return;
  // The highlights are cleared first, so that the object active before does not stay highlighted
  // next to the new one.
  for (oxaPolyData* other : session.model().getPolyDataList(Scope::CurrentVersion)) {
    if (MeshDisplay* display = MeshDisplay::of(other)) display->setViewHighlight(false);
  }
  // These kinds are shown without a highlight, but choosing one still takes it off the others.
  const bool keepsLook = isCheckSurface(object) || isWaxup(session, object) ||
                         isModel(session, object) || isStent(session, object) ||
                         isUserMesh(object) || isTemplate(session, object) || isVCSurface(object);
  if (!keepsLook) {
    if (MeshDisplay* display = MeshDisplay::of(object)) display->setViewHighlight(true);
  }
  // Not the same set as `keepsLook`: stents, user meshes and volume-compare surfaces keep their
  // look too, but are not handed on as scans.
  const bool isScan = isWaxup(session, object) || isModel(session, object) ||
                      isTemplate(session, object) || isCheckSurface(object);
  views.moveSlicesToWidget(widget.getCenter(), widget.getViewType(), isScan, type, false);
}

void Selection::zoomToObject(oxaPolyData* object, bool help) {
  if (!object || !object->getMesh()) return;
  // Chosen before the widgets are looked up, so an object with a mesh but no box widget in the 3-D
  // view becomes active without a zoom. After `setActiveWidget` this is the same object, and
  // `choose` does nothing.
  choose(object);
  const std::vector<oxaBoxWidget*> widgets = getObjectWidgets(ViewType::Volume, object);
  if (widgets.empty()) return;
  // Not null here: `getObjectWidgets` takes widgets from a mesh display only, and at least one was
  // found.
  MeshDisplay* display = MeshDisplay::of(object);
  Box3d bounds = display->computeBoundingBox(true);
  if (bounds.isEmpty()) return;
  // An implant is looked at with room above it for the sleeve and the drill.
  if (isImplant(m_doc.session(), object)) bounds.max[2] += bounds.max[2] - bounds.min[2];
  m_doc.sliceViews().zoomSliceViewsToBounds(bounds, -0.1,
                                            isReferenceObject(m_doc.session(), object));
  // Hidden in either case, so a zoom without `help` leaves no text of an earlier object standing.
  m_doc.help().hideHelpWindow();
  if (help) m_doc.help().showHelpForMode(7);
  m_doc.sliceViews().centrePanoramaOnActiveImplant();
  m_doc.ui().request(Refresh::RenderSlices);
}

// --- Stepping ---

namespace {

// `forward` follows the row of `implants`, sorted by universal tooth number; else it goes back.
oxaImplant* neighbourImplant(const std::vector<oxaImplant*>& implants, const oxaImplant* current,
                             bool forward) {
  if (!current || implants.empty()) return nullptr;
  const auto isPin = [](const oxaImplant* implant) { return implant->isPifFixationPin(); };
  const int count = static_cast<int>(implants.size());
  const int step = forward ? 1 : -1;
  // Pins are stepped through by their place in the list, not by tooth number. A pin that is not in
  // the list, such as one of another version, has no neighbour.
  if (isPin(current)) {
    const auto at = std::ranges::find(implants, current);
    if (at == implants.end()) return nullptr;
    const int start = static_cast<int>(at - implants.begin());
    for (int i = 1; i <= count; ++i) {
      // The second `+ count` is for stepping back, as `%` keeps the sign in C++: with 4 implants
      // and start 0, one step back gives -1 % 4 = -1, then -1 + 4 = 3, the last one. At `i ==
      // count` the walk is back at `current`, so a lone pin finds itself.
      oxaImplant* other = implants[((start + step * i) % count + count) % count];
      if (isPin(other)) return other;
    }
    return nullptr;
  }
  // Compares tooth numbers, not pointers, so `current` need not be in the list. With teeth 3, 14
  // and 19, forward from 14 gives 19 and back from 14 gives 3.
  const int tooth = current->getUniversalToothNumber();
  oxaImplant* wrapped = nullptr;
  for (int i = 0; i < count; ++i) {
    oxaImplant* implant = implants[forward ? i : count - 1 - i];
    if (isPin(implant)) continue;
    const int other = implant->getUniversalToothNumber();
    if (forward ? other > tooth : other < tooth) return implant;
    // The first implant met that is no pin is the far end of the row, taken when no tooth lies
    // further on. With teeth 3, 14 and 19, forward from 19 gives 3, and back from 3 gives 19.
    if (!wrapped) wrapped = implant;
  }
  // `wrapped` is null only when the list holds nothing but pins while `current` is none; then an
  // end of the list is returned.
  return wrapped ? wrapped : (forward ? implants.front() : implants.back());
}

}  // namespace

oxaImplant* Selection::getNextImplant(const oxaImplant* current) const {
  return neighbourImplant(getImplants(m_doc.session().model(), Scope::CurrentVersion), current,
                          true);
}

oxaImplant* Selection::getPreviousImplant(const oxaImplant* current) const {
  return neighbourImplant(getImplants(m_doc.session().model(), Scope::CurrentVersion), current,
                          false);
}

void Selection::endParallelMode() {
  // The parallel mode is the switch of its row.
  if (m_doc.commands().isOn(oxaGuiCommand::ImplantSetParallel))
    m_doc.executeCommand(oxaGuiCommand::ImplantSetParallel, kCommandOff);
}

bool Selection::activateNextImplant(const oxaImplant* current, bool centre) {
  oxaImplant* next = getNextImplant(current);
  // A lone implant finds itself as its neighbour. The test stands before `endParallelMode`, so
  // that a step that leads nowhere leaves the mode on.
  if (!next || next == current) return false;
  endParallelMode();
  return activateImplant(next, centre, true);
}

bool Selection::activatePreviousImplant(const oxaImplant* current, bool centre) {
  oxaImplant* previous = getPreviousImplant(current);
  if (!previous || previous == current) return false;
  endParallelMode();
  return activateImplant(previous, centre, true);
}

bool Selection::activateNextReferenceMarker(const ON_Object* current, bool centre) {
  oxaPolyData* next =
      m_doc.session().model().stepReferenceMarker(current, 1, m_doc.session().isUpperJaw());
  // False both when there is no marker to step to and when the one found has no box widget in the
  // 3-D view.
  return next && activateObject(next, centre, true);
}

bool Selection::activatePreviousReferenceMarker(const ON_Object* current, bool centre) {
  oxaPolyData* previous =
      m_doc.session().model().stepReferenceMarker(current, -1, m_doc.session().isUpperJaw());
  return previous && activateObject(previous, centre, true);
}

bool Selection::activateNextReferenceObject(const ON_Object* current, bool centre) {
  std::vector<oxaPolyData*> references;
  const CaseSession& session = m_doc.session();
  for (oxaPolyData* object : session.model().getPolyDataList(Scope::CurrentVersion))
    if (isReferenceObject(session, object)) references.push_back(object);
  oxaPolyData* lastLocked = nullptr;
  const ON_Object* at = current;
  // The bound ends the walk when every reference object is locked and the stepping goes round:
  // with three of them it takes at most four steps.
  for (std::size_t step = 0; step <= references.size(); ++step) {
    oxaPolyData* next = session.model().stepReferenceMarker(at, 1, session.isUpperJaw());
    if (!next) break;
    if (isReferenceObject(session, next)) {
      // A missing "LockPosition" reads as 0, so an object without the attribute counts as
      // unlocked.
      if (intAttributeOr(next, "LockPosition", 0) != 1) return activateObject(next, centre, true);
      lastLocked = next;
    }
    // The next step starts from the marker just met. Starting from `current` again would ask for
    // the same marker each time.
    at = next;
  }
  return lastLocked && activateObject(lastLocked, centre, true);
}

// This and the three methods below leave the choice as it is when the model returns no surface in
// that direction.
bool Selection::activateNextVCSurface(const oxaPolyData* current, bool centre) {
  oxaPolyData* next = m_doc.session().model().getVCSurface(current, 1);
  return next && activateObject(next, centre, true);
}

bool Selection::activatePreviousVCSurface(const oxaPolyData* current, bool centre) {
  oxaPolyData* previous = m_doc.session().model().getVCSurface(current, -1);
  return previous && activateObject(previous, centre, true);
}

bool Selection::activateNextVCSurfaceAnalyse(const oxaPolyData* current, bool centre) {
  oxaPolyData* next = m_doc.session().model().getVCSurfaceAnalyse(current, 1);
  return next && activateObject(next, centre, true);
}

bool Selection::activatePreviousVCSurfaceAnalyse(const oxaPolyData* current, bool centre) {
  oxaPolyData* previous = m_doc.session().model().getVCSurfaceAnalyse(current, -1);
  return previous && activateObject(previous, centre, true);
}

bool Selection::activateUserDefinedStlObjects(oxaPolyData* active) {
  // All are set inactive before `active` is set. The other way round, the loop would switch
  // `active` off again, as it is normally one of these meshes. With null they all end up shown and
  // inactive.
  for (oxaPolyData* object : m_doc.session().model().getUserDefinedStlObjects())
    setObjectActiveState(object, true, true, false);
  if (active) setObjectActiveState(active, true, true, true);
  return true;
}
