/*
 * Draws the polygon in which a plane cuts a box, and wraps it in a widget that can be switched on
 * and off. Setting the box, origin or normal writes to the glyph's plane and ends in
 * `BuildRepresentation`, which arranges the other parts around it. Both render passes and
 * `GetBounds` build again, so flags from plain setters take effect there. Until there is a
 * renderer, a build does nothing and the plane just keeps its values.
 */
#include "widgets/slice_plane_widget.h"

#include <vtkActor.h>
#include <vtkBox.h>
#include <vtkFeatureEdges.h>
#include <vtkLineSource.h>
#include <vtkObjectFactory.h>
#include <vtkOutlineFilter.h>
#include <vtkPlane.h>
#include <vtkProperty.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkTubeFilter.h>

#include <algorithm>

#include "slicing/vtk_bounds.h"

vtkStandardNewMacro(oxaImplicitPlaneRepresentation);
vtkStandardNewMacro(oxaImplicitPlaneWidget2);

namespace {

void setAmbient(vtkProperty& property, double red, double green, double blue) {
  property.SetAmbient(1.0);
  property.SetAmbientColor(red, green, blue);
}

const char* onOff(int flag) { return flag ? "On" : "Off"; }

// The names must follow the order of the `State` enum: 5 gives "Pushing". A value outside 0 to 7
// gives an empty string.
const char* stateName(int state) {
  static const char* const names[] = {"Outside",  "Moving",  "MovingOutline", "MovingOrigin",
                                      "Rotating", "Pushing", "MovingPlane",   "Scaling"};
  return state >= 0 && state < 8 ? names[state] : "";
}

}  // namespace

oxaImplicitPlaneRepresentation::oxaImplicitPlaneRepresentation() {
  // At 1, `AdjustBounds` keeps the size of the box it is given.
  PlaceFactor = 1;
  HandleSize = 5;
  double unitBox[6] = {-0.5, 0.5, -0.5, 0.5, -0.5, 0.5};
  oxaImplicitPlaneRepresentation::PlaceWidget(unitBox);

  m_normalProperty->SetColor(1, 1, 1);
  m_normalProperty->SetLineWidth(2);
  m_selectedNormalProperty->SetColor(1, 0, 0);
  setAmbient(*m_planeProperty, 1, 1, 1);
  // The polygon shows the colour of its view's frame, whatever the light.
  m_planeProperty->LightingOff();
  m_planeProperty->SetOpacity(0.5);
  setAmbient(*m_selectedPlaneProperty, 0, 1, 0);
  m_selectedPlaneProperty->SetOpacity(0.25);
  setAmbient(*m_outlineProperty, 1, 1, 1);
  setAmbient(*m_selectedOutlineProperty, 0, 1, 0);
  setAmbient(*m_edgesProperty, 1, 1, 1);
  // Actors and getters share these property objects, so a change made through `GetPlaneProperty`
  // reaches the polygon without another call.
  for (vtkActor* normal : m_glyph.normalActors()) normal->SetProperty(m_normalProperty);
  m_glyph.polygonActor->SetProperty(m_planeProperty);
  m_glyph.outlineActor->SetProperty(m_outlineProperty);
}

oxaImplicitPlaneRepresentation::~oxaImplicitPlaneRepresentation() = default;

void oxaImplicitPlaneRepresentation::PrintSelf(ostream& os, vtkIndent indent) {
  Superclass::PrintSelf(os, indent);
  const auto address = [](vtkProperty* property) -> std::string {
    if (!property) return "(none)";
    std::ostringstream text;
    text << property;
    return text.str();
  };
  const std::pair<const char*, vtkProperty*> properties[] = {
      {"Normal Property: ", m_normalProperty},
      {"Selected Normal Property: ", m_selectedNormalProperty},
      {"Plane Property: ", m_planeProperty},
      {"Selected Plane Property: ", m_selectedPlaneProperty},
      {"Outline Property: ", m_outlineProperty},
      {"Selected Outline Property: ", m_selectedOutlineProperty},
      {"Edges Property: ", m_edgesProperty}};
  for (const auto& [label, property] : properties) {
    os << indent << label << address(property) << "\n";
  }
  const std::pair<const char*, int> flags[] = {{"Normal To X Axis: ", NormalToXAxis},
                                               {"Normal To Y Axis: ", NormalToYAxis},
                                               {"Normal To Z Axis: ", NormalToZAxis},
                                               {"Tubing: ", Tubing},
                                               {"Outline Translation: ", OutlineTranslation},
                                               {"Outside Bounds: ", OutsideBounds},
                                               {"Scale Enabled: ", ScaleEnabled},
                                               {"Draw Plane: ", DrawPlane}};
  for (const auto& [label, flag] : flags) os << indent << label << onOff(flag) << "\n";
  os << indent << "Representation State: " << stateName(RepresentationState) << "\n";
}

void oxaImplicitPlaneRepresentation::PlaceWidget(double bounds[6]) {
  Point3d centre;
  double adjusted[6];
  AdjustBounds(bounds, adjusted, centre.data());
  const Box3d box = boxFromBounds(adjusted);
  m_glyph.fitBox(box.min, box.extent());

  // At most one lock is on, as each setter clears the others. With none, the normal is x.
  const Vec3d normal = NormalToYAxis   ? Vec3d(0, 1, 0)
                       : NormalToZAxis ? Vec3d(0, 0, 1)
                                       : Vec3d(1, 0, 0);
  m_glyph.line->SetPoint1(m_glyph.plane->GetOrigin());
  m_glyph.line->SetPoint2(normal.data());
  m_glyph.plane->SetNormal(normal.data());

  // Has to come before the build, which clamps the origin to `InitialBounds`.
  std::copy(adjusted, adjusted + 6, InitialBounds);
  InitialLength = box.diagonal();
  // Without this, `SizeHandlesInPixels` ignores the camera and derives the size from
  // `InitialLength`.
  ValidPick = 1;
  BuildRepresentation();
}

// A limit to the box comes only with the build, so before there is a renderer `GetOrigin` gives
// back the point unclamped.
void oxaImplicitPlaneRepresentation::SetOrigin(const Point3d& origin) {
  m_glyph.plane->SetOrigin(origin.data());
  BuildRepresentation();
}

void oxaImplicitPlaneRepresentation::SetNormal(const Vec3d& normal) {
  const double length = normal.length();
  // (0, 0, 2) becomes (0, 0, 1); a zero vector is passed on as it is, since it cannot be divided
  // by its length.
  m_glyph.plane->SetNormal((length == 0 ? normal : normal / length).data());
  BuildRepresentation();
}

Point3d oxaImplicitPlaneRepresentation::GetOrigin() const {
  return Point3d(m_glyph.plane->GetOrigin());
}

Vec3d oxaImplicitPlaneRepresentation::GetNormal() const {
  return Vec3d(m_glyph.plane->GetNormal());
}

void oxaImplicitPlaneRepresentation::SetNormalToXAxis(int lock) {
  if (NormalToXAxis != lock) {
    NormalToXAxis = lock;
    Modified();
  }
  // The other setters are called with 0 and skip this branch, which ends the mutual calls.
  if (lock) {
    NormalToYAxisOff();
    NormalToZAxisOff();
  }
}

void oxaImplicitPlaneRepresentation::SetNormalToYAxis(int lock) {
  if (NormalToYAxis != lock) {
    NormalToYAxis = lock;
    Modified();
  }
  if (lock) {
    NormalToXAxisOff();
    NormalToZAxisOff();
  }
}

void oxaImplicitPlaneRepresentation::SetNormalToZAxis(int lock) {
  if (NormalToZAxis != lock) {
    NormalToZAxis = lock;
    Modified();
  }
  if (lock) {
    NormalToXAxisOff();
    NormalToYAxisOff();
  }
}

// Unlike the flags made with `vtkSetMacro`, this one rebuilds at once.
void oxaImplicitPlaneRepresentation::SetDrawPlane(int draw) {
  if (draw == DrawPlane) return;
  Modified();
  DrawPlane = draw;
  BuildRepresentation();
}

// Does its work without comparing modification times: the handles' size depends on the camera,
// which can move while nothing here changes.
void oxaImplicitPlaneRepresentation::BuildRepresentation() {
  if (!Renderer) return;
  Point3d origin(m_glyph.plane->GetOrigin());
  if (!OutsideBounds) {
    for (int axis = 0; axis < 3; ++axis) {
      origin[axis] = std::clamp(origin[axis], InitialBounds[2 * axis], InitialBounds[2 * axis + 1]);
    }
    // Written back, so that `GetOrigin` agrees with what is drawn: in a box from -0.5 to 0.5, an x
    // of 0.8 becomes 0.5.
    m_glyph.plane->SetOrigin(origin.data());
  }
  const Vec3d normal(m_glyph.plane->GetNormal());
  // The reach follows the box: with sides of 1 the diagonal is about 1.73 and the reach about
  // 0.52.
  const double reach = 0.3 * boxFromBounds(m_glyph.outline->GetOutput()->GetBounds()).diagonal();
  m_glyph.placeArrows(origin, normal, reach);

  if (Tubing) {
    m_glyph.edgesTuber->Update();
  } else {
    m_glyph.edges->Update();
  }
  m_glyph.drawEdges(Tubing);

  // A world radius for a size in pixels at the origin's depth, so that zooming leaves the handles'
  // size on screen alone.
  const double radius = SizeHandlesInPixels(1.5, origin.data());
  m_glyph.sizeHandles(radius);
}

double* oxaImplicitPlaneRepresentation::GetBounds() {
  BuildRepresentation();
  // `AddBounds` can only enlarge, so the box starts afresh from the outline; otherwise bounds from
  // an earlier plane would linger.
  m_boundingBox->SetBounds(m_glyph.outlineActor->GetBounds());
  for (vtkActor* part : {m_glyph.polygonActor.Get(), m_glyph.edgesActor.Get(),
                         m_glyph.coneActor.Get(), m_glyph.lineActor.Get(), m_glyph.coneActor2.Get(),
                         m_glyph.lineActor2.Get(), m_glyph.sphereActor.Get()}) {
    m_boundingBox->AddBounds(part->GetBounds());
  }
  // The array belongs to `m_boundingBox`, and the next call overwrites it.
  return m_boundingBox->GetBounds();
}

int oxaImplicitPlaneRepresentation::RenderOpaqueGeometry(vtkViewport* viewport) {
  BuildRepresentation();
  return DrawPlane ? m_glyph.polygonActor->RenderOpaqueGeometry(viewport) : 0;
}

int oxaImplicitPlaneRepresentation::RenderTranslucentPolygonalGeometry(vtkViewport* viewport) {
  BuildRepresentation();
  if (!DrawPlane) return 0;
  // Depth peeling reaches an actor through the keys of its prop.
  m_glyph.polygonActor->SetPropertyKeys(GetPropertyKeys());
  return m_glyph.polygonActor->RenderTranslucentPolygonalGeometry(viewport);
}

// VTK asks this to decide on the translucent pass, which a hidden plane does not need.
vtkTypeBool oxaImplicitPlaneRepresentation::HasTranslucentPolygonalGeometry() {
  return DrawPlane ? m_glyph.polygonActor->HasTranslucentPolygonalGeometry() : 0;
}

void oxaImplicitPlaneRepresentation::ReleaseGraphicsResources(vtkWindow* window) {
  m_glyph.polygonActor->ReleaseGraphicsResources(window);
}

void oxaImplicitPlaneWidget2::SetEnabled(int enabling, bool render) {
  // Compared as truth values: going from 1 to 2 is no change, and then nothing is rendered either.
  if (static_cast<bool>(enabling) == static_cast<bool>(Enabled)) return;
  Superclass::SetEnabled(enabling);
  if (render && Interactor && !Parent) Interactor->Render();
}

void oxaImplicitPlaneWidget2::CreateDefaultRepresentation() {
  // The widget takes over the reference from `New`, and its base class releases it.
  if (!WidgetRep) WidgetRep = oxaImplicitPlaneRepresentation::New();
}

oxaImplicitPlaneRepresentation* oxaImplicitPlaneWidget2::GetPlaneRepresentation() {
  // `GetRepresentation` creates the default one if needed. The result is null if a representation
  // of another class was set.
  return oxaImplicitPlaneRepresentation::SafeDownCast(GetRepresentation());
}
