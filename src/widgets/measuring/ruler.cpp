/*
 * Draws two tick scales at right angles as flat screen lines, with a ring at their origin to grip
 * them by. The lasting state is the origin and two unit axes in world coordinates. `buildGrid`
 * turns the axes into the screen plane, places the ring and projects each tick to pixels, so its
 * result holds for one camera and one position only. Dragging changes just the origin or the axes
 * and asks for a render; the picture follows when `fitToCamera` builds the grid again.
 */
#include "widgets/measuring/ruler.h"

#include <vtkActor.h>
#include <vtkActor2D.h>
#include <vtkCamera.h>
#include <vtkCellArray.h>
#include <vtkCommand.h>
#include <vtkObjectFactory.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper2D.h>
#include <vtkProperty.h>
#include <vtkProperty2D.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>

#include <QCoreApplication>
#include <numbers>

#include "kernel/base/projections.h"
#include "kernel/base/rotation.h"
#include "widgets/handles/disk_source.h"
#include "widgets/viewport.h"
#include "widgets/widget_view.h"

namespace {

constexpr int kHintKind = 8;
// Millimetres along each arm.
constexpr int kFirstTick = -10;
constexpr int kLastTick = 40;

}  // namespace

vtkStandardNewMacro(oxaWidgetGrid);

oxaWidgetGrid::oxaWidgetGrid() {
  m_ring.source()->SetCircumferentialResolution(50);
  m_ring.source()->SetRadialResolution(3);
  addProp(m_ring.actor());

  vtkNew<vtkPolyDataMapper2D> mapper;
  mapper->SetInputData(m_lines);
  m_linesActor->SetMapper(mapper);
  m_linesActor->GetProperty()->SetColor(1, 1, 0.5);
  addProp(m_linesActor);
}

oxaWidgetGrid::~oxaWidgetGrid() = default;

void oxaWidgetGrid::onEnabled() {
  const auto crossing = view()->getSliceCrossing();
  m_origin = crossing ? crossing->point : view()->getCameraFrame().origin;
  m_grip = Grip::None;
  highlight(false);
  // Needed before `buildGrid`, which by itself would keep the turn left over from the last use.
  setAxesFromView();
  buildGrid();
}

void oxaWidgetGrid::setVisible(bool visible) {
  m_ring.actor()->SetVisibility(visible);
  m_linesActor->SetVisibility(visible);
}

Vec3d oxaWidgetGrid::towardsCamera() const {
  return Vec3d(CurrentRenderer->GetActiveCamera()->GetViewPlaneNormal());
}

void oxaWidgetGrid::setAxesFromView() {
  // With up (0,1,0) and the camera towards (0,0,1), u is (1,0,0), right on the screen, and v is
  // (0,1,0), up.
  m_uAxis = cross(view()->getCameraFrame().up, towardsCamera()).normalized();
  m_vAxis = cross(towardsCamera(), m_uAxis);
}

// Keeps the user's turn as far as the new view allows, by laying the old u axis into the screen
// plane. If that axis points almost at the camera, too little of it is left to give a direction,
// and the axes start afresh.
void oxaWidgetGrid::alignAxesToView() {
  const Vec3d normal = towardsCamera();
  const Vec3d u = projectPointOntoPlane(m_uAxis, normal, {});
  if (u.length() < 1e-3) return setAxesFromView();
  m_uAxis = u.normalized();
  const Vec3d v = cross(normal, m_uAxis);
  // Seen from the opposite side the cross product flips. With normal (0,0,-1) and u (1,0,0) it
  // gives (0,-1,0); against an old v of (0,1,0) it is negated, so the arm stays on its side of the
  // anatomy.
  m_vAxis = dot(v, m_vAxis) < 0 ? -v : v;
}

void oxaWidgetGrid::placeRotationHandle() {
  const double diagonal = getViewportWorldDiagonal(*view()->getImageViewer()).value_or(100);
  // Lifted half a millimetre towards the camera, so that the slice does not hide the ring.
  m_ring.setCenter(projectOntoSlice(m_origin) + 0.5 * towardsCamera());
  m_ring.setNormal(towardsCamera());
  // A tenth of the diagonal, at most 10: a diagonal of 60 gives radii 6 and 6.6, one of 300 gives
  // 10 and 11.
  m_ring.setInnerRadius(std::min(0.1 * diagonal, 10.0));
  m_ring.setOuterRadius(1.1 * m_ring.getInnerRadius());
}

void oxaWidgetGrid::buildGrid() {
  if (!Enabled) return;
  alignAxesToView();
  placeRotationHandle();

  vtkNew<vtkPoints> points;
  vtkNew<vtkCellArray> lines;
  // Both arguments are offsets from the origin, not points.
  const auto addLine = [&](const Vec3d& from, const Vec3d& to) {
    lines->InsertNextCell(2);
    for (const Vec3d& end : {from, to}) {
      const Point3d pixel = worldToDisplay(*CurrentRenderer, m_origin + end);
      lines->InsertCellPoint(points->InsertNextPoint(pixel.x(), pixel.y(), 0));
    }
  };
  // The second arm runs along -v, which is down the screen at first. Each arm's ticks point the
  // way the other arm runs.
  for (const auto& [along, across] : {std::pair{m_uAxis, -m_vAxis}, std::pair{-m_vAxis, m_uAxis}}) {
    addLine(kFirstTick * along, kLastTick * along);
    for (int tick = kFirstTick; tick <= kLastTick; ++tick) {
      // 51 ticks an arm; those at -10, 0, 10, 20, 30 and 40 are 3 long, the rest 1.5.
      addLine(tick * along, tick * along + (tick % 10 == 0 ? 3 : 1.5) * across);
    }
  }
  m_lines->SetPoints(points);
  m_lines->SetLines(lines);
}

// Goes by the mouse's distance from the origin on the slice. With radii 10 and 11 and a diagonal
// of 200 the slack is 1: below 9 is the hole, 9 to 12 the ring, beyond 12 nothing.
oxaWidgetGrid::Grip oxaWidgetGrid::pickRuler() {
  if (!m_linesActor->GetVisibility()) return Grip::None;
  // The ring is thin: a few pixels beside it count as on it.
  const double slack = 0.005 * getViewportWorldDiagonal(*view()->getImageViewer()).value_or(0);
  const double distance = distanceBetween(mouseOnSlice(), projectOntoSlice(m_origin));
  if (distance > m_ring.getOuterRadius() + slack) return Grip::None;
  return distance < m_ring.getInnerRadius() - slack ? Grip::Hole : Grip::Ring;
}

bool oxaWidgetGrid::highlight(bool on) {
  vtkProperty* look = m_ring.actor()->GetProperty();
  const double opacity = on ? 1 : 0.3;
  const bool changed = look->GetOpacity() != opacity;
  look->SetColor(1, 1, on ? 0 : 0.7);
  look->SetOpacity(opacity);
  return changed;
}

bool oxaWidgetGrid::updateTooltip(Grip grip) {
  QString hint;
  if (grip == Grip::Hole) hint = QCoreApplication::translate("VTK-WidgetGrid", "Move ruler");
  if (grip == Grip::Ring) hint = QCoreApplication::translate("VTK-WidgetGrid", "Rotate ruler");
  return setHint(kHintKind, hint);
}

// A drag across the whole diagonal is one turn.
void oxaWidgetGrid::rotate(const Point3d& from, const Point3d& to) {
  const auto diagonal = getViewportWorldDiagonal(*view()->getImageViewer());
  if (!diagonal) return;
  // From (1,0) to (1,1) about the origin the cross product points away from the camera:
  // anticlockwise, a positive angle. With a diagonal of 200, a step of 50 is a quarter turn.
  const bool clockwise = dot(cross(m_origin - from, to - from), towardsCamera()) > 0;
  const double angle = 2 * std::numbers::pi * distanceBetween(from, to) / *diagonal;
  const RotationMatrix turn(towardsCamera(), clockwise ? -angle : angle);
  m_uAxis = turn * m_uAxis;
  m_vAxis = turn * m_vAxis;
}

void oxaWidgetGrid::OnLeftButtonDown() {
  m_grip = pickRuler();
  if (m_grip != Grip::None) consumeEvent();
}

void oxaWidgetGrid::OnMouseMove() {
  Grip shown = m_grip;
  if (m_grip == Grip::None) {
    // Another object under the mouse goes first: the ruler then shows neither hint nor highlight.
    if (!view()->getHoveredActiveObject()) shown = pickRuler();
  } else {
    // Both positions are taken at the origin's depth, and each move adds only its own step since
    // the last event.
    const Point3d from =
        displayToWorldAt(*CurrentRenderer, Interactor->GetLastEventPosition(), m_origin);
    const Point3d to = displayToWorldAt(*CurrentRenderer, Interactor->GetEventPosition(), m_origin);
    if (m_grip == Grip::Hole) m_origin += to - from;
    if (m_grip == Grip::Ring) rotate(from, to);
    consumeEvent();
  }
  const bool hintChanged = updateTooltip(shown);
  if (highlight(shown != Grip::None) || hintChanged) view()->requestRender();
}

void oxaWidgetGrid::OnLeftButtonUp() {
  // A release without a grip is left for others to handle.
  if (std::exchange(m_grip, Grip::None) == Grip::None) return;
  updateTooltip(Grip::None);
  highlight(false);
  consumeEvent();
  InvokeEvent(vtkCommand::EndInteractionEvent);
  view()->requestRender();
}
