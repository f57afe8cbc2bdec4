/*
 * Shows an implant and its abutment as two actors in one renderer, seen from a fixed starting
 * angle. The setters only change the actors; redraw() then adjusts the camera and asks for the
 * frame, so it belongs after them.
 */
#include "dialogs/implants/implant_preview.h"

#include <vtkActor.h>
#include <vtkArrowSource.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>

#include "kernel/base/log.h"
#include "widgets/camera/arcball_style.h"

namespace {

void showMesh(vtkActor& actor, vtkPolyData* mesh, const QColor& color) {
  vtkNew<vtkPolyDataMapper> mapper;
  mapper->SetInputData(mesh);
  actor.SetMapper(mapper);
  // The actor stays in the renderer without a mesh and is merely hidden, so a later mesh needs no
  // new actor.
  actor.SetVisibility(mesh != nullptr);
  actor.GetProperty()->SetColor(color.redF(), color.greenF(), color.blueF());
}

void addAxisArrow(vtkRenderer& renderer) {
  vtkNew<vtkArrowSource> arrow;
  // The source has to run first, as GetOutput() alone would hand over an empty mesh.
  arrow->Update();
  vtkNew<vtkActor> actor;
  showMesh(*actor, arrow->GetOutput(), Qt::white);
  // The source's arrow points along x; the turn brings it onto z, the axis along which the
  // abutment is lifted.
  actor->RotateY(-90);
  actor->SetScale(10);
  renderer.AddActor(actor);
}

}  // namespace

ImplantPreview::ImplantPreview(QWidget* parent) : CTLQVTKWidget(parent) {
  setObjectName("pWidPreview");
  setMinimumWidth(200);
  // The dialog's spin boxes change the implant once a step, and a turn moves once a move.
  renderRequested = [this] { renderSoon(); };
  m_renderer->SetBackground(kSceneBackground.data());
  m_renderer->AddActor(m_implant);
  m_renderer->AddActor(m_abutment);
  if (logfile::isLogging()) addAxisArrow(*m_renderer);
  renderWindow()->AddRenderer(m_renderer);

  vtkNew<oxaInteractorStyleArcballCamera> style;
  style->SetDefaultRenderer(m_renderer);
  interactor()->SetInteractorStyle(style);
  // No event has picked a current renderer yet, so it is named before the starting rotation is
  // applied.
  style->SetCurrentRenderer(m_renderer);
  style->setRotation(
      {0.8278191874994808, 0.3497815313043532, -0.3726916428848583, -0.2312341075401176});
  style->applyRotation();
}

ImplantPreview::~ImplantPreview() = default;

void ImplantPreview::setImplant(vtkPolyData* mesh, const QColor& color) {
  showMesh(*m_implant, mesh, color);
}

void ImplantPreview::setAbutment(vtkPolyData* mesh, const QColor& color, double lift) {
  showMesh(*m_abutment, mesh, color);
  m_abutment->SetPosition(0, 0, lift);
}

void ImplantPreview::redraw(bool resetCamera) {
  // Without a reset the user's view stays, but the clipping range still has to follow the new
  // parts or they could be cut off.
  resetCamera ? m_renderer->ResetCamera() : m_renderer->ResetCameraClippingRange();
  renderSoon();
}
