#include "widgets/slice_plane_widget.h"

#include <vtkActor.h>
#include <vtkCutter.h>
#include <vtkImageData.h>
#include <vtkObjectFactory.h>
#include <vtkPlane.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderWindowInteractor.h>

#include "slicing/vtk_bounds.h"

vtkStandardNewMacro(oxaImplicitPlaneRepresentation);
vtkStandardNewMacro(oxaImplicitPlaneWidget2);

oxaImplicitPlaneRepresentation::oxaImplicitPlaneRepresentation() {
  PlaceFactor = 1;
  m_plane->SetNormal(1, 0, 0);
  m_box->SetDimensions(2, 2, 2);
  vtkNew<vtkCutter> cutter;
  cutter->SetInputData(m_box);
  cutter->SetCutFunction(m_plane);
  vtkNew<vtkPolyDataMapper> mapper;
  mapper->SetInputConnection(cutter->GetOutputPort());
  m_polygon->SetMapper(mapper);
  GetPlaneProperty()->LightingOff();
  GetPlaneProperty()->SetOpacity(0.5);

  double unitBox[6] = {-0.5, 0.5, -0.5, 0.5, -0.5, 0.5};
  oxaImplicitPlaneRepresentation::PlaceWidget(unitBox);
}

oxaImplicitPlaneRepresentation::~oxaImplicitPlaneRepresentation() = default;

void oxaImplicitPlaneRepresentation::PlaceWidget(double bounds[6]) {
  Point3d centre;
  AdjustBounds(bounds, InitialBounds, centre.data());
  const Box3d box = boxFromBounds(InitialBounds);
  InitialLength = box.diagonal();
  m_box->SetOrigin(box.min.data());
  m_box->SetSpacing(box.extent().data());
}

void oxaImplicitPlaneRepresentation::SetOrigin(const Point3d& origin) {
  m_plane->SetOrigin(origin.data());
}

void oxaImplicitPlaneRepresentation::SetNormal(const Vec3d& normal) {
  m_plane->SetNormal(normal.normalized().data());
}

Point3d oxaImplicitPlaneRepresentation::GetOrigin() const { return Point3d(m_plane->GetOrigin()); }

Vec3d oxaImplicitPlaneRepresentation::GetNormal() const { return Vec3d(m_plane->GetNormal()); }

vtkProperty* oxaImplicitPlaneRepresentation::GetPlaneProperty() const {
  return m_polygon->GetProperty();
}

void oxaImplicitPlaneRepresentation::BuildRepresentation() { m_polygon->GetMapper()->Update(); }

int oxaImplicitPlaneRepresentation::RenderOpaqueGeometry(vtkViewport* viewport) {
  return m_polygon->RenderOpaqueGeometry(viewport);
}

int oxaImplicitPlaneRepresentation::RenderTranslucentPolygonalGeometry(vtkViewport* viewport) {
  // Depth peeling reaches an actor through the keys of its prop.
  m_polygon->SetPropertyKeys(GetPropertyKeys());
  return m_polygon->RenderTranslucentPolygonalGeometry(viewport);
}

vtkTypeBool oxaImplicitPlaneRepresentation::HasTranslucentPolygonalGeometry() {
  return m_polygon->HasTranslucentPolygonalGeometry();
}

void oxaImplicitPlaneRepresentation::ReleaseGraphicsResources(vtkWindow* window) {
  m_polygon->ReleaseGraphicsResources(window);
}

void oxaImplicitPlaneWidget2::SetEnabled(int enabling, bool render) {
  if (static_cast<bool>(enabling) == static_cast<bool>(Enabled)) return;
  Superclass::SetEnabled(enabling);
  if (render && Interactor && !Parent) Interactor->Render();
}

void oxaImplicitPlaneWidget2::CreateDefaultRepresentation() {
  if (!WidgetRep) WidgetRep = oxaImplicitPlaneRepresentation::New();
}

oxaImplicitPlaneRepresentation* oxaImplicitPlaneWidget2::GetPlaneRepresentation() {
  return oxaImplicitPlaneRepresentation::SafeDownCast(GetRepresentation());
}
