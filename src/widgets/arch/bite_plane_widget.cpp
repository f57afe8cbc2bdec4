#include "widgets/arch/bite_plane_widget.h"

#include <vtkActor.h>
#include <vtkCallbackCommand.h>
#include <vtkCommand.h>
#include <vtkConeSource.h>
#include <vtkCutter.h>
#include <vtkFeatureEdges.h>
#include <vtkImageData.h>
#include <vtkLineSource.h>
#include <vtkObjectFactory.h>
#include <vtkOutlineFilter.h>
#include <vtkPlane.h>
#include <vtkPlaneSource.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkSphereSource.h>
#include <vtkTubeFilter.h>

#include <cmath>

#include "widgets/widget_mouse.h"
#include "widgets/widget_view.h"

vtkStandardNewMacro(oxaImplicitPlaneWidget);

namespace {

/// a - ((a . b) / (b . b)) b; a zero b takes nothing away.
Vec3d removeComponentAlong(const Vec3d& a, const Vec3d& b) {
  const double bb = dot(b, b);
  return bb > 0 ? a - (dot(a, b) / bb) * b : a;
}

/// Lower bound first: with a margin wider than half the box, below `low` gives `low`, and anything
/// else `high`.
double holdBetween(double value, double low, double high) {
  if (low > value) return low;
  return value > high ? high : value;
}

const char* onOff(int flag) { return flag ? "On" : "Off"; }

void printProperty(ostream& os, vtkIndent indent, const char* label, vtkProperty* property) {
  os << indent << label;
  if (property) {
    os << property << "\n";
  } else {
    os << "(none)\n";
  }
}

}  // namespace

oxaImplicitPlaneWidget::oxaImplicitPlaneWidget() {
  EventCallbackCommand->SetCallback(ProcessEvents);

  m_plane->SetNormal(0, 0, 1);
  m_plane->SetOrigin(0, 0, 0);

  m_box->SetDimensions(2, 2, 2);
  m_outline->SetInputData(m_box);
  m_outlineMapper->SetInputConnection(m_outline->GetOutputPort());
  m_outlineActor->SetMapper(m_outlineMapper);
  m_outlineActor->PickableOff();

  m_cutter->SetInputData(m_box);
  m_cutter->SetCutFunction(m_plane);
  m_cutMapper->SetInputConnection(m_cutter->GetOutputPort());
  m_cutActor->SetMapper(m_cutMapper);

  m_edges->SetInputConnection(m_cutter->GetOutputPort());
  m_edgesTuber->SetInputConnection(m_edges->GetOutputPort());
  m_edgesTuber->SetNumberOfSides(12);
  setEdgesInput();
  m_edgesActor->SetMapper(m_edgesMapper);

  for (vtkConeSource* cone : {m_cone.Get(), m_cone2.Get()}) {
    cone->SetResolution(12);
    cone->SetAngle(25.0);
  }
  m_coneMapper->SetInputConnection(m_cone->GetOutputPort());
  m_coneActor->SetMapper(m_coneMapper);
  m_coneMapper2->SetInputConnection(m_cone2->GetOutputPort());
  m_coneActor2->SetMapper(m_coneMapper2);
  for (vtkLineSource* line : {m_line.Get(), m_line2.Get()}) line->SetResolution(1);
  m_lineMapper->SetInputConnection(m_line->GetOutputPort());
  m_lineActor->SetMapper(m_lineMapper);
  m_lineMapper2->SetInputConnection(m_line2->GetOutputPort());
  m_lineActor2->SetMapper(m_lineMapper2);

  m_sphere->SetThetaResolution(16);
  m_sphere->SetPhiResolution(8);
  m_sphereMapper->SetInputConnection(m_sphere->GetOutputPort());
  m_sphereActor->SetMapper(m_sphereMapper);

  double unit[6] = {-0.5, 0.5, -0.5, 0.5, -0.5, 0.5};
  PlaceWidget(unit);

  m_normalProperty->SetColor(1, 1, 1);
  m_normalProperty->SetLineWidth(2);
  m_selectedNormalProperty->SetColor(1, 0, 0);
  m_planeProperty->SetAmbient(1.0);
  m_planeProperty->SetAmbientColor(1, 1, 1);
  m_selectedPlaneProperty->SetAmbient(1.0);
  m_selectedPlaneProperty->SetAmbientColor(0, 1, 0);
  m_selectedPlaneProperty->SetOpacity(0.25);
  m_outlineProperty->SetAmbient(1.0);
  m_outlineProperty->SetAmbientColor(1, 1, 1);
  m_selectedOutlineProperty->SetAmbient(1.0);
  m_selectedOutlineProperty->SetAmbientColor(0, 1, 0);
}

oxaImplicitPlaneWidget::~oxaImplicitPlaneWidget() = default;

void oxaImplicitPlaneWidget::setView(IWidgetView* view) {
  attachView(view);
  if (view) SetInteractor(view->getInteractor());
}

void oxaImplicitPlaneWidget::setEdgesInput() {
  m_edgesMapper->SetInputConnection(Tubing ? m_edgesTuber->GetOutputPort()
                                           : m_edges->GetOutputPort());
}

void oxaImplicitPlaneWidget::SetTubing(int tubing) {
  if (Tubing == tubing) return;
  Tubing = tubing;
  setEdgesInput();
  Modified();
}

void oxaImplicitPlaneWidget::setDrawPlane(int draw) {
  if (DrawPlane == draw) return;
  Modified();
  DrawPlane = draw;
  if (!Enabled || !CurrentRenderer) return;
  draw ? CurrentRenderer->AddActor(m_cutActor) : CurrentRenderer->RemoveActor(m_cutActor);
  Interactor->Render();
}

void oxaImplicitPlaneWidget::HighlightPlane(int highlight) {
  m_cutActor->SetProperty(highlight ? m_selectedPlaneProperty.Get() : m_planeProperty.Get());
}

void oxaImplicitPlaneWidget::showActors(bool shown) {
  vtkActor* const actors[] = {m_outlineActor, m_edgesActor, m_lineActor,  m_coneActor,
                              m_lineActor2,   m_coneActor2, m_sphereActor};
  for (vtkActor* actor : actors) {
    if (!shown) CurrentRenderer->RemoveActor(actor);
  }
  if (!shown) {
    CurrentRenderer->RemoveActor(m_cutActor);
    return;
  }
  CurrentRenderer->AddActor(m_edgesActor);
  m_edgesActor->SetProperty(m_edgesProperty);
  for (vtkActor* actor : {m_lineActor.Get(), m_coneActor.Get(), m_lineActor2.Get(),
                          m_coneActor2.Get(), m_sphereActor.Get()}) {
    CurrentRenderer->AddActor(actor);
    actor->SetProperty(m_normalProperty);
  }
  if (DrawPlane) CurrentRenderer->AddActor(m_cutActor);
  m_cutActor->SetProperty(m_planeProperty);
}

void oxaImplicitPlaneWidget::SetEnabled(int enabling, bool render) {
  if (!Interactor) {
    vtkErrorMacro(<< "The interactor must be set prior to enabling/disabling widget");
    return;
  }
  if (enabling) {
    if (Enabled) return;
    if (!observeMouse(*this, *EventCallbackCommand, kEveryButtonEvents)) return;
    Enabled = 1;
    showActors(true);
    UpdateRepresentation();
    SizeHandles();
    InvokeEvent(vtkCommand::EnableEvent, nullptr);
  } else {
    if (!Enabled) return;
    Enabled = 0;
    Interactor->RemoveObserver(EventCallbackCommand);
    if (CurrentRenderer) showActors(false);
    InvokeEvent(vtkCommand::DisableEvent, nullptr);
    SetCurrentRenderer(nullptr);
  }
  if (render) Interactor->Render();
}

void oxaImplicitPlaneWidget::ProcessEvents(vtkObject*, unsigned long event, void* clientData,
                                           void*) {
  auto* self = static_cast<oxaImplicitPlaneWidget*>(clientData);
  if (event == vtkCommand::LeftButtonReleaseEvent) self->onLeftButtonUp();
}

void oxaImplicitPlaneWidget::onLeftButtonUp() {
  State = 0;
  HighlightPlane(0);
  m_outlineActor->SetProperty(m_outlineProperty);
  for (vtkActor* actor : {m_lineActor.Get(), m_coneActor.Get(), m_lineActor2.Get(),
                          m_coneActor2.Get(), m_sphereActor.Get()}) {
    actor->SetProperty(m_normalProperty);
  }
  SizeHandles();
  EventCallbackCommand->SetAbortFlag(1);
  EndInteraction();
  InvokeEvent(vtkCommand::LeftButtonReleaseEvent, nullptr);
  Interactor->Render();
}

void oxaImplicitPlaneWidget::PlaceWidget(double bds[6]) {
  double bounds[6];
  double center[3];
  AdjustBounds(bds, bounds, center);

  m_box->SetOrigin(bounds[0], bounds[2], bounds[4]);
  m_box->SetSpacing(bounds[1] - bounds[0], bounds[3] - bounds[2], bounds[5] - bounds[4]);
  m_outline->Update();

  m_line->SetPoint1(m_plane->GetOrigin());
  double normal[3] = {1, 0, 0};
  if (NormalToYAxis) {
    normal[0] = 0;
    normal[1] = 1;
  } else if (NormalToZAxis) {
    normal[0] = 0;
    normal[2] = 1;
  }
  m_plane->SetNormal(normal);
  m_line->SetPoint2(normal);

  for (int i = 0; i < 6; ++i) InitialBounds[i] = bounds[i];
  InitialLength = std::sqrt((bounds[1] - bounds[0]) * (bounds[1] - bounds[0]) +
                            (bounds[3] - bounds[2]) * (bounds[3] - bounds[2]) +
                            (bounds[5] - bounds[4]) * (bounds[5] - bounds[4]));
  UpdateRepresentation();
  SizeHandles();
}

void oxaImplicitPlaneWidget::SetNormal(double x, double y, double z) {
  Vec3d n(x, y, z);
  if (n.length() != 0) n /= n.length();
  m_plane->SetNormal(n.data());
  UpdateRepresentation();
}

void oxaImplicitPlaneWidget::SetOrigin(double x, double y, double z) {
  double origin[3] = {x, y, z};
  SetOrigin(origin);
}

void oxaImplicitPlaneWidget::SetOrigin(double x[3]) {
  const Box3d box = originBounds ? originBounds() : Box3d();
  if (!box.isEmpty()) {
    for (int i = 0; i < 3; ++i) {
      x[i] = holdBetween(x[i], box.min[i] + BoundsMargin, box.max[i] - BoundsMargin);
    }
  }
  m_plane->SetOrigin(x);
  UpdateRepresentation();
}

double* oxaImplicitPlaneWidget::GetOrigin() { return m_plane->GetOrigin(); }

void oxaImplicitPlaneWidget::GetOrigin(double origin[3]) const { m_plane->GetOrigin(origin); }

void oxaImplicitPlaneWidget::GetNormal(double normal[3]) const { m_plane->GetNormal(normal); }

Point3d oxaImplicitPlaneWidget::origin() const { return Point3d(m_plane->GetOrigin()); }

Vec3d oxaImplicitPlaneWidget::normal() const { return Vec3d(m_plane->GetNormal()); }

void oxaImplicitPlaneWidget::GetPlane(vtkPlane* plane) const {
  if (!plane) return;
  plane->SetNormal(m_plane->GetNormal());
  plane->SetOrigin(m_plane->GetOrigin());
}

void oxaImplicitPlaneWidget::UpdateRepresentation() {
  if (!CurrentRenderer) return;
  double* origin = m_plane->GetOrigin();
  const Vec3d normal(m_plane->GetNormal());

  if (!OutsideBounds) {
    const double* bounds = m_box->GetBounds();
    double held[3];
    for (int i = 0; i < 3; ++i) {
      held[i] =
          holdBetween(origin[i], bounds[2 * i] - BoundsMargin, bounds[2 * i + 1] + BoundsMargin);
    }
    m_plane->SetOrigin(held);
    origin = m_plane->GetOrigin();
  }

  m_outline->Update();
  const double d = DiagonalRatio * m_outline->GetOutput()->GetLength();
  const Point3d o(origin);
  const Point3d p = o + d * normal;
  const Point3d q = o - d * normal;
  m_line->SetPoint1(origin);
  m_line->SetPoint2(p.data());
  m_cone->SetCenter(p.data());
  m_cone->SetDirection(normal.data());
  m_line2->SetPoint1(origin);
  m_line2->SetPoint2(q.data());
  m_cone2->SetCenter(q.data());
  m_cone2->SetDirection(normal.data());
  m_sphere->SetCenter(origin);
  setEdgesInput();
}

void oxaImplicitPlaneWidget::SizeHandles() {
  const double radius = vtk3DWidget::SizeHandles(1.35);
  for (vtkConeSource* cone : {m_cone.Get(), m_cone2.Get()}) {
    cone->SetHeight(2.0 * radius);
    cone->SetRadius(radius);
  }
  m_sphere->SetRadius(radius);
  m_edgesTuber->SetRadius(0.25 * radius);
}

vtkPolyDataAlgorithm* oxaImplicitPlaneWidget::GetPolyDataAlgorithm() { return m_cutter; }

void oxaImplicitPlaneWidget::UpdatePlacement() {
  m_outline->Update();
  m_cutter->Update();
  m_edges->Update();
  UpdateRepresentation();
}

bool oxaImplicitPlaneWidget::updatePlaneSource() {
  if (!view()) return false;
  const Point3d o = origin();
  const Vec3d n = normal();
  if (!m_planeSource) {
    m_planeSource = vtkSmartPointer<vtkPlaneSource>::New();
    m_planeSource->SetXResolution(1);
    m_planeSource->SetYResolution(1);
  }
  // The source keeps the direction of its first edge; its second edge is made square to it, in
  // the plane and as long, so that no edge can vanish.
  const Point3d first(m_planeSource->GetPoint1());
  const Point3d corner(m_planeSource->GetOrigin());
  Vec3d u = removeComponentAlong(first - corner, n);
  if (u.length() <= 1e-9)
    u = removeComponentAlong(std::abs(n.x()) < 0.9 ? Vec3d(1, 0, 0) : Vec3d(0, 1, 0), n);
  const Vec3d t = u / u.length();
  const Vec3d v = cross(n.normalized(), t) * u.length();
  m_planeSource->SetOrigin(o.data());
  m_planeSource->SetPoint1((o + u).data());
  m_planeSource->SetPoint2((o + v).data());
  m_planeSource->Update();
  return true;
}

vtkPlaneSource* oxaImplicitPlaneWidget::getPlaneSource() {
  return updatePlaneSource() ? m_planeSource.Get() : nullptr;
}

void oxaImplicitPlaneWidget::PrintSelf(ostream& os, vtkIndent indent) {
  Superclass::PrintSelf(os, indent);
  printProperty(os, indent, "Normal Property: ", m_normalProperty);
  printProperty(os, indent, "Selected Normal Property: ", m_selectedNormalProperty);
  printProperty(os, indent, "Plane Property: ", m_planeProperty);
  printProperty(os, indent, "Selected Plane Property: ", m_selectedPlaneProperty);
  printProperty(os, indent, "Outline Property: ", m_outlineProperty);
  printProperty(os, indent, "Selected Outline Property: ", m_selectedOutlineProperty);
  printProperty(os, indent, "Edges Property: ", m_edgesProperty);
  os << indent << "Normal To X Axis: " << onOff(NormalToXAxis) << "\n";
  os << indent << "Normal To Y Axis: " << onOff(NormalToYAxis) << "\n";
  os << indent << "Normal To Z Axis: " << onOff(NormalToZAxis) << "\n";
  os << indent << "Tubing: " << onOff(Tubing) << "\n";
  os << indent << "Origin Translation: " << onOff(OriginTranslation) << "\n";
  os << indent << "Outline Translation: " << onOff(OutlineTranslation) << "\n";
  os << indent << "Outside Bounds: " << onOff(OutsideBounds) << "\n";
  os << indent << "Scale Enabled: " << onOff(ScaleEnabled) << "\n";
  os << indent << "Draw Plane: " << onOff(DrawPlane) << "\n";
  os << indent << "Diagonal Ratio: " << DiagonalRatio << "\n";
}
