/*
 * Draws in one view the line that stands for another slice, and turns mouse drags on that line, or
 * on two arcs around the slice crossing, into calls that make the host push or rotate slices.
 * `updateLines` rebuilds the drawing and leaves its display points in `m_linePoints`, which the
 * hit tests read, so they know the line as it was last drawn. A press that hits takes `m_state`
 * from idle to pushing or rotating, mouse moves then go through `dragStep`, and the release
 * returns it to idle. `setSliceView` must come first, since it supplies both the host and the
 * view.
 */
#include "widgets/slice_lines/slice_line.h"

#include <vtkActor.h>
#include <vtkActor2D.h>
#include <vtkCamera.h>
#include <vtkCellArray.h>
#include <vtkObjectFactory.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper2D.h>
#include <vtkProperty.h>
#include <vtkProperty2D.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkTextActor.h>
#include <vtkTextProperty.h>

#include <QCoreApplication>
#include <numbers>

#include "kernel/base/lines.h"
#include "kernel/base/rotation.h"
#include "widgets/handles/disk_source.h"
#include "widgets/image/image_plane_widget.h"
#include "widgets/image/image_viewer.h"
#include "widgets/view_label_set.h"
#include "widgets/viewport.h"
#include "widgets/widget_view.h"

namespace {

using std::numbers::pi;

constexpr std::array<double, 3> kYellow{1, 1, 0};
constexpr double kHandleRadius = 25;
constexpr double kRestingOpacity = 0.3;
constexpr int kRestMilliseconds = 750;
constexpr int kClickMilliseconds = 300;
constexpr int kTooltipKind = 5;

// Drops the depth, so that the 2-D mapper and the distance test against the mouse, which has z =
// 0, work in plain pixels.
Point3d flatDisplay(vtkRenderer& renderer, const Point3d& point) {
  const Point3d position = worldToDisplay(renderer, point);
  return {position.x(), position.y(), 0};
}

double windowDiagonal(vtkRenderer& renderer) {
  return std::hypot(renderer.GetSize()[0], renderer.GetSize()[1]);
}

}  // namespace

vtkStandardNewMacro(oxaWidgetSliceLine);

oxaWidgetSliceLine::oxaWidgetSliceLine() {
  // No transform coordinate is set on the mapper, so it takes the points as pixels;
  // `setLinePoints` must therefore convert them from the volume first.
  vtkNew<vtkPolyDataMapper2D> mapper;
  mapper->SetInputData(m_lines);
  m_lineActor->SetMapper(mapper);
  m_lineActor->GetProperty()->SetLineWidth(2);
  addProp(m_lineActor);

  for (const auto& label : m_labels) {
    vtkTextProperty& style = *label->GetTextProperty();
    useFontResource(style, "/images/fonts/NotoSansCJKsc-Regular.otf");
    style.SetFontSize(16);
    style.SetColor(kYellow[0], kYellow[1], kYellow[2]);
    style.SetBackgroundOpacity(0.5);
    addProp(label);
  }
  for (const DiskHandle& handle : m_handles) {
    handle.source()->SetCircumferentialResolution(100);
    handle.source()->SetRadialResolution(3);
    vtkProperty& look = *handle.actor()->GetProperty();
    look.SetColor(kYellow[0], kYellow[1], kYellow[2]);
    look.SetOpacity(kRestingOpacity);
    look.LightingOff();
    addProp(handle.actor());
  }

  // Every mouse move of a drag restarts the timer, so the host hears of a rest only once the mouse
  // has been still for 750 ms.
  m_restTimer.setSingleShot(true);
  m_restTimer.setInterval(kRestMilliseconds);
  m_restTimer.callOnTimeout([this] { m_host->dragRested(); });
}

oxaWidgetSliceLine::~oxaWidgetSliceLine() = default;

void oxaWidgetSliceLine::setSliceView(IWidgetView& owner, ViewType slice, ISliceLineHost& host) {
  // Slice and host are stored before attaching, so that anything the attachment sets off already
  // finds them.
  m_slice = slice;
  m_host = &host;
  attachView(&owner);
}

// A panorama counts as a coronal view, both in what the host is told and in the rules for turning.
ViewType oxaWidgetSliceLine::ownerType() const {
  return view()->isPanorama() ? ViewType::Coronal : view()->getViewType();
}

void oxaWidgetSliceLine::showSliceLine(bool shown, bool /*labelled*/) {
  m_shown = shown;
  updateLines();
}

void oxaWidgetSliceLine::updateLines() {
  // Everything is cleared and hidden first, so that each early return below leaves a blank view.
  // An empty `m_linePoints` is also what tells `pickLine` and `pickHandle` that there is nothing
  // to hit.
  m_linePoints.clear();
  m_lineActor->VisibilityOff();
  for (const auto& label : m_labels) label->VisibilityOff();
  for (const DiskHandle& handle : m_handles) handle.actor()->VisibilityOff();

  const IWidgetView* slice = view() ? view()->otherView(m_slice) : nullptr;
  if (!Enabled || !m_shown || !slice || windowDiagonal(*CurrentRenderer) == 0) return;
  const auto shape = sliceLineShape(*view(), *slice);
  if (!shape) return;

  // Must precede `placeLabels`, which clips the first two display points stored here.
  setLinePoints(*shape);
  // The line of a panorama gets neither labels nor handles.
  if (slice->isPanorama()) return;
  const SliceLineState state = m_host->sliceLineState();
  if (state.labelled && ownerType() == ViewType::Axial) placeLabels(*shape, state);
  if (wantsRotationHandles(state.rotationMode)) placeHandles(*shape, state.rotationMode);
}

// The line's points are in display pixels, the arcs' centres in the volume, so the result cannot
// be read as one polyline. It is empty while nothing is shown.
std::vector<Point3d> oxaWidgetSliceLine::drawing() const {
  std::vector<Point3d> drawn = m_linePoints;
  // The arcs stand at the crossing, which a plane that draws no line in this view can move.
  for (const DiskHandle& handle : m_handles) {
    if (handle.actor()->GetVisibility()) drawn.push_back(handle.getCenter());
  }
  return drawn;
}

void oxaWidgetSliceLine::setLinePoints(const SliceLineShape& shape) {
  for (const Point3d& point : shape.points) {
    m_linePoints.push_back(flatDisplay(*CurrentRenderer, point));
  }
  // The ticks at both ends go only into the drawn copy; `m_linePoints` stays without them, so they
  // cannot be picked.
  std::vector<Point3d> drawn = m_linePoints;
  drawn.insert(drawn.begin(), flatDisplay(*CurrentRenderer, shape.points.front() + shape.tick));
  drawn.push_back(flatDisplay(*CurrentRenderer, shape.points.back() + shape.tick));

  vtkNew<vtkPoints> points;
  vtkNew<vtkCellArray> line;
  line->InsertNextCell(static_cast<int>(drawn.size()));
  for (const Point3d& point : drawn) line->InsertCellPoint(points->InsertNextPoint(point.data()));
  m_lines->SetPoints(points);
  m_lines->SetLines(line);

  // `highlight` merely stores `m_lineLit`; the line takes on the new colour when this runs again.
  const auto color = m_lineLit ? kYellow : *getViewColor(m_slice);
  m_lineActor->GetProperty()->SetColor(color[0], color[1], color[2]);
  m_lineActor->VisibilityOn();
}

void oxaWidgetSliceLine::placeLabels(const SliceLineShape& shape, const SliceLineState& state) {
  std::array texts{QCoreApplication::translate("VTK-Orientation", "B"),
                   QCoreApplication::translate("VTK-Orientation", "A")};
  if (m_slice == ViewType::Sagittal) {
    const auto onCurve = view()->otherView(m_slice)->getImageViewer()->getPanoramaPoint();
    if (!state.alongSpline || !state.archInside || !onCurve) return;
    texts = {QCoreApplication::translate("VTK-Orientation", "Bucc."),
             QCoreApplication::translate("VTK-Orientation", "Ling.")};
    // End 1 should read "Ling." when the line runs from end 0 towards the inside of the arch. If
    // it runs along (-1, 0, 0) while the inside lies along (1, 0, 0), the product is -1 and the
    // texts change places.
    if (dot(shape.points[1] - shape.points[0], *state.archInside - *onCurve) < 0) {
      std::swap(texts[0], texts[1]);
    }
  }

  // The margins leave room for the text.
  const int* size = CurrentRenderer->GetSize();
  // Labels sit where the line leaves the reduced window rather than at its own ends, which may lie
  // outside. If nothing of the line is left after clipping, both stay hidden.
  const auto ends = clipSegment(m_linePoints[0], m_linePoints[1], size[0] - 60, size[1] - 20);
  for (int end = 0; ends && end < 2; ++end) {
    m_labels[end]->SetInput(texts[end].toUtf8().constData());
    m_labels[end]->SetPosition(std::trunc((*ends)[end].x()), std::trunc((*ends)[end].y()));
    m_labels[end]->VisibilityOn();
  }
}

// In the mode for the occlusion plane the axial slice's line carries the arcs; in the mode for the
// slice views it is the coronal line in the axial view alone, so that two lines don't put arcs
// around the same crossing.
bool oxaWidgetSliceLine::wantsRotationHandles(RotationMode mode) const {
  if (view()->isPanorama()) return false;
  if (mode == RotationMode::RotateOcclusionPlane) return m_slice == ViewType::Axial;
  return mode == RotationMode::RotateSliceViews && ownerType() == ViewType::Axial &&
         m_slice == ViewType::Coronal;
}

void oxaWidgetSliceLine::placeHandles(const SliceLineShape& shape, RotationMode mode) {
  const Vec3d normal(CurrentRenderer->GetActiveCamera()->GetViewPlaneNormal());
  // Lifted off the picture, which would hide it.
  const Point3d centre = view()->getSliceCrossing()->point + 0.1 * normal;
  // The arcs shrink with the visible part of the volume: a diagonal of 100 gives a radius of 12,
  // while from about 208 upwards, or with no diagonal known, it stays at 25.
  const double radius = std::min(
      kHandleRadius, 0.12 * getViewportWorldDiagonal(*view()->getImageViewer()).value_or(1e3));
  const double fraction = mode == RotationMode::RotateSliceViews ? 0.1 : 0.3;
  m_handleDirection = (shape.points[1] - shape.points[0]).normalized();
  // Half the angle of one arc, for the hit test: a fraction of 0.1 is 36 degrees of the full turn,
  // so 18 to either side of the line; 0.3 gives 54.
  m_handleReach = fraction * pi;

  for (int i = 0; i < 2; ++i) {
    DiskHandle& handle = m_handles[i];
    handle.setCenter(centre);
    handle.setNormal(normal);
    handle.setInnerRadius(radius);
    handle.setOuterRadius(1.1 * radius);
    // Handle 0 lies on the side of `m_handleDirection` and handle 1 opposite; `pickHandle` relies
    // on this order.
    handle.setShape(fraction, centre + (i == 0 ? radius : -radius) * m_handleDirection);
    handle.actor()->VisibilityOn();
  }
}

// Other slice lines block this one only during their own drag, whereas any other attachment does
// so as soon as it claims the mouse.
bool oxaWidgetSliceLine::canInteract() const {
  if (view()->isWidgetActive() || view()->isMeasureLineIdle() || view()->measureLineHandleHit()) {
    return false;
  }
  return std::ranges::none_of(view()->attachments().all(), [this](ViewAttachment* other) {
    const auto* line = dynamic_cast<const oxaWidgetSliceLine*>(other);
    return line ? line != this && line->isInteracting() : other->claimsMouse();
  });
}

bool oxaWidgetSliceLine::pickLine() const {
  if (m_linePoints.empty()) return false;
  const int* position = Interactor->GetEventPosition();
  if (!CurrentRenderer->IsInViewport(position[0], position[1])) return false;

  const Point3d mouse(position[0], position[1], 0);
  // About ten pixels, and slowly more in a larger view.
  const double squaredReach = 0.075 * windowDiagonal(*CurrentRenderer);
  // The reach is compared with a squared distance: a diagonal of 1000 pixels gives 75, or 8.7
  // pixels, and 2000 gives 12.2. A straight line is hit only between its ends. For a curve `t` is
  // not tested, so that a mouse beside a bend, where it may fall outside both pieces, can still
  // hit.
  const bool curved = m_linePoints.size() > 2;
  for (size_t i = 1; i < m_linePoints.size(); ++i) {
    double t;
    const double squared =
        pointSegmentDistanceSquared(m_linePoints[i - 1], m_linePoints[i], mouse, &t);
    if (squared < squaredReach && (curved || (t >= 0 && t <= 1))) return canInteract();
  }
  return false;
}

std::optional<int> oxaWidgetSliceLine::pickHandle() const {
  // One arc is enough for the test, as both share centre, radii and visibility.
  const DiskHandle& arc = m_handles[0];
  if (m_linePoints.empty() || !arc.actor()->GetVisibility()) return std::nullopt;

  // The centre was lifted off the slice in `placeHandles`, so it is projected back before
  // measuring.
  const Vec3d arm = mouseOnSlice() - projectOntoSlice(arc.getCenter());
  const double slack = 0.005 * getViewportWorldDiagonal(*view()->getImageViewer()).value_or(0);
  // The cosine of the angle between mouse and line. Its absolute value serves both arcs at once,
  // and its sign then tells which one was hit.
  const double along = dot(arm.normalized(), m_handleDirection);
  if (arm.length() < arc.getInnerRadius() - slack || arm.length() > arc.getOuterRadius() + slack ||
      std::abs(along) < std::cos(m_handleReach) || !canInteract()) {
    return std::nullopt;
  }
  return along > 0 ? 0 : 1;
}

// None when the position misses the image plane; a press is then ignored and a drag step skipped.
std::optional<Point3d> oxaWidgetSliceLine::volumePointAt(const int position[2]) const {
  oxaImagePlaneWidget& plane = *view()->getImageViewer()->GetImagePlaneWidget();
  if (!plane.pickPositionOnPlane(position[0], position[1], CurrentRenderer)) return std::nullopt;
  return plane.getPickedWorldPosition();
}

void oxaWidgetSliceLine::OnLeftButtonDown() {
  // A handle wins over the line, which passes through the arcs.
  const auto handle = pickHandle();
  if (!handle && !pickLine()) return;
  Interactor->GetEventPosition(m_lastPosition.data());
  const auto cursor = volumePointAt(m_lastPosition.data());
  if (!cursor) return;

  // The state is set before the host and the observers are called, so that they find the line
  // interacting.
  m_state = handle ? State::Rotating : State::Pushing;
  m_pressTime.start();
  highlight(!handle, handle);
  setHint(kTooltipKind, {});
  m_host->beginDrag(m_slice, *cursor);
  consumeEvent();
  InvokeEvent(vtkCommand::StartInteractionEvent);
  view()->requestRender();
}

void oxaWidgetSliceLine::OnMouseMove() {
  if (!isInteracting()) return hover();

  // Both with the camera and the plane as they are now: the last step may have moved them.
  const auto last = volumePointAt(m_lastPosition.data());
  const auto cursor = volumePointAt(Interactor->GetEventPosition());
  // The last position advances only after a step that was carried out. Moves shorter than about
  // 0.003 in the volume, and steps the host turns down, thus add up until one succeeds.
  if (last && cursor && squaredDistance(*last, *cursor) >= 1e-5 && dragStep(*last, *cursor)) {
    Interactor->GetEventPosition(m_lastPosition.data());
    InvokeEvent(vtkCommand::InteractionEvent);
  }
  m_restTimer.start();
  consumeEvent();
}

bool oxaWidgetSliceLine::dragStep(const Point3d& last, const Point3d& cursor) {
  // Shift is read at every step, so a drag can change between pushing and turning midway.
  if (m_state == State::Pushing && !(Interactor->GetShiftKey() && isShiftRotationAllowed())) {
    return m_host->pushSlice(ownerType(), m_slice, last, cursor);
  }
  const auto crossing = view()->getSliceCrossing();
  if (!crossing) return false;
  // The signed angle about the plane's normal: from (1, 0, 0) to (0, 1, 0) with the normal (0, 0,
  // 1) the arguments are 1 and 0, giving +90 degrees. Both grow alike with the arms' lengths, so
  // these need no normalizing.
  const Vec3d from = last - crossing->point, to = cursor - crossing->point;
  const double angle =
      std::atan2(dot(cross(from, to), view()->getImageViewer()->GetPlaneNormal()), dot(from, to));
  return m_state == State::Pushing
             ? m_host->turnOtherSlices(ownerType(), angle)
             : m_host->rotateByHandle(ownerType(), angle, Interactor->GetAltKey());
}

void oxaWidgetSliceLine::OnLeftButtonUp() {
  if (!isInteracting()) return;
  m_state = State::Idle;
  // Stopped here so that `dragRested` cannot arrive after `endDrag`.
  m_restTimer.stop();
  highlight(false, std::nullopt);
  // Time alone makes a click, however far the mouse went. The attachments hear of it while the
  // host's drag is still open, but with this line already idle.
  if (m_pressTime.elapsed() < kClickMilliseconds) {
    for (ViewAttachment* other : view()->attachments().all()) other->clickThroughSliceLine();
  }
  m_host->endDrag();
  consumeEvent();
  InvokeEvent(vtkCommand::EndInteractionEvent);
}

void oxaWidgetSliceLine::hover() {
  const auto handle = pickHandle();
  const bool line = !handle && pickLine();
  // Hint and picture are renewed only when the highlight changes, not at every move; on leaving,
  // the empty text removes the hint.
  if (!highlight(line, handle)) return;
  setHint(kTooltipKind, handle ? handleTooltip() : line ? lineTooltip() : QString());
  view()->requestRender();
}

// Returns whether anything changed. Without a handle the comparison below fails for both arcs,
// which puts them back to their resting opacity.
bool oxaWidgetSliceLine::highlight(bool line, std::optional<int> handle) {
  if (line == m_lineLit && handle == m_litHandle) return false;
  m_lineLit = line;
  m_litHandle = handle;
  for (int i = 0; i < 2; ++i) {
    m_handles[i].actor()->GetProperty()->SetOpacity(handle == i ? 1 : kRestingOpacity);
  }
  return true;
}

// While the slices follow the spline, neither a line in a coronal or panorama view nor the
// sagittal slice's line may turn the others.
bool oxaWidgetSliceLine::isShiftRotationAllowed() const {
  if (view()->otherView(m_slice)->isPanorama()) return false;
  if (!m_host->sliceLineState().alongSpline) return true;
  return ownerType() != ViewType::Coronal && m_slice != ViewType::Sagittal;
}

QString oxaWidgetSliceLine::lineTooltip() const {
  constexpr const char* kTexts[] = {
      QT_TRANSLATE_NOOP("VTK-WidgetSliceLine", "Push green slice"),
      QT_TRANSLATE_NOOP("VTK-WidgetSliceLine", "Push blue slice"),
      QT_TRANSLATE_NOOP("VTK-WidgetSliceLine", "Push red slice"), "",
      QT_TRANSLATE_NOOP("VTK-WidgetSliceLine", "bigger/smaller curve to define panorama view")};
  // The view type indexes `kTexts`, so the texts must keep the order of the enumeration, including
  // the empty entry.
  const auto kind = static_cast<int>(view()->otherView(m_slice)->getViewType());
  const QString text = QCoreApplication::translate("VTK-WidgetSliceLine", kTexts[kind]);
  if (!isShiftRotationAllowed()) return text;
  return text + ' ' + QCoreApplication::translate("VTK-WidgetSliceLine", "(press SHIFT to rotate)");
}

QString oxaWidgetSliceLine::handleTooltip() const {
  if (ownerType() == ViewType::Axial) {
    return QCoreApplication::translate("VTK-WidgetSliceLine", "Rotate slice views");
  }
  return ownerType() == ViewType::Coronal
             ? QCoreApplication::translate("VTK-WidgetSliceLine",
                                           "Rotate occlusion plane around y-axis")
             : QCoreApplication::translate("VTK-WidgetSliceLine",
                                           "Rotate occlusion plane around x-axis");
}

// A line being dragged counts even when the mouse has run ahead of it. `pickHandle` returns an
// optional, so handle 0 is a hit too.
bool isOnSliceLine(IWidgetView& view) {
  return std::ranges::any_of(view.attachments().all<oxaWidgetSliceLine>(), [](const auto* line) {
    return line->isInteracting() || line->pickLine() || line->pickHandle();
  });
}
