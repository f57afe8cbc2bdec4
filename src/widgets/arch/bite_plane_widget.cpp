/*
 * Shows a cutting plane with its edges, normal arrows and sphere in a VTK 3-D view. The plane
 * inside m_glyph is the one record of origin and normal: the setters write to it, and
 * UpdateRepresentation then places the arrows and edges to match. That takes a renderer, so
 * changes made while the widget is disabled reach the view when SetEnabled puts the actors in. Of
 * the mouse events only the left release is acted on, to restore the plain look. SetNormal and
 * SetOrigin do not render, so their caller has to.
 */
#include "widgets/arch/bite_plane_widget.h"

#include <vtkActor.h>
#include <vtkCallbackCommand.h>
#include <vtkCommand.h>
#include <vtkCutter.h>
#include <vtkFeatureEdges.h>
#include <vtkImageData.h>
#include <vtkLineSource.h>
#include <vtkObjectFactory.h>
#include <vtkOutlineFilter.h>
#include <vtkPlane.h>
#include <vtkPlaneSource.h>
#include <vtkProperty.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkSphereSource.h>

#include <cmath>

#include "widgets/widget_mouse.h"
#include "widgets/widget_view.h"

vtkStandardNewMacro(oxaImplicitPlaneWidget);

namespace {

/// a - ((a . b) / (b . b)) b; a zero b takes nothing away.
Vec3d removeComponentAlong(const Vec3d& a, const Vec3d& b) {
  const double bb = dot(b, b);
  // The vector b need not have unit length: a = (3, 4, 0) and b = (0, 2, 0) give 8 / 4 = 2, so (0,
  // 4, 0) is taken away and (3, 0, 0) is left.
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
  // Prints the address of the property, not its contents.
  if (property) {
    os << property << "\n";
  } else {
    os << "(none)\n";
  }
}

}  // namespace

oxaImplicitPlaneWidget::oxaImplicitPlaneWidget() {
  // VTK's observer base class has already made this object the command's client data, which
  // ProcessEvents casts back.
  EventCallbackCommand->SetCallback(ProcessEvents);
  m_glyph.outlineActor->PickableOff();

  double unit[6] = {-0.5, 0.5, -0.5, 0.5, -0.5, 0.5};
  // There is no renderer yet, so this sets the geometry only; UpdateRepresentation returns at
  // once.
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

void oxaImplicitPlaneWidget::SetTubing(int tubing) {
  if (Tubing == tubing) return;
  Tubing = tubing;
  m_glyph.drawEdges(Tubing);
  Modified();
}

void oxaImplicitPlaneWidget::setDrawPlane(int draw) {
  if (DrawPlane == draw) return;
  Modified();
  DrawPlane = draw;
  // While disabled, only the flag is kept; showActors reads it on enabling.
  if (!Enabled || !CurrentRenderer) return;
  draw ? CurrentRenderer->AddActor(m_glyph.polygonActor)
       : CurrentRenderer->RemoveActor(m_glyph.polygonActor);
  Interactor->Render();
}

void oxaImplicitPlaneWidget::HighlightPlane(int highlight) {
  m_glyph.polygonActor->SetProperty(highlight ? m_selectedPlaneProperty.Get()
                                              : m_planeProperty.Get());
}

// Needs CurrentRenderer. Hiding removes the polygon whatever DrawPlane says. Showing also puts
// back the plain properties, so a highlight does not outlast a time in which the widget was off.
void oxaImplicitPlaneWidget::showActors(bool shown) {
  vtkActor* const actors[] = {m_glyph.outlineActor, m_glyph.edgesActor, m_glyph.lineActor,
                              m_glyph.coneActor,    m_glyph.lineActor2, m_glyph.coneActor2,
                              m_glyph.sphereActor};
  for (vtkActor* actor : actors) {
    if (!shown) CurrentRenderer->RemoveActor(actor);
  }
  if (!shown) {
    CurrentRenderer->RemoveActor(m_glyph.polygonActor);
    return;
  }
  CurrentRenderer->AddActor(m_glyph.edgesActor);
  m_glyph.edgesActor->SetProperty(m_edgesProperty);
  for (vtkActor* actor : m_glyph.normalActors()) {
    CurrentRenderer->AddActor(actor);
    actor->SetProperty(m_normalProperty);
  }
  if (DrawPlane) CurrentRenderer->AddActor(m_glyph.polygonActor);
  // Set even if the polygon is not drawn, so that setDrawPlane can add it later with the right
  // look.
  m_glyph.polygonActor->SetProperty(m_planeProperty);
}

// Asking for the state that already holds returns early, with neither event nor redraw. With
// `render` false the caller draws, which lets several changes share one redraw.
void oxaImplicitPlaneWidget::SetEnabled(int enabling, bool render) {
  if (!Interactor) {
    vtkErrorMacro(<< "The interactor must be set prior to enabling/disabling widget");
    return;
  }
  if (enabling) {
    if (Enabled) return;
    // If this fails the widget stays disabled. If it succeeds CurrentRenderer must be set, as
    // showActors uses it without a test.
    if (!observeMouse(*this, *EventCallbackCommand, kEveryButtonEvents)) return;
    Enabled = 1;
    showActors(true);
    // Catches up with what was set while there was no renderer, when UpdateRepresentation did
    // nothing.
    UpdateRepresentation();
    SizeHandles();
    InvokeEvent(vtkCommand::EnableEvent, nullptr);
  } else {
    if (!Enabled) return;
    Enabled = 0;
    Interactor->RemoveObserver(EventCallbackCommand);
    if (CurrentRenderer) showActors(false);
    InvokeEvent(vtkCommand::DisableEvent, nullptr);
    // Comes last, because showActors needs the renderer to take the actors out.
    SetCurrentRenderer(nullptr);
  }
  if (render) Interactor->Render();
}

// Static, since VTK calls back a plain function; the client data leads back to the widget. Other
// events pass without effect.
void oxaImplicitPlaneWidget::ProcessEvents(vtkObject*, unsigned long event, void* clientData,
                                           void*) {
  auto* self = static_cast<oxaImplicitPlaneWidget*>(clientData);
  if (event == vtkCommand::LeftButtonReleaseEvent) self->onLeftButtonUp();
}

// Every left release in the 3-D view comes here, most of them after a click or a turn that left
// the plane as it was: only a changed look is drawn.
void oxaImplicitPlaneWidget::onLeftButtonUp() {
  State = 0;
  // Must be compared before the properties are reset below, or no highlight would ever count as a
  // change.
  bool changed = m_glyph.polygonActor->GetProperty() != m_planeProperty.Get() ||
                 m_glyph.outlineActor->GetProperty() != m_outlineProperty.Get();
  for (vtkActor* actor : m_glyph.normalActors()) {
    changed |= actor->GetProperty() != m_normalProperty.Get();
  }
  HighlightPlane(0);
  m_glyph.outlineActor->SetProperty(m_outlineProperty);
  for (vtkActor* actor : m_glyph.normalActors()) {
    actor->SetProperty(m_normalProperty);
  }
  // The handles are sized for the current view, so a zoom since the last call changes the radius
  // and needs a redraw even if nothing was highlighted.
  const double radius = m_glyph.sphere->GetRadius();
  SizeHandles();
  changed |= m_glyph.sphere->GetRadius() != radius;
  // Keeps the release from observers that come later in the interactor's order. The widget's own
  // observers still get it from InvokeEvent below.
  EventCallbackCommand->SetAbortFlag(1);
  EndInteraction();
  InvokeEvent(vtkCommand::LeftButtonReleaseEvent, nullptr);
  if (changed) Interactor->Render();
}

// Bounds come as low and high for x, y and z in turn, while fitBox takes the low corner and the
// edge lengths.
void oxaImplicitPlaneWidget::PlaceWidget(double bds[6]) {
  double bounds[6];
  double center[3];
  AdjustBounds(bds, bounds, center);

  m_glyph.fitBox({bounds[0], bounds[2], bounds[4]},
                 {bounds[1] - bounds[0], bounds[3] - bounds[2], bounds[5] - bounds[4]});

  m_glyph.line->SetPoint1(m_glyph.plane->GetOrigin());
  // The normal is along x unless a flag says otherwise; if both the y and the z flag are set, y
  // wins.
  double normal[3] = {1, 0, 0};
  if (NormalToYAxis) {
    normal[0] = 0;
    normal[1] = 1;
  } else if (NormalToZAxis) {
    normal[0] = 0;
    normal[2] = 1;
  }
  m_glyph.plane->SetNormal(normal);
  m_glyph.line->SetPoint2(normal);

  for (int i = 0; i < 6; ++i) InitialBounds[i] = bounds[i];
  // The diagonal of the box: edges 3, 4 and 12 give 13. VTK's base class falls back on it for the
  // handle size while there is no renderer, so it must be set before SizeHandles.
  InitialLength = std::sqrt((bounds[1] - bounds[0]) * (bounds[1] - bounds[0]) +
                            (bounds[3] - bounds[2]) * (bounds[3] - bounds[2]) +
                            (bounds[5] - bounds[4]) * (bounds[5] - bounds[4]));
  UpdateRepresentation();
  SizeHandles();
}

void oxaImplicitPlaneWidget::SetNormal(double x, double y, double z) {
  Vec3d n(x, y, z);
  // A zero vector is passed on as it is instead of being divided by zero.
  if (n.length() != 0) n /= n.length();
  m_glyph.plane->SetNormal(n.data());
  UpdateRepresentation();
}

void oxaImplicitPlaneWidget::SetOrigin(double x, double y, double z) {
  double origin[3] = {x, y, z};
  SetOrigin(origin);
}

// Writes the held position back into the caller's array. Without originBounds, or with an empty
// box, the origin is not limited here.
void oxaImplicitPlaneWidget::SetOrigin(double x[3]) {
  const Box3d box = originBounds ? originBounds() : Box3d();
  if (!box.isEmpty()) {
    for (int i = 0; i < 3; ++i) {
      // The margin narrows the box: with 0 to 10 and a margin of 1, a value of 12 becomes 9.
      x[i] = holdBetween(x[i], box.min[i] + BoundsMargin, box.max[i] - BoundsMargin);
    }
  }
  m_glyph.plane->SetOrigin(x);
  UpdateRepresentation();
}

// Points into the plane itself, so the values behind it change with the next move; the overload
// below copies them.
double* oxaImplicitPlaneWidget::GetOrigin() { return m_glyph.plane->GetOrigin(); }

void oxaImplicitPlaneWidget::GetOrigin(double origin[3]) const { m_glyph.plane->GetOrigin(origin); }

void oxaImplicitPlaneWidget::GetNormal(double normal[3]) const { m_glyph.plane->GetNormal(normal); }

Point3d oxaImplicitPlaneWidget::origin() const { return Point3d(m_glyph.plane->GetOrigin()); }

Vec3d oxaImplicitPlaneWidget::normal() const { return Vec3d(m_glyph.plane->GetNormal()); }

// Copies the present position; the caller's plane does not follow later moves.
void oxaImplicitPlaneWidget::GetPlane(vtkPlane* plane) const {
  if (!plane) return;
  plane->SetNormal(m_glyph.plane->GetNormal());
  plane->SetOrigin(m_glyph.plane->GetOrigin());
}

void oxaImplicitPlaneWidget::UpdateRepresentation() {
  if (!CurrentRenderer) return;
  double* origin = m_glyph.plane->GetOrigin();
  const Vec3d normal(m_glyph.plane->GetNormal());

  // Here the margin widens the box, unlike in SetOrigin: with 0 to 10 and a margin of 1, the
  // origin may lie from -1 to 11. A held origin is written back to the plane, so the getters
  // return it too.
  if (!OutsideBounds) {
    const double* bounds = m_glyph.box->GetBounds();
    double held[3];
    for (int i = 0; i < 3; ++i) {
      held[i] =
          holdBetween(origin[i], bounds[2 * i] - BoundsMargin, bounds[2 * i + 1] + BoundsMargin);
    }
    m_glyph.plane->SetOrigin(held);
    origin = m_glyph.plane->GetOrigin();
  }

  // The filter must run first, or the length would be that of an earlier box. Arrows grow with the
  // diagonal: a ratio of 0.3 and a diagonal of 10 give 3.
  m_glyph.outline->Update();
  const double d = DiagonalRatio * m_glyph.outline->GetOutput()->GetLength();
  m_glyph.placeArrows(Point3d(origin), normal, d);
  m_glyph.drawEdges(Tubing);
}

void oxaImplicitPlaneWidget::SizeHandles() { m_glyph.sizeHandles(vtk3DWidget::SizeHandles(1.35)); }

vtkPolyDataAlgorithm* oxaImplicitPlaneWidget::GetPolyDataAlgorithm() { return m_glyph.cutter; }

void oxaImplicitPlaneWidget::UpdatePlacement() {
  m_glyph.outline->Update();
  m_glyph.cutter->Update();
  m_glyph.edges->Update();
  UpdateRepresentation();
}

// Moves the rectangle onto the present plane and returns false without a view. The source is made
// at the first call and kept, because its last first edge decides the next one.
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
  // Both points are read before SetOrigin below moves the corner, since the edge is their
  // difference.
  const Point3d corner(m_planeSource->GetOrigin());
  Vec3d u = removeComponentAlong(first - corner, n);
  if (u.length() <= 1e-9)
    u = removeComponentAlong(std::abs(n.x()) < 0.9 ? Vec3d(1, 0, 0) : Vec3d(0, 1, 0), n);
  const Vec3d t = u / u.length();
  // With n = (0, 0, 1) and u = (2, 0, 0), t is (1, 0, 0) and v is (0, 2, 0).
  const Vec3d v = cross(n.normalized(), t) * u.length();
  // The plane's origin becomes a corner of the rectangle, not its centre.
  m_planeSource->SetOrigin(o.data());
  m_planeSource->SetPoint1((o + u).data());
  m_planeSource->SetPoint2((o + v).data());
  m_planeSource->Update();
  return true;
}

// Null without a view. The widget keeps ownership, and later calls move this same source.
vtkPlaneSource* oxaImplicitPlaneWidget::getPlaneSource() {
  return updatePlaneSource() ? m_planeSource.Get() : nullptr;
}

// The base class prints its own state first, as is usual in VTK.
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
