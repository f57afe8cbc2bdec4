/*
 * Holds the chosen object and works out which object counts as active when none is chosen, by
 * comparing activation counters. `choose` sets the pointer and tells the listeners; the getters
 * start from it and fall back on the counters. The constructor ties the choice to the case and the
 * workflow, which clear it, and lends the slice views a `ViewedSelection`, through which they read
 * the active object's pose. Box widgets are not kept here but looked up at each call through the
 * mesh displays of the objects.
 */
#include "planning/selection/selection.h"

#include "casefile/document/document.h"
#include "casefile/objects/note.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "implants/implant.h"
#include "planning/account_settings.h"
#include "planning/case/case_loading.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/idle_subjects.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selected_notes.h"
#include "planning/selection/selection_widget_host.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "views/view.h"
#include "widgets/objects/box_widget.h"
#include "widgets/objects/mesh_display.h"

namespace {

// A later candidate wins only with a strictly larger counter, so ties go to the first met.
template <class Object, class Stamp>
Object* latest(const std::vector<Object*>& objects, Stamp stampOf) {
  // Counters of 4, 9 and 9 give the second object. An empty list gives null.
  Object* best = nullptr;
  for (Object* object : objects)
    if (!best || stampOf(*object) > stampOf(*best)) best = object;
  return best;
}

}  // namespace

// --- What the views follow ---

class Selection::ViewedSelection final : public IViewedSelection {
 public:
  explicit ViewedSelection(Selection& selection) : m_selection(selection) {}

  std::optional<Pose> activeObjectPose() const override {
    oxaPolyData* object = m_selection.getActiveObject();
    oxaBoxWidget* widget = m_selection.getActiveObjectBoxWidget(ViewType::Volume);
    // The widget is null also when the object has several in the 3-D view, so there is a pose only
    // where a single box defines it.
    if (!object || !widget) return {};
    Pose pose;
    pose.box.origin = widget->getCenter();
    pose.box.x = widget->getXAxis();
    pose.box.y = widget->getYAxis();
    pose.box.z = widget->getZAxis();
    const ObjectRole role = m_selection.widgetHost().roleOf(*object);
    pose.hasMainAxis =
        role == ObjectRole::Implant || role == ObjectRole::Other || role == ObjectRole::UserMesh;
    return pose;
  }

  // Goes by the active implant, not the active object: while a surface is chosen, this is still
  // the centre of the implant activated last.
  std::optional<Point3d> activeImplantCentre() const override {
    oxaImplant* implant = m_selection.getActiveImplant();
    const MeshDisplay* display = implant ? MeshDisplay::of(&implant->mesh) : nullptr;
    if (!display) return {};
    const Box3d box = display->computeBoundingBox(true);
    // An empty box has no usable centre, so the caller gets no point instead of a meaningless one.
    if (box.isEmpty()) return {};
    return box.centre();
  }

  bool hasImplants() const override {
    return !m_selection.m_doc.session()
                .model()
                .objectsOf<oxaImplant>(Scope::CurrentVersion)
                .empty();
  }

  int enableObjectWidgetsInView(oxaPolyData* object, ViewType type) override {
    return m_selection.enableObjectWidgetsInView(object, type);
  }

  int setObjectActiveState(oxaPolyData* object, bool shown, bool render, bool active) override {
    return m_selection.setObjectActiveState(object, shown, render, active);
  }

 private:
  Selection& m_selection;
};

Selection::Selection(CTarveluneDoc& doc)
    : m_doc(doc),
      m_widgetHost(std::make_unique<WidgetHost>(doc)),
      m_viewed(std::make_unique<ViewedSelection>(*this)) {
  // `m_active` is a plain pointer to an object of the case. It is dropped before the reset, while
  // that object can still be reached by the listeners.
  m_doc.session().beforeReset.add([this] { choose(nullptr); });
  // What was chosen for a step is not for dragging once the step is over.
  m_doc.workflow().afterStepLeft.add([this] { choose(nullptr); });
  addShowSwitches();
  // Lent, not handed over: the views' pointer is good only as long as this selection lives.
  m_doc.sliceViews().subjects.selection = m_viewed.get();
}

// Defined here because `WidgetHost` and `ViewedSelection` are only declared in the header, and a
// `unique_ptr` needs the complete type to delete its object.
Selection::~Selection() = default;

ISelectedNotes& Selection::notes() const { return orIdle(subjects.notes); }

IWidgetHost& Selection::widgetHost() const { return *m_widgetHost; }

void Selection::choose(oxaPolyData* object) {
  // Choosing the same object again does not reach the listeners, so repeated calls along the
  // activation path cost nothing.
  if (m_active == object) return;
  // Set before the hooks run, so that a listener asking for the active object gets the new one.
  m_active = object;
  onActiveObjectChanged(object);
}

void Selection::deactivate() { choose(nullptr); }

// --- Which object is active ---

std::vector<oxaPolyData*> Selection::surfacesAndNoteMarkers() const {
  // The surfaces come first, so on equal counters `latest` picks a surface over a note's marker.
  std::vector<oxaPolyData*> surfaces =
      m_doc.session().model().getPolyDataList(Scope::CurrentVersion);
  // The markers of the notes are not in the model.
  for (oxaPolyData* marker : notes().markers()) surfaces.push_back(marker);
  return surfaces;
}

oxaPolyData* Selection::getActivePolyData() const {
  if (m_active) return m_active;
  return latest(surfacesAndNoteMarkers(),
                [](const oxaPolyData& object) { return object.activationTime(); });
}

oxaImplant* Selection::getActiveImplant() const {
  const oxaDocument& model = m_doc.session().model();
  // A chosen body is looked for in all versions, the fallback below only in the current one. When
  // the chosen object is no implant, the loop finds nothing and the implant activated last is
  // returned.
  if (m_active) {
    for (oxaImplant* implant : model.objectsOf<oxaImplant>(Scope::AllVersions))
      if (&implant->mesh == m_active) return implant;
  }
  return latest(model.objectsOf<oxaImplant>(Scope::CurrentVersion),
                [](const oxaImplant& implant) { return implant.mesh.activationTime(); });
}

oxaPolyData* Selection::getActiveObject() const {
  if (m_active) return m_active;
  oxaPolyData* surface = getActivePolyData();
  oxaImplant* implant = getActiveImplant();
  if (!implant) return surface;
  // With counters of 12 for the surface and 9 for the implant, the surface is active; with 9 and
  // 9, the implant's body is.
  if (!surface || implant->mesh.activationTime() >= surface->activationTime())
    return &implant->mesh;
  return surface;
}

ObjectRole Selection::getActiveObjectRole() const {
  const oxaPolyData* object = getActiveObject();
  return object ? widgetHost().roleOf(*object) : ObjectRole::Other;
}

QString Selection::getActiveObjectKindName(bool capitalised) const {
  return getObjectKindName(m_doc.session(), getActiveObject(), capitalised);
}

// --- Box widgets ---

std::vector<oxaBoxWidget*> Selection::getObjectWidgets(ViewType type,
                                                       const oxaPolyData* object) const {
  const oxaDocument& model = m_doc.session().model();
  std::vector<const oxaPolyData*> owners;
  for (const oxaImplant* implant : model.objectsOf<oxaImplant>(Scope::AllVersions))
    owners.push_back(&implant->mesh);
  for (const oxaPolyData* surface : model.getPolyDataList(Scope::AllVersions))
    owners.push_back(surface);
  std::vector<oxaBoxWidget*> found;
  // The result keeps the order of the owners, implants before surfaces, which matters to a caller
  // that takes the first widget. An owner without a mesh display adds nothing.
  for (const oxaPolyData* owner : owners) {
    if (object && owner != object) continue;
    MeshDisplay* display = MeshDisplay::of(owner);
    if (!display) continue;
    for (oxaBoxWidget* widget : display->widgets().all())
      if (widget->getViewType() == type) found.push_back(widget);
  }
  return found;
}

oxaBoxWidget* Selection::getActiveObjectBoxWidget(ViewType type) const {
  const oxaPolyData* active = getActiveObject();
  if (!active) return nullptr;
  const std::vector<oxaBoxWidget*> widgets = getObjectWidgets(type, active);
  // With two or more widgets none is picked, as nothing here says which of them speaks for the
  // object.
  return widgets.size() == 1 ? widgets.front() : nullptr;
}

bool Selection::isModelGluedToWaxup() const {
  // Both sides must agree. A case without the value reads as 0 and counts as not glued.
  return m_doc.session().caseInt("glueModelAndWaxup").value_or(0) == 1 &&
         m_doc.account().glueModelAndWaxup();
}
