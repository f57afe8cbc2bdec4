#include <vtkActor.h>
#include <vtkCallbackCommand.h>
#include <vtkCellPicker.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>

#include <QCoreApplication>
#include <algorithm>

#include "anatomy/nerves/nerve.h"
#include "kernel/base/log.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/projection/start_params.h"
#include "kernel/surfnet/point_list.h"
#include "widgets/nerves/nerve_widget.h"
#include "widgets/nerves/nerve_widget_host.h"
#include "widgets/slice_lines/slice_line.h"
#include "widgets/widget_view.h"

namespace {

constexpr int kTooltipKind = 7;
/// How far from the occlusion spline the first two markers may go in.
constexpr double kSplineReach = 45.0;
/// How far a click beside the canal's ends is offered to extend it.
constexpr double kHintReach = 0.2;
constexpr double kFindByPosition = 0.001;
/// How many pixels a click may stray between its press and its release.
constexpr int kClickSlack = 2;

QString tr(const char* text) { return QCoreApplication::translate("VTK-NerveWidget", text); }

}  // namespace

// --- Carrying out a command ---

bool oxaNerveWidget::applyRemoteCommand(const RCNerveCommand& command, bool throttle) {
  if (m_host) m_host->sendRemoteNerveCommand(command, throttle);
  if (!m_nerve) return false;
  switch (command.kind) {
    case RCNerveCommand::kInsert:
      return insertMarker(command);
    case RCNerveCommand::kDelete:
      return deleteMarker(command);
    case RCNerveCommand::kMove:
      if (!m_nerve->moveMarkerPoint(command.position, m_nerve->pointAt(command.markerIndex))) {
        return false;
      }
      tellCanalChanged();
      requestRender();
      return true;
    case RCNerveCommand::kActivate:
      if (m_host) m_host->moveSlicesToPoint(command.position);
      return true;
    case RCNerveCommand::kTrack:
      setMarkersFromTrack(command);
      return false;
    default:
      logfile::diagnostics() << "*********unknown RC Nerve Command found.\n";
      return false;
  }
}

void oxaNerveWidget::tellCanalChanged() {
  if (!m_host) return;
  m_host->canalChanged(m_nerve->side());
  // While a marker is dragged only its own view follows it: a render of every view casts the
  // volume in the 3-D view, which would hold the drag up. The release draws them all.
  if (!m_dragging) m_host->renderAllViews();
}

bool oxaNerveWidget::insertMarker(const RCNerveCommand& command) {
  oxaNervePoint* marker = command.insertIndex == RCNerveCommand::kListChooses
                              ? m_nerve->addMarkerPoint(command.position, false, command.force)
                              : m_nerve->insertMarkerPointAt(command.position, command.insertIndex);
  if (!marker) return false;
  m_lastInserted = marker;
  // Only a click tracks: a marker that an undo step puts back stays as it was.
  const int count = m_nerve->markerCount();
  const bool clicked = command.insertIndex == RCNerveCommand::kListChooses;
  if (clicked && (count == 2 || (count > 2 && !m_nerve->getCurve()))) {
    // The tracking has told of the new canal and had it drawn before its message: told once more,
    // every view would be drawn a second time after it.
    if (startTracking()) return true;
  } else {
    m_hoveredPoint = marker;
    refreshAfterInsert(marker);
  }
  tellCanalChanged();
  return true;
}

bool oxaNerveWidget::deleteMarker(const RCNerveCommand& command) {
  int index = command.markerIndex;
  if (index < 0) {
    const auto near = m_nerve->markers().findNear(Point3f(command.position), kFindByPosition);
    index = near.withinRadius ? near.index : -1;
  }
  oxaNervePoint* marker = m_nerve->pointAt(index);
  if (!marker) return false;
  m_hoveredPoint = nullptr;
  if (oxaNerveWidget* volume = volumeWidget()) {
    volume->m_picker->DeletePickList(marker->actor());
    if (volume->m_selected == marker->actor()) volume->m_selected = nullptr;
  }
  if (view() && view()->getRenderer()) view()->getRenderer()->RemoveActor(marker->actor());
  if (oxaNerveWidget* volume = volumeWidget(); volume && volume->view()) {
    volume->view()->getRenderer()->RemoveActor(marker->actor());
  }
  m_nerve->removeMarkerPoint(marker);
  rebuildMarkerActors();
  if (m_nerve->markerCount() > 0) {
    const int next =
        command.markerIndex < 0 ? 0 : std::min(command.markerIndex, m_nerve->markerCount() - 1);
    if (oxaNerveWidget* volume = volumeWidget()) {
      volume->selectMarker(m_nerve->pointAt(next)->actor(), true);
    }
  }
  tellCanalChanged();
  requestRender();
  return true;
}

void oxaNerveWidget::setMarkersFromTrack(const RCNerveCommand& command) {
  CDataPointList path;
  for (const Point3d& p : command.path) path.append(CDataPoint(Vector(p), Vector{0, 0}));
  // A path from a partner may hold no course or give no curve: the user's markers stay then.
  const bool spread = std::any_of(command.path.begin(), command.path.end(), [&](const Point3d& p) {
    return distanceBetween(p, command.path.front()) > kFindByPosition;
  });
  m_pathRefused =
      !spread || !m_nerve->setMarkersFromPath(path, command.tolerance, command.exactFit);
  if (m_pathRefused) {
    if (m_host) {
      m_host->trackedPathRefused(spread ? tr("no curve could be fitted to its points.")
                                        : tr("it has fewer than two points in different places."));
    }
    return;
  }
  m_hoveredPoint = nullptr;
  m_nerve->setUncertainStretches(command.uncertain);
  if (oxaNerveWidget* volume = volumeWidget()) {
    volume->rebuildMarkerActors();
    if (m_nerve->markerCount() > 0) volume->selectMarker(m_nerve->pointAt(0)->actor(), true);
  }
  if (m_host) {
    m_host->canalChanged(m_nerve->side());
    m_host->updateMiddleToolbars();
    m_host->renderAllViews();
  }
}

// --- The mouse ---

void oxaNerveWidget::dispatchEvent(vtkObject*, unsigned long event, void* client, void*) {
  auto* widget = static_cast<oxaNerveWidget*>(static_cast<vtkInteractorObserver*>(client));
  if (!widget->view() || !widget->m_nerve) return;
  if (event == vtkCommand::LeftButtonPressEvent) widget->OnLeftButtonDown();
  if (event == vtkCommand::LeftButtonReleaseEvent) widget->OnLeftButtonUp();
  if (event == vtkCommand::MouseMoveEvent) widget->OnMouseMove();
}

void oxaNerveWidget::consumeEvent() { EventCallbackCommand->SetAbortFlag(1); }

bool oxaNerveWidget::canInteract() const {
  if (!view()) return false;
  const int* position = Interactor->GetEventPosition();
  return !view()->isNearRightEdge(position[0], position[1]) && !view()->isWidgetActive() &&
         !view()->measureLineHandleHit() && !view()->isMeasureLineIdle();
}

bool oxaNerveWidget::insertHintAllowed() const {
  if (!view() || view()->isWidgetActive() || sliceLineUnderMouse()) return false;
  // Other widgets under the mouse come first too.
  for (ViewAttachment* other : view()->attachments().all()) {
    if (other != this && !dynamic_cast<oxaNerveWidget*>(other) && other->claimsMouse()) {
      return false;
    }
  }
  return true;
}

bool oxaNerveWidget::sliceLineUnderMouse() const {
  if (!view()) return false;
  for (ViewAttachment* other : view()->attachments().all()) {
    auto* line = dynamic_cast<oxaWidgetSliceLine*>(other);
    if (line && line->GetEnabled() && line->GetCurrentRenderer() &&
        (line->isInteracting() || line->pickHandle() || line->pickLine())) {
      return true;
    }
  }
  return false;
}

bool oxaNerveWidget::computeInsertHint(const Point3d& position, bool control) const {
  if (control || !m_nerve) return false;
  if (!m_nerve->getCurve() || m_nerve->markerCount() < 2) {
    if (const auto spline = m_host ? m_host->biteSplineCurve() : nullptr) {
      double t = closestCurveParam(*spline, Vector(position), 0.1);
      return projectPointOnCurve(*spline, Vector(position), t) < kSplineReach;
    }
  }
  return m_nerve->markers()
      .findPlace(Point3f(position), oxaNerve::kInsertDistance, kHintReach)
      .has_value();
}

bool oxaNerveWidget::setTooltip(const QString& text) {
  if (!view() || view()->isVolumeView()) return false;
  return m_hint.show(*view(), kTooltipKind, text);
}

void oxaNerveWidget::clearInsertHint() {
  if (!m_insertHint) return;
  m_insertHint = false;
  if (setTooltip({})) requestRender();
}

void oxaNerveWidget::setHover(oxaNervePoint* marker) {
  if (marker == hoveredMarker()) return;
  m_hoveredPoint = marker;
  applyLooks();
}

bool oxaNerveWidget::clearHighlight() {
  const bool had = hoveredMarker() != nullptr || m_insertHint;
  setHover(nullptr);
  m_insertHint = false;
  if (view()) m_hint.hide(*view());
  return had;
}

void oxaNerveWidget::OnMouseMove() {
  if (m_pressOnLine && !isAtPressOnLine()) m_pressOnLine.reset();
  if (view()->isVolumeView()) return;
  if (view()->isWidgetActive()) {
    if (clearHighlight()) requestRender();
    return;
  }
  if (!canInteract()) {
    if (setTooltip({})) requestRender();
    return;
  }
  m_hoverPosition = cursorInVolume();
  if (m_dragging) return dragMarkerToCursor();

  const oxaNervePoint* before = hoveredMarker();
  const bool hintBefore = m_insertHint;
  bool changed = false;
  if (oxaNervePoint* marker = findMarkerNear(m_hoverPosition)) {
    if (marker == before) return;
    setHover(marker);
    m_insertHint = false;
    changed = setTooltip(tr("Move nerve marker point")) || true;
  } else {
    setHover(nullptr);
    m_insertHint = computeInsertHint(m_hoverPosition, Interactor->GetControlKey());
    changed = (before != nullptr) || hintBefore != m_insertHint;
    if (m_insertHint && insertHintAllowed()) {
#ifdef Q_OS_MACOS
      const QString keys = tr(", use ctrl or (cmd on MacOS) to skip, shift to force");
#else
      const QString keys = tr(", use ctrl to skip, shift to force");
#endif
      changed |= setTooltip(tr("Click to insert new nerve marker point") + keys);
    } else {
      changed |= setTooltip({});
    }
  }
  if (!changed) return;
  if (!view()->getMode()) view()->setSliceLinesEnabled(hoveredMarker() == nullptr);
  requestRender();
}

void oxaNerveWidget::OnLeftButtonDown() {
  m_command.viewType = static_cast<int>(view()->getViewType());
  if (!canInteract()) return;
  if (view()->isVolumeView()) {
    const int* position = Interactor->GetEventPosition();
    if (m_picker->Pick(position[0], position[1], 0, CurrentRenderer)) {
      m_lastPick = Point3d(m_picker->GetPickPosition());
      m_pickedIn3D = true;
      if (selectMarker(m_picker->GetActor(), false)) requestRender();
    } else {
      m_pickedIn3D = false;
    }
    return;
  }
  // The press counts where it is: without a move to it first, as the first press in a view after
  // a side was chosen, it placed nothing and only brought up the hint, or took a marker that the
  // mouse had left.
  if (!m_dragging) OnMouseMove();
  m_pressPosition = cursorInVolume();
  if (oxaNervePoint* marker = hoveredMarker()) {
    consumeEvent();
    if (m_dragging) {
      // The release of the last drag went elsewhere: the views it held show the canal now.
      m_dragging = false;
      if (m_host) m_host->renderAllViews();
      return;
    }
    m_dragging = true;
    setTooltip({});
    m_dragStart = marker->center();
    if (oxaNerveWidget* volume = volumeWidget()) volume->selectMarker(marker->actor(), true);
    return;
  }
  const bool shift = Interactor->GetShiftKey();
  if (shift) m_insertHint = true;
  if (!m_insertHint) return;
  // A press on a slice line is the line's, which a drag moves: a marker of it would land where
  // the drag began, in air or soft tissue as well. Let go where it was pressed, it is a click.
  if (sliceLineUnderMouse()) {
    const int* at = Interactor->GetEventPosition();
    m_pressOnLine = PressOnLine{{at[0], at[1]}, shift};
    return;
  }
  consumeEvent();
  insertAtPress(shift);
}

bool oxaNerveWidget::isAtPressOnLine() const {
  const int* at = Interactor->GetEventPosition();
  const int dx = at[0] - m_pressOnLine->pixel[0], dy = at[1] - m_pressOnLine->pixel[1];
  return dx * dx + dy * dy <= kClickSlack * kClickSlack;
}

void oxaNerveWidget::insertAtPress(bool force) {
  RCNerveCommand command = m_command;
  command.kind = RCNerveCommand::kInsert;
  command.force = force;
  command.markerIndex = m_nerve->markerCount() > 0 ? RCNerveCommand::kListChooses : 0;
  command.insertIndex = RCNerveCommand::kListChooses;
  command.position = m_pressPosition;
  m_command = command;
  const int count = m_nerve->markerCount();
  // The second click tracks the canal, which makes one undo step of both. When no tracking step
  // came of it, the marker gets a step of its own, at the place it went to, so that redoing it
  // puts it back there and tracks nothing.
  if (count == 1 || (count > 1 && !m_nerve->getCurve())) {
    m_trackingKeptStep = false;
    if (applyRemoteCommand(command, false) && !m_trackingKeptStep && m_host) {
      recordClickedMarker(command);
    }
  } else if (m_host) {
    m_host->pushNerveEdit(*this, command);
  }
  m_insertHint = false;
  requestRender();
}

void oxaNerveWidget::recordClickedMarker(const RCNerveCommand& command) {
  const int index = m_nerve->indexOf(m_lastInserted);
  oxaNervePoint* marker = m_nerve->pointAt(index);
  if (!marker) return;
  RCNerveCommand done = command;
  done.markerIndex = index;
  done.insertIndex = index;
  done.position = marker->center();
  m_host->recordNerveEdit(*this, done);
}

std::optional<Point3d> oxaNerveWidget::computeMovedPosition(const Point3d& cursor) const {
  if (!hoveredMarker()) return std::nullopt;
  return m_dragStart + (cursor - m_pressPosition);
}

void oxaNerveWidget::dragMarkerToCursor() {
  oxaNervePoint* marker = hoveredMarker();
  const std::optional<Point3d> moved = computeMovedPosition(m_hoverPosition);
  if (!marker || !moved) return;
  RCNerveCommand command = m_command;
  command.kind = RCNerveCommand::kMove;
  command.markerIndex = m_nerve->indexOf(marker);
  command.previousPosition = marker->center();
  command.position = *moved;
  m_command = command;
  if (applyRemoteCommand(command, true)) requestRender();
}

void oxaNerveWidget::OnLeftButtonUp() {
  if (m_pressOnLine) {
    const bool click = isAtPressOnLine();
    const bool force = m_pressOnLine->force;
    m_pressOnLine.reset();
    if (click) insertAtPress(force);
    return;
  }
  if (!m_dragging) return;
  m_dragging = false;
  oxaNervePoint* marker = hoveredMarker();
  const std::optional<Point3d> released = computeMovedPosition(cursorInVolume());
  if (!marker || !released) return;
  // One step for the whole drag: from where the press found the marker to where it is let go.
  RCNerveCommand command = m_command;
  command.kind = RCNerveCommand::kMove;
  command.markerIndex = m_nerve->indexOf(marker);
  command.previousPosition = m_dragStart;
  command.position = *released;
  m_command = command;
  if (m_host) {
    m_host->pushNerveEdit(*this, command);
    m_host->renderAllViews();
  }
}
