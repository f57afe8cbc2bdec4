/*
 * Shows and hides surfaces, which appear through a view actor and through box widgets in the
 * single views. `addShowSwitches` ties the display options to kinds of surfaces, and its handlers
 * pass each matching object to `setObjectActiveState`, which also records the state in the
 * object's attributes. `setObjectVisible` switches the same parts without touching those
 * attributes. The remaining methods refresh, disable or query widgets. Drawing is requested from
 * the document's refresh queue, not done here.
 */
#include <vtkActor.h>

#include <algorithm>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "implants/implant.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/display/display_state.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/window_interfaces.h"
#include "widgets/objects/box_widget.h"
#include "widgets/objects/mesh_display.h"
#include "widgets/sleeve/abutment_widget.h"

namespace {

using enum oxaGuiCommand;
using O = CaseOptions;

/// Which surfaces of the current version a show switch governs, and whether it makes those that
/// it shows active as well.
struct ShowSwitch {
  // The option whose change runs the handler made from this row.
  Option option;
  std::function<bool(const CTarveluneDoc&, const oxaPolyData&)> isOfKind;
  // Asked each time the option is applied, so the step that is active at that moment counts.
  std::function<bool(const CTarveluneDoc&)> activates;
};

bool stepIsOneOf(const CTarveluneDoc& doc, std::initializer_list<oxaGuiCommand> steps) {
  return std::ranges::find(steps, doc.stepBar().getActiveCommand()) != steps.end();
}

std::vector<ShowSwitch> showSwitches() {
  const auto never = [](const CTarveluneDoc&) { return false; };
  const auto always = [](const CTarveluneDoc&) { return true; };
  // Turns a plain test into the two-argument form of the table. The function pointer is captured
  // by value, as the result outlives this call.
  const auto by = [](bool (*test)(const ON_Object*)) {
    return [test](const CTarveluneDoc&, const oxaPolyData& object) { return test(&object); };
  };
  const auto ofJaw = [](bool (*test)(const CaseSession&, const ON_Object*)) {
    return [test](const CTarveluneDoc& doc, const oxaPolyData& object) {
      return test(doc.session(), &object);
    };
  };
  return {
      // Worked on in the template's design and in their own steps.
      {&O::m_bShowWaxup, ofJaw(isWaxup),
       [](const CTarveluneDoc& doc) {
         return stepIsOneOf(doc, {StentDesign, PRWaxup});
       }},
      {&O::m_bShowCommon, ofJaw(isModel),
       [](const CTarveluneDoc& doc) {
         return stepIsOneOf(doc, {StentDesign, PRCommon});
       }},
      {&O::m_bShowTemplate, ofJaw(isTemplate), never},
      {&O::m_bShowStent, ofJaw(isStent), never},
      {&O::m_bShowCheckSurface, by(isCheckSurface), always},
      {&O::m_bShowDesignedVolume, by(isDesignVolume), never},
      {&O::m_bShowVCSurface, by(isVCSurface), never},
      {&O::m_bShowVCSurfaceAnalyse, by(isVCSurfaceAnalyse), never},
      {&O::m_bShowNotes, by(isNoteMarker), always},
      {&O::m_bShowReference,
       [](const CTarveluneDoc& doc, const oxaPolyData& object) {
         // Bricks and the edition's reference share this switch; what `isReferenceObject` accepts
         // follows the marker switch in the next row.
         return isLegoBrick(doc.session(), &object) ||
                findEditionReference(doc.session().model()) == &object;
       },
       always},
      {&O::m_bShowRefMarker,
       [](const CTarveluneDoc& doc, const oxaPolyData& object) {
         return isReferenceObject(doc.session(), &object);
       },
       always},
  };
}

}  // namespace

void Selection::addShowSwitches() {
  for (ShowSwitch& row : showSwitches()) {
    // Each handler owns its row, as the table is gone after the loop. It also holds `this`, so the
    // selection must exist whenever the display applies an option.
    m_doc.display().onApply(row.option, [this, row = std::move(row)](bool on) {
      // Switching off also clears the active state, whatever the row says.
      const bool active = on && row.activates(m_doc);
      // Listed anew at each call, so surfaces added after the set-up are covered too.
      for (oxaPolyData* object : surfacesAndNoteMarkers()) {
        if (row.isOfKind(m_doc, *object)) setObjectActiveState(object, on, false, active);
      }
    });
  }
}

// Gives 1 if the object has at least one widget, else 0. The attributes are written even for an
// object without a display.
int Selection::setObjectActiveState(oxaPolyData* object, bool shown, bool render, bool active) {
  if (!object) return 0;
  setAttribute(object, active ? "true" : "false", "is_active");
  MeshDisplay* display = MeshDisplay::of(object);
  int switched = 0;
  if (display) {
    const bool panoramaShowsMeshes = m_doc.session().options().m_bShowSTLInPanoramaView;
    for (oxaBoxWidget* widget : display->widgets().all()) {
      if (widget->getViewType() == ViewType::Panorama) {
        // With the panorama option off, showing leaves this widget as it is, but hiding still gets
        // through.
        if (panoramaShowsMeshes || !shown) widget->SetEnabled(shown);
      } else if (!shown) {
        widget->SetEnabled(false);
      } else if (active) {
        widget->SetEnabled(true);
      } else {
        // Shown but not active: the widget is not enabled outright as in the branch above.
        widget->showInView();
      }
      switched = 1;
    }
    display->viewActor()->SetVisibility(shown);
  }
  setAttribute(object, shown ? "true" : "false", "is_shown");
  // A surface stored with opacity 0 would stay invisible although shown, so it is raised to 80,
  // both in its attribute and through the command.
  if (shown && attributeText(object, "Opacity") == "0") {
    setAttribute(object, "80", "Opacity");
    m_doc.executeCommand(oxaGuiCommand::SetVVOpacity, 80, object->ModelObjectId());
    m_doc.ui().request(Refresh::MiddleToolbars);
  }
  if (render) m_doc.ui().request(Refresh::RenderAll);
  return switched;
}

bool Selection::setObjectsActiveStateByName(const QString& name, bool state) {
  // Matches part of a name, so one call can switch several objects. The result is true even if
  // none matched.
  for (oxaPolyData* object : m_doc.session().model().getPolyDataList(Scope::CurrentVersion))
    if (getObjectUserDataNameW(object).contains(name))
      setObjectActiveState(object, state, false, state);
  m_doc.ui().request(Refresh::RenderAll);
  return true;
}

// Enables the panorama widgets too, whatever the panorama option says. True means only that there
// was an object.
bool Selection::setObjectVisible(oxaPolyData* object, bool visible) {
  if (!object) return false;
  if (MeshDisplay* display = MeshDisplay::of(object)) {
    display->viewActor()->SetVisibility(visible);
    for (oxaBoxWidget* widget : display->widgets().all()) widget->SetEnabled(visible);
  }
  m_doc.ui().request(Refresh::RenderAll);
  return true;
}

int Selection::updateObjectMoveHandles(oxaPolyData* object, bool show) {
  MeshDisplay* display = MeshDisplay::of(object);
  if (!display) return 0;
  // The widgets ask `canMoveObject` and the lock before each render, so the handles, and a wax-up
  // tooth's scale slider, follow `show` by a render.
  (void)show;
  for (oxaBoxWidget* widget : display->widgets().all()) widget->refresh();
  m_doc.ui().request(Refresh::RenderAll);
  return display->widgets().all().empty() ? 0 : 1;
}

bool Selection::disableObjectWidgets(oxaPolyData* object, bool remove) {
  if (!object) return false;
  // The choice is dropped before the widgets go, so that the active object is not one whose
  // widgets are being taken away.
  if (object == m_active) choose(nullptr);
  if (remove) {
    removeWidgets(*object);
  } else if (MeshDisplay* display = MeshDisplay::of(object)) {
    display->widgets().SetEnabled(false);
  }
  m_doc.ui().request(Refresh::RenderAll);
  return true;
}

// Requests no render, unlike `updateObjectMoveHandles`; that is left to the caller.
int Selection::refreshObjectBoxWidgets(oxaPolyData* object) {
  MeshDisplay* display = MeshDisplay::of(object);
  if (!display || display->widgets().all().empty()) return 0;
  for (oxaBoxWidget* widget : display->widgets().all()) widget->refresh();
  return 1;
}

// On or off comes from the panorama option, not from the caller. The result 1 means that widgets
// were found, also when they were switched off.
int Selection::enableObjectWidgetsInView(oxaPolyData* object, ViewType type) {
  const bool on = m_doc.session().options().m_bShowSTLInPanoramaView;
  int switched = 0;
  for (oxaBoxWidget* widget : getObjectWidgets(type, object)) {
    widget->SetEnabled(on);
    switched = 1;
  }
  if (switched) m_doc.ui().request(Refresh::RenderAll);
  return switched;
}

bool Selection::isObjectCutInOtherSliceViews(const oxaPolyData* object, ViewType type) const {
  const MeshDisplay* display = MeshDisplay::of(object);
  return display && const_cast<MeshDisplay*>(display)->widgets().hasContourInOtherView(type);
}

bool Selection::isVCSurfaceWidgetActive(const oxaPolyData* object) const {
  if (!isVCSurface(object) && !isVCSurfaceAnalyse(object)) return false;
  const MeshDisplay* display = MeshDisplay::of(object);
  if (!display) return false;
  // One visible part is enough: the actor, or else any enabled widget.
  if (display->viewActor()->GetVisibility()) return true;
  const auto widgets = const_cast<MeshDisplay*>(display)->widgets().all();
  return std::ranges::any_of(widgets, &oxaBoxWidget::GetEnabled);
}

void Selection::renderViewsExceptType(ViewType type) {
  // The slice views are rendered together; that of `type` goes along.
  Refreshes due = Refresh::RenderSlices;
  // For the volume view only the slices are requested; for a slice view the 3D view and the labels
  // are added.
  if (type != ViewType::Volume) due |= Refresh::Render3D | Refresh::ObjectLabels;
  m_doc.ui().request(due);
}

// An abutment's widget hangs as companion on a box widget of the implant's mesh, so it is reached
// through those.
oxaAbutmentWidget* Selection::findAbutmentWidget(const oxaImplant* implant, ViewType type) const {
  if (!implant) return nullptr;
  for (oxaBoxWidget* widget : getObjectWidgets(type, &implant->mesh)) {
    if (auto* abutment = oxaAbutmentWidget::SafeDownCast(widget->companion())) return abutment;
  }
  return nullptr;
}

int Selection::removeAbutmentWidgets(oxaImplant* implant) {
  MeshDisplay* display = implant ? MeshDisplay::of(&implant->mesh) : nullptr;
  if (!display) return 0;
  int removed = 0;
  for (oxaBoxWidget* widget : display->widgets().all()) {
    // Box widgets with no companion, or with one of another kind, stay as they are.
    if (!oxaAbutmentWidget::SafeDownCast(widget->companion())) continue;
    widget->setCompanion(nullptr);
    // The box widget that carried the abutment is switched off as well, not just parted from it.
    widget->SetEnabled(false);
    ++removed;
  }
  if (removed) m_doc.ui().request(Refresh::RenderAll);
  return removed;
}
