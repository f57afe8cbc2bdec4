/*
 * Runs a two-ended measurement in a slice view, from the first click to later drags. The centres
 * of the two handle spheres are the only store of the ends; the line is set from them, and the
 * host hears the length whenever an end of a placed line is set. `m_movingEnd` ties the mouse
 * handlers together: a press sets it, moves carry that end along and a release clears it. The view
 * and the host must be attached before the line is enabled.
 */
#include "widgets/measuring/measure_line.h"

#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkCommand.h>
#include <vtkLineSource.h>
#include <vtkObjectFactory.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>
#include <vtkSphereSource.h>

#include <QCoreApplication>

#include "widgets/measuring/measure_line_host.h"
#include "widgets/viewport.h"
#include "widgets/widget_view.h"

namespace {

constexpr int kHintKind = 11;
constexpr double kRestingOpacity = 0.5;

// The actor keeps its own reference to the mapper, so the local one may go. Connecting the port,
// not the data, lets later changes of the source reach the next render.
void showInYellow(vtkAlgorithm* source, vtkActor* actor) {
  vtkNew<vtkPolyDataMapper> mapper;
  mapper->SetInputConnection(source->GetOutputPort());
  actor->SetMapper(mapper);
  actor->GetProperty()->SetColor(1, 1, 0);
}

}  // namespace

vtkStandardNewMacro(oxaWidgetMeasureLine);

oxaWidgetMeasureLine::oxaWidgetMeasureLine() {
  showInYellow(m_line, m_lineActor);
  m_lineActor->GetProperty()->SetLineWidth(2);
  addProp(m_lineActor);
  for (const int end : {0, 1}) {
    m_handles[end]->SetThetaResolution(16);
    m_handles[end]->SetPhiResolution(8);
    showInYellow(m_handles[end], m_handleActors[end]);
    addProp(m_handleActors[end]);
  }
}

oxaWidgetMeasureLine::~oxaWidgetMeasureLine() = default;

void oxaWidgetMeasureLine::attachView(IWidgetView& view, IMeasureLineHost& host) {
  m_host = &host;
  ViewAttachment::attachView(&view);
}

// The old end coordinates stay in the hidden handles; the first press overwrites both.
void oxaWidgetMeasureLine::onEnabled() {
  m_movingEnd.reset();
  m_awaitsSecondClick = false;
  setPlaced(false);
  highlight(std::nullopt);
}

void oxaWidgetMeasureLine::setPlaced(bool placed) {
  m_placed = placed;
  m_lineActor->SetVisibility(placed);
  for (vtkActor* actor : m_handleActors) actor->SetVisibility(placed);
}

Point3d oxaWidgetMeasureLine::getEnd(int index) const {
  return Point3d(m_handles[index]->GetCenter());
}

void oxaWidgetMeasureLine::setEnd(int index, const Point3d& point) {
  m_handles[index]->SetCenter(point.data());
  m_line->SetPoint1(getEnd(0).data());
  m_line->SetPoint2(getEnd(1).data());
  if (m_placed) m_host->showMeasuredLength(distanceBetween(getEnd(0), getEnd(1)));
}

// Projecting can change the length, so it is reported anew: ends (0,0,0) and (3,0,4) brought
// straight onto the plane z = 0 are 3 apart, no longer 5.
void oxaWidgetMeasureLine::followSlice() {
  if (!Enabled || !m_placed) return;
  for (const int end : {0, 1}) setEnd(end, projectOntoSlice(getEnd(end)));
}

void oxaWidgetMeasureLine::fitToCamera() {
  // One hundredth of the visible diagonal keeps the handles about equally large on screen at any
  // zoom: 200 gives a radius of 2, and no known diagonal gives 0.75.
  const double radius = 0.01 * getViewportWorldDiagonal(*view()->getImageViewer()).value_or(75);
  for (vtkSphereSource* handle : m_handles) handle->SetRadius(radius);
  // In the slice itself the line would flicker. Only its picture is lifted, not its ends.
  Vec3d lift(CurrentRenderer->GetActiveCamera()->GetViewPlaneNormal());
  lift *= 0.01;
  m_lineActor->SetPosition(lift.data());
}

std::optional<int> oxaWidgetMeasureLine::pickHandle() const {
  if (!Enabled || !m_placed) return std::nullopt;
  const Point3d mouse = mouseOnSlice();
  // On a tie end 1 wins. The reach is a tenth more than the sphere: 2.2 for a radius of 2.
  const int nearer = distanceBetween(mouse, getEnd(0)) < distanceBetween(mouse, getEnd(1)) ? 0 : 1;
  if (distanceBetween(mouse, getEnd(nearer)) > 1.1 * m_handles[nearer]->GetRadius()) return {};
  return nearer;
}

bool oxaWidgetMeasureLine::highlight(std::optional<int> end) {
  bool changed = false;
  for (const int index : {0, 1}) {
    vtkProperty* look = m_handleActors[index]->GetProperty();
    const double opacity = end == index ? 1 : kRestingOpacity;
    changed |= look->GetOpacity() != opacity;
    look->SetOpacity(opacity);
  }
  return changed;
}

void oxaWidgetMeasureLine::moveEndToMouse() {
  Point3d point = mouseOnSlice();
  // A contour point found nearby may lie off the slice, hence the projection after it.
  if (m_host->snapsToContours()) point = view()->findNearestObject(point).value_or(point);
  setEnd(*m_movingEnd, projectOntoSlice(point));
}

void oxaWidgetMeasureLine::OnLeftButtonDown() {
  setHint(kHintKind, {});
  if (!m_placed) {
    // End 0 is set while the line still counts as unplaced, so no length to the stale end 1 is
    // reported. The first report, from the last `setEnd`, is zero.
    setEnd(0, mouseOnSlice());
    setPlaced(true);
    setEnd(1, getEnd(0));
    m_movingEnd = 1;
    m_awaitsSecondClick = true;
  } else if (std::exchange(m_awaitsSecondClick, false)) {
    moveEndToMouse();
  } else {
    m_movingEnd = pickHandle();
  }
  if (!m_movingEnd) return;
  highlight(std::nullopt);
  consumeEvent();
  view()->requestRender();
}

void oxaWidgetMeasureLine::OnMouseMove() {
  if (m_movingEnd) {
    moveEndToMouse();
    consumeEvent();
    view()->requestRender();
    return;
  }
  const auto end = pickHandle();
  const QString hint = QCoreApplication::translate("VTK-WidgetMeasureLine", "Move measure point");
  const bool hintChanged = setHint(kHintKind, end ? hint : QString());
  // `highlight` stands first because `||` would skip it after a changed hint.
  if (highlight(end) || hintChanged) view()->requestRender();
}

void oxaWidgetMeasureLine::OnLeftButtonUp() {
  if (!m_movingEnd || m_awaitsSecondClick) return;
  // Cleared before the event goes out, so that its observers find `isBusy()` false.
  m_movingEnd.reset();
  consumeEvent();
  InvokeEvent(vtkCommand::EndInteractionEvent);
}
