// The Template step in the 3-D view: the design's display, the widget that hands it the mouse, and
// what both ask of the case.

#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkPolyData.h>
#include <vtkRenderer.h>

#include <QCoreApplication>

#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "guide/design/design_picking.h"
#include "guide/stent.h"
#include "planning/case/case_session.h"
#include "planning/objects/case_objects.h"
#include "planning/refresh_queue.h"
#include "planning/stent/template_view_host.h"
#include "planning/stent/template_workflow.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "support/dental/template_elements.h"
#include "views/view.h"
#include "widgets/guide/stent_display.h"
#include "widgets/guide/stent_widget.h"
#include "widgets/objects/mesh_display.h"

oxaStent* TemplateWorkflow::ViewHost::findStent() const { return m_workflow.findStent(); }

bool TemplateWorkflow::ViewHost::showsDesign() const { return m_workflow.showsDesign(); }

bool TemplateWorkflow::showsDesign() const {
  // Once a template is computed, the view shows it rather than its design.
  return m_designShown && !isComputing() &&
         m_doc.workflow().getCurrentGuiCommand() == oxaGuiCommand::StentDesign;
}

vtkActor* TemplateWorkflow::ViewHost::modelActor() const {
  const MeshDisplay* display = MeshDisplay::of(m_doc.objects().getModel());
  return display ? display->viewActor() : nullptr;
}

std::optional<DesignHit> TemplateWorkflow::ViewHost::pickModel(vtkRenderer* renderer, int x,
                                                               int y) const {
  oxaPolyData* model = m_doc.objects().getModel();
  MeshDisplay* display = MeshDisplay::of(model);
  if (!renderer || !display || !display->viewActor()->GetVisibility() ||
      !renderer->HasViewProp(display->viewActor())) {
    return std::nullopt;
  }
  const auto hit = display->pick(*renderer, x, y);
  if (!hit) return std::nullopt;
  return DesignHit{model, hit->point, hit->normal};
}

bool TemplateWorkflow::ViewHost::placePick(const DesignHit& hit, bool onCurrentArch) {
  const PickOutcome outcome =
      m_workflow.placePick(makeDesignPoint(hit.object, hit.point, hit.normal), onCurrentArch);
  return outcome != PickOutcome::Nothing;
}

void TemplateWorkflow::ViewHost::moveMeshMarker(const DesignPoint& from, const DesignPoint& to,
                                                int kind) {
  m_workflow.moveMeshMarker(from, to, kind);
}

void TemplateWorkflow::ViewHost::elementChosen() { m_doc.ui().request(Refresh::MiddleToolbars); }

bool TemplateWorkflow::ViewHost::isKeyHeld(int key) const { return m_doc.window().isKeyHeld(key); }

std::unique_ptr<TemplateWorkflow::ViewHost> TemplateWorkflow::makeViewHost() {
  return std::make_unique<ViewHost>(*this, m_doc);
}

StentDisplay& TemplateWorkflow::display() {
  m_display->attachView(m_doc.sliceViews().getVolumeView());
  return *m_display;
}

oxaStentWidget* TemplateWorkflow::getStentWidget() {
  if (!m_widget) m_widget = vtkSmartPointer<oxaStentWidget>::New();
  CTarveluneView* view = m_doc.sliceViews().getVolumeView();
  if (m_widget->view() != view) {
    m_widget->SetEnabled(0);
    m_widget->attachView(view);
  }
  m_widget->setStent(getStent(), &display());
  return m_widget;
}

void TemplateWorkflow::moveMeshMarker(const DesignPoint& from, const DesignPoint& to, int kind) {
  oxaStent* stent = findStent();
  if (!stent) return;
  m_doc.workflow().pushUndoCommand(std::make_unique<UndoStentOp>(
      *stent, [from, to](oxaStent& design) { return design.moveElementPoint(from, to); },
      getUndoMoveContactPointText(TemplateElement(kind))));
  storeDesign();
}

void TemplateWorkflow::connectProgress() {
  // The computation's progress reaches the window's bars through the design's signals, on the
  // GUI thread.
  oxaStentSignals& carrier = m_display->stentSignals();
  QObject::connect(&carrier, &oxaStentSignals::setProgressRange, &carrier,
                   [this](int minimum, int maximum) {
                     m_doc.window().setComputationProgressRange(minimum, maximum);
                   });
  QObject::connect(&carrier, &oxaStentSignals::setProgressValue, &carrier,
                   [this](int value) { m_doc.window().setComputationProgress(value); });
}

// The 3-D view shows the CT whole, and the step hides the CT: in a CT of the whole head the scan,
// on which the design is drawn, is then a small part of the view.
void TemplateWorkflow::bringModelIntoView(const oxaPolyData& model) {
  CTarveluneView* view = m_doc.sliceViews().getVolumeView();
  vtkPolyData* mesh = model.getMesh();
  if (!view || !mesh || mesh->GetNumberOfPoints() == 0) return;
  double bounds[6];
  mesh->GetBounds(bounds);
  const ON_Xform placement = getObjectUserDataXform(&model);
  Box3d placed;
  for (int corner = 0; corner < 8; ++corner) {
    const ON_3dPoint point =
        placement *
        ON_3dPoint(bounds[corner & 1], bounds[2 + (corner >> 1 & 1)], bounds[4 + (corner >> 2)]);
    placed.include(Point3d(point.x, point.y, point.z));
  }
  // A closer look that the user chose stays.
  if (view->getRenderer()->GetActiveCamera()->GetParallelScale() < placed.diagonal()) return;
  zoomRendererCamera(view->getRenderer(), placed, false, 0);
  m_doc.ui().request(Refresh::ObjectLabels | Refresh::Render3D);
}
