#include "planning/selection/selection.h"

#include "casefile/document.h"
#include "casefile/poly_data.h"
#include "casefile/user_data.h"
#include "implants/implant.h"
#include "planning/account_settings.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/selection/selection_widget_host.h"
#include "planning/tarvelune_doc.h"
#include "widgets/objects/box_widget.h"
#include "widgets/objects/mesh_display.h"

namespace {

// A later candidate wins only with a strictly larger counter, so ties go to the first met.
template <class Object, class Stamp>
Object* latest(const std::vector<Object*>& objects, Stamp stampOf) {
  Object* best = nullptr;
  for (Object* object : objects)
    if (!best || stampOf(*object) > stampOf(*best)) best = object;
  return best;
}

}  // namespace

Selection::Selection(CTarveluneDoc& doc)
    : m_doc(doc), m_widgetHost(std::make_unique<WidgetHost>(doc)) {
  m_doc.session().beforeReset.add([this] { choose(nullptr); });
}

Selection::~Selection() = default;

IWidgetHost& Selection::widgetHost() const { return *m_widgetHost; }

void Selection::choose(oxaPolyData* object) {
  if (m_active == object) return;
  m_active = object;
  onActiveObjectChanged(object);
}

void Selection::deactivate() { choose(nullptr); }

// --- Which object is active ---

oxaPolyData* Selection::getActivePolyData() const {
  if (m_active) return m_active;
  // Note markers are surfaces of the version too, so they take part in the same comparison.
  return latest(m_doc.session().model().getPolyDataList(Scope::CurrentVersion),
                [](const oxaPolyData& object) { return object.activationTime(); });
}

oxaImplant* Selection::getActiveImplant() const {
  const oxaDocument& model = m_doc.session().model();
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
  return widgets.size() == 1 ? widgets.front() : nullptr;
}

bool Selection::isModelGluedToWaxup() const {
  return m_doc.session().caseInt("glueModelAndWaxup").value_or(0) == 1 &&
         m_doc.account().glueModelAndWaxup();
}
