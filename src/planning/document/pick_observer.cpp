#include "planning/document/pick_observer.h"

#include <vtkCamera.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>

#include <QCoreApplication>
#include <limits>

#include "casefile/objects/note.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "implants/implant.h"
#include "planning/case/case_options.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/compare/point_picking.h"
#include "planning/implants/implant_planner.h"
#include "planning/notes/annotations.h"
#include "planning/objects/case_objects.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selection.h"
#include "planning/stent/template_workflow.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/window_interfaces.h"
#include "views/picking/point_on_mesh.h"
#include "views/view.h"
#include "widgets/objects/box_widget.h"
#include "widgets/objects/mesh_display.h"

namespace {

constexpr double kObserverPriority = 0.1;
/// Where the parallel mode's hint begins: right of the view's small corner button.
constexpr int kHintLeft = 30;
constexpr int kHintBottom = 6;

// A scan that cannot be chosen now lets a click through to what lies behind it, such as an
// implant inside the jaw, instead of swallowing it.
bool letsClicksThrough(const CTarveluneDoc& doc, const oxaPolyData& object) {
  const QString name = getObjectUserDataNameW(&object);
  const CaseOptions& options = doc.session().options();
  if (name.contains("DigitalWaxup"))
    return doc.stepBar().getActiveCommand() != oxaGuiCommand::PRWaxup;
  if (name.contains("Template")) return !options.m_bMoveTemplateAllowed;
  if (name.contains("Common")) return !options.m_bMoveModelAllowed;
  return false;
}

}  // namespace

void oxaVolumeObserver::attach(CTarveluneDoc& doc, CTarveluneView& view) {
  m_doc = &doc;
  m_view = &view;
  m_interactor = view.getInteractor();
  for (const auto event :
       {LeftButtonPressEvent, LeftButtonReleaseEvent, MiddleButtonPressEvent,
        MiddleButtonReleaseEvent, RightButtonPressEvent, RightButtonReleaseEvent, MouseMoveEvent}) {
    m_interactor->AddObserver(event, this, kObserverPriority);
  }
}

bool oxaVolumeObserver::observes(const CTarveluneView& view) const {
  return m_view == &view && m_interactor && m_interactor == view.getInteractor();
}

void oxaVolumeObserver::Execute(vtkObject* caller, unsigned long event, void*) {
  if (!m_doc || !m_view || qEnvironmentVariableIsSet("TL_skipVolumeObserver")) return;
  auto* interactor = vtkRenderWindowInteractor::SafeDownCast(caller);
  if (!interactor || interactor != m_interactor) return;
  switch (event) {
    case LeftButtonPressEvent: {
      m_buttonDown = true;
      const int* position = interactor->GetEventPosition();
      onLeftButtonDown(position[0], position[1]);
      return;
    }
    case MiddleButtonPressEvent:
    case RightButtonPressEvent:
      m_buttonDown = true;
      return;
    case MouseMoveEvent: {
      const int* position = interactor->GetEventPosition();
      onMouseMove(position[0], position[1]);
      return;
    }
    default:
      m_buttonDown = false;
  }
}

void oxaVolumeObserver::onMouseMove(int x, int y) {
  const ImplantPlanner& planner = m_doc->implants();
  showNoteUnderMouse(x, y);
  if (!planner.parallelMode) {
    if (m_view->showTooltip(2, false, m_tooltip)) m_doc->ui().request(Refresh::Render3D);
    m_tooltip.clear();
    return;
  }
  m_tooltip = planner.getParallelMaster()
                  ? QCoreApplication::translate("ImplantSetParallel",
                                                "Click on any implant to make parallel to master")
                  : QCoreApplication::translate("ImplantSetParallel",
                                                "Click on any implant to set as master");
  // Along the view's lower edge: at the mouse it stood over the labels of the implants that the
  // mouse goes to click, and labels crowded above their implants reach to the top.
  m_view->showTooltip(4, true, m_tooltip, kHintLeft, kHintBottom);
  m_doc->ui().request(Refresh::Render3D);
}

void oxaVolumeObserver::showNoteUnderMouse(int x, int y) {
  const Annotations& notes = m_doc->notes();
  const oxaNote* shown = nullptr;
  // The markers are no objects of the case: their widgets are found through the notes.
  for (const oxaNote* note : notes.notes()) {
    MeshDisplay* display = note->marker ? MeshDisplay::of(note->marker) : nullptr;
    if (!display) continue;
    for (oxaBoxWidget* widget : display->widgets().all()) {
      // Of markers behind one another, the last one's note is shown.
      if (widget->getViewType() == ViewType::Volume && widget->pickSurface(x, y)) shown = note;
    }
  }
  if (!shown) {
    if (m_showsNote) m_doc->help().hideHelpWindow();
    m_showsNote = false;
    return;
  }
  // What users wrote is text, never markup of the help window.
  const QString text = QCoreApplication::translate("Notes", "Click to focus all views on Note") +
                       ' ' + QString::number(notes.indexOfNote(shown) + 1) + " (" + shown->creator +
                       "):\n" + shown->commentText(0);
  m_doc->help().showHelpText(text.toHtmlEscaped().replace('\n', "<br>"));
  m_showsNote = true;
}

oxaVolumeObserver::Hit oxaVolumeObserver::nearestHit(int x, int y, bool choosableOnly) const {
  vtkCamera& camera = *m_view->getRenderer()->GetActiveCamera();
  const Point3d eye(camera.GetPosition());
  const Point3d focus(camera.GetFocalPoint());
  const Vec3d sight = (focus - eye).normalized();

  Hit best;
  double nearest = std::numeric_limits<double>::infinity();
  for (oxaBoxWidget* widget : m_doc->selection().getObjectWidgets(ViewType::Volume)) {
    if (!widget->shownObject()) continue;
    if (choosableOnly && letsClicksThrough(*m_doc, *widget->shownObject())) continue;
    // An implant's widget meets its abutment's bodies before the implant itself.
    const auto hit = widget->pickSurface(x, y);
    if (!hit) continue;
    const double depth = dot(hit->point - eye, sight);
    if (depth < nearest) {
      nearest = depth;
      best = {widget, *hit};
    }
  }
  return best;
}

void oxaVolumeObserver::onLeftButtonDown(int x, int y) {
  Selection& selection = m_doc->selection();
  // The template design and the point dialog take their clicks on any surface.
  Hit hit = nearestHit(x, y, false);
  oxaBoxWidget* best = hit.widget;
  const SurfaceHit* bestHit = &hit.surface;
  PointPicking& picking = m_doc->pointPicking();
  if (picking.isCollectingPoints()) {
    // While the point dialog collects, a click on a surface is a point for it and moves nothing.
    SetAbortFlag(1);
    if (!best || !best->shownObject()) return;
    const CPointOnMesh::Vec point{bestHit->point[0], bestHit->point[1], bestHit->point[2]};
    const CPointOnMesh::Vec normal{bestHit->normal[0], bestHit->normal[1], bestHit->normal[2]};
    // Clicked in the world on the surface's actor, whose transform is the surface's placement.
    const MeshDisplay* display = MeshDisplay::of(best->shownObject());
    picking.pickVcPoint(CPointOnMesh(&point, &normal, display ? display->viewActor() : nullptr,
                                     best->shownObject()));
    m_doc->ui().request(Refresh::RenderAll);
    return;
  }
  if (best && m_doc->templateWorkflow().takeDesignClick(best->shownObject(), bestHit->point,
                                                        bestHit->normal)) {
    SetAbortFlag(1);
    m_doc->ui().request(Refresh::Render3D);
    return;
  }
  hit = nearestHit(x, y, true);
  best = hit.widget;
  if (!best) return;
  ImplantPlanner& planner = m_doc->implants();
  oxaImplant* implant = m_doc->objects().findModelObject(best->shownObject());
  if (implant && planner.parallelMode) {
    // In the make-parallel mode a click on an implant sets it parallel, or, while there is no
    // master, makes it the master; it moves nothing else.
    SetAbortFlag(1);
    if (planner.getParallelMaster()) {
      planner.makeParallelToMaster(*implant);
    } else {
      m_doc->executeCommand(oxaGuiCommand::eImplantSetParallelMaster, 0,
                            implant->mesh.ModelObjectId());
      m_doc->selection().activateImplant(implant, false, false);
    }
    m_doc->ui().request(Refresh::RenderAll);
    return;
  }
  if (isImplant(m_doc->session(), best->shownObject())) SetAbortFlag(1);
  {
    // The slices stay where they are; the views are not zoomed to the object.
    const Selection::WidgetCallbackScope scope(selection);
    selection.setActiveWidget(best, false, true);
  }
  m_doc->ui().request(Refresh::RenderSlices);
}

void observeVolumeView(CTarveluneDoc& doc, vtkSmartPointer<oxaVolumeObserver>& observer) {
  CTarveluneView* view = doc.sliceViews().getVolumeView();
  if (!view || (observer && observer->observes(*view))) return;
  observer = vtkSmartPointer<oxaVolumeObserver>::New();
  observer->attach(doc, *view);
}
