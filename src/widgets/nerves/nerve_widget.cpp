/*
 * Shows one nerve canal in one view and turns work on its markers into commands. A volume view
 * gets the nerve's own spheres and tube; a slice view gets contours cut from the same geometry.
 * `rebuildMarkerActors` brings either up to date and also runs at the start of each render, so it
 * must bear being repeated. Edits are built from a copy of `m_command`, stored back there and
 * passed to the host for an undo step. Widgets of the same nerve in other views are reached
 * through the host.
 */
#include "widgets/nerves/nerve_widget.h"

#include <vtkActor.h>
#include <vtkCallbackCommand.h>
#include <vtkCellPicker.h>
#include <vtkObjectFactory.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkSphereSource.h>
#include <vtkTriangleFilter.h>
#include <vtkTubeFilter.h>

#include "anatomy/nerves/nerve.h"
#include "kernel/surfnet/point_list.h"
#include "widgets/nerves/nerve_widget_host.h"
#include "widgets/objects/slice_contour.h"
#include "widgets/objects/slice_space.h"
#include "widgets/objects/view_props.h"
#include "widgets/widget_view.h"

vtkStandardNewMacro(oxaNerveWidget);

namespace {

using Color = std::array<double, 3>;
constexpr Color kMarkerColor{0.77647059, 0.90196078, 0.0627451};
constexpr Color kSelectedColor{1.0, 0.6588, 0.0706};
constexpr Color kHoveredColor{1.0, 1.0, 0.0};
constexpr Color kTubeColor{0.89019608, 0.09019608, 0.05098039};
constexpr Color kTravexTubeColor{0.14509804, 0.58823529, 0.81960784};
// Where the canal could not be told from the bone: a wider tube about the canal's, through which
// the canal still shows.
constexpr Color kUncertainColor = oxaNerve::kUncertainColor;
constexpr double kUncertainOpacity = 0.55;
constexpr double kContourWidth = 3;
void setColor(vtkActor* actor, const Color& color) {
  actor->GetProperty()->SetColor(color[0], color[1], color[2]);
  actor->GetProperty()->SetOpacity(1.0);
}

}  // namespace

oxaNerveWidget::oxaNerveWidget()
    : m_tubeContour(std::make_unique<SliceContour>()),
      m_uncertainContour(std::make_unique<SliceContour>()) {
  EventCallbackCommand->SetCallback(dispatchEvent);
  // Above VTK's default of 0, so this widget gets the mouse events before observers added without
  // a priority.
  Priority = 0.6;
  KeyPressActivationOff();
  m_picker->SetTolerance(0.001);
  // Only listed actors can be hit, so the markers hide behind nothing else. `syncVolumeActors`
  // fills the list.
  m_picker->PickFromListOn();
  m_tubeActor->SetMapper(m_tubeMapper);
  setColor(m_tubeActor, kTubeColor);
  m_tubeContour->setLook(kTubeColor, kContourWidth);
  m_uncertainActor->SetMapper(m_uncertainMapper);
  setColor(m_uncertainActor, kUncertainColor);
  // Has to follow `setColor`, which makes the actor opaque.
  m_uncertainActor->GetProperty()->SetOpacity(kUncertainOpacity);
  m_uncertainActor->PickableOff();
  m_uncertainContour->setLook(kUncertainColor, kContourWidth);
}

// The renderer may outlive the widget, so the observer and the actors are taken from it here.
// Disabling comes first, while the view and the nerve are still at hand.
oxaNerveWidget::~oxaNerveWidget() {
  if (Enabled) SetEnabled(0);
  if (m_observedRenderer) m_observedRenderer->RemoveObserver(m_renderObserver);
  dropActors();
}

void oxaNerveWidget::attachView(IWidgetView& view, INerveWidgetHost& host) {
  ViewAttachment::attachView(&view);
  m_host = &host;
  m_command.viewType = static_cast<int>(view.getViewType());
  SetInteractor(view.getInteractor());
  // On a second attachment the former view's renders must no longer rebuild this widget's actors.
  if (m_observedRenderer) m_observedRenderer->RemoveObserver(m_renderObserver);
  // Shown or not, enabled or not: before each render the actors follow the nerve.
  m_observedRenderer = view.getRenderer();
  m_renderObserver =
      m_observedRenderer->AddObserver(vtkCommand::StartEvent, this, &oxaNerveWidget::onRender);
  const Color& tube = host.edition().isTravexEdition() ? kTravexTubeColor : kTubeColor;
  setColor(m_tubeActor, tube);
  m_tubeContour->setLook(tube, kContourWidth);
}

ViewType oxaNerveWidget::viewType() const {
  return view() ? view()->getViewType() : ViewType::Unassigned;
}

void oxaNerveWidget::setNerve(oxaNerve* nerve) {
  if (nerve == m_nerve) return;
  // Before `m_nerve` changes, because the markers to take out are found through the old nerve.
  dropActors();
  m_nerve = nerve;
  // These point into the old nerve. Setting the same nerve again returns above and so keeps the
  // selection.
  m_hoveredPoint = nullptr;
  m_selected = nullptr;
  m_previousSelected = nullptr;
  if (nerve) m_command.side = nerve->side();
}

void oxaNerveWidget::SetEnabled(int enabling) {
  if (enabling && !Enabled) {
    if (!Interactor || !view()) {
      vtkErrorMacro(<< "The interactor must be set prior to enabling the widget");
      return;
    }
    SetCurrentRenderer(view()->getRenderer());
    Enabled = 1;
    for (const auto event : {vtkCommand::MouseMoveEvent, vtkCommand::LeftButtonPressEvent,
                             vtkCommand::LeftButtonReleaseEvent}) {
      Interactor->AddObserver(event, EventCallbackCommand, Priority);
    }
    // `Enabled` is already set, as it decides whether the volume view shows the spheres and lists
    // them for picking.
    rebuildMarkerActors();
    InvokeEvent(vtkCommand::EnableEvent);
  } else if (!enabling && Enabled) {
    Enabled = 0;
    Interactor->RemoveObserver(EventCallbackCommand);
    if (view() && view()->isVolumeView()) clearSelection();
    if (view()) m_hint.hide(*view());
    m_dragging = false;
    m_insertHint = false;
    m_hoveredPoint = nullptr;
    // Hides the spheres in the volume view, again by way of `Enabled`. The tube and the slice
    // contours stay, since they depend only on their own visibility switches.
    rebuildMarkerActors();
    InvokeEvent(vtkCommand::DisableEvent);
    SetCurrentRenderer(nullptr);
  }
}

void oxaNerveWidget::setTubeVisible(bool visible) {
  m_tubeVisible = visible;
  rebuildMarkerActors();
}

void oxaNerveWidget::setMarkersVisible(bool visible) {
  m_markersVisible = visible;
  rebuildMarkerActors();
}

// --- The actors ---

void oxaNerveWidget::dropActors() {
  removeFromRenderers(*m_tubeActor);
  removeFromRenderers(*m_uncertainActor);
  m_tubeContour->hide();
  m_uncertainContour->hide();
  if (m_nerve) {
    for (int i = 0; i < m_nerve->markerCount(); ++i) {
      oxaNervePoint* marker = m_nerve->pointAt(i);
      // The sphere actors belong to the nerve and are shown by the volume view's widget, so only
      // that one takes them out. A slice view's own contours go with the map below.
      if (view() && view()->isVolumeView()) removeFromRenderers(*marker->actor());
    }
  }
  m_picker->InitializePickList();
  m_markerContours.clear();
}

void oxaNerveWidget::rebuildMarkerActors() {
  if (!view()) return;
  if (view()->isVolumeView()) {
    syncVolumeActors();
  } else {
    syncSliceActors();
  }
  // Comes last, because contours made just now have no look yet.
  applyLooks();
}

void oxaNerveWidget::syncVolumeActors() {
  vtkRenderer& renderer = *view()->getRenderer();
  // The spheres only while the canal can be edited, the tube whenever it is shown.
  const bool tube = m_nerve && m_tubeVisible && m_nerve->getCurve();
  if (tube) m_tubeMapper->SetInputConnection(m_nerve->tubeFilter()->GetOutputPort());
  showProp(renderer, *m_tubeActor, tube);
  // The wider tube is shown only together with the canal's tube, and only if it has points.
  const bool uncertain = tube && m_nerve->uncertainTube()->GetNumberOfPoints() > 0;
  if (uncertain) m_uncertainMapper->SetInputData(m_nerve->uncertainTube());
  showProp(renderer, *m_uncertainActor, uncertain);
  // Filled anew each time, so that deleted or hidden markers can no longer be picked. Without a
  // nerve it stays empty.
  m_picker->InitializePickList();
  if (!m_nerve) return;
  const bool markers = Enabled && m_markersVisible;
  for (int i = 0; i < m_nerve->markerCount(); ++i) {
    vtkActor* actor = m_nerve->pointAt(i)->actor();
    showProp(renderer, *actor, markers);
    if (markers) m_picker->AddPickList(actor);
  }
}

void oxaNerveWidget::syncSliceActors() {
  const SliceSpace space(*view());
  if (m_nerve && m_tubeVisible && m_nerve->getCurve()) {
    // `vtkTubeFilter` puts out triangle strips; the contour is cut from single triangles. `Update`
    // is needed because `GetOutput` alone does not run the pipeline.
    m_tubeTriangles->SetInputConnection(m_nerve->tubeFilter()->GetOutputPort());
    m_tubeTriangles->Update();
    m_tubeContour->show(space, m_tubeTriangles->GetOutput(), ON_Xform::Identity(), false);
  } else {
    m_tubeContour->hide();
  }
  if (m_nerve && m_tubeVisible && m_nerve->getCurve() &&
      m_nerve->uncertainTube()->GetNumberOfPoints() > 0) {
    m_uncertainTriangles->SetInputData(m_nerve->uncertainTube());
    m_uncertainTriangles->Update();
    m_uncertainContour->show(space, m_uncertainTriangles->GetOutput(), ON_Xform::Identity(), false);
  } else {
    m_uncertainContour->hide();
  }
  // Contours are matched to markers by serial, not by position in the list. If markers 4, 7 and 9
  // lose 7, then 4 and 9 keep theirs although 9 has moved up.
  std::map<int, std::unique_ptr<SliceContour>> kept;
  // Without a nerve, or with the markers hidden, the loop does not run and `kept` stays empty.
  for (int i = 0; m_nerve && m_markersVisible && i < m_nerve->markerCount(); ++i) {
    oxaNervePoint* marker = m_nerve->pointAt(i);
    auto found = m_markerContours.find(marker->serial);
    std::unique_ptr<SliceContour> contour;
    if (found != m_markerContours.end()) {
      contour = std::move(found->second);
    } else {
      contour = std::make_unique<SliceContour>();
      // Done once, when the contour is made; later passes only cut it again.
      marker->addSliceActor(&contour->actor(), view()->getRenderer(), m_command.viewType);
    }
    contour->show(space, marker->sphere()->GetOutput(), ON_Xform::Identity(), false);
    kept.emplace(marker->serial, std::move(contour));
  }
  // What is left over belongs to markers that are gone or hidden; their contours go with them.
  m_markerContours = std::move(kept);
}

// The selection shows on the spheres, the hovering on the slice contours. Both are set for each
// marker on every pass, so a marker that lost either goes back to the plain colour.
void oxaNerveWidget::applyLooks() {
  if (!m_nerve) return;
  const oxaNervePoint* hovered = hoveredMarker();
  for (int i = 0; i < m_nerve->markerCount(); ++i) {
    oxaNervePoint* marker = m_nerve->pointAt(i);
    setColor(marker->actor(), marker->actor() == m_selected ? kSelectedColor : kMarkerColor);
    if (auto found = m_markerContours.find(marker->serial); found != m_markerContours.end()) {
      found->second->setLook(marker == hovered ? kHoveredColor : kMarkerColor, kContourWidth);
    }
  }
}

vtkPolyData* oxaNerveWidget::tubeContour() const { return m_tubeContour->lines(); }

vtkPolyData* oxaNerveWidget::uncertainContour() const { return m_uncertainContour->lines(); }

// An actor can be in the renderer and yet be invisible, so both are asked.
bool oxaNerveWidget::showsUncertainTube() const {
  return view() && view()->getRenderer()->HasViewProp(m_uncertainActor) &&
         m_uncertainActor->GetVisibility();
}

bool oxaNerveWidget::showsTube() const {
  return view() && view()->getRenderer()->HasViewProp(m_tubeActor) && m_tubeActor->GetVisibility();
}

void oxaNerveWidget::onRender() {
  if (view()) rebuildMarkerActors();
}

void oxaNerveWidget::requestRender() {
  if (view()) view()->requestRender();
}

// The new marker is selected in the volume view's widget, without an undo step of its own: the
// insertion already has one. With a null `marker` only the pictures are renewed.
void oxaNerveWidget::refreshAfterInsert(oxaNervePoint* marker) {
  if (oxaNerveWidget* volume = volumeWidget()) {
    volume->rebuildMarkerActors();
    if (marker && m_nerve->markerCount() > 0) volume->selectMarker(marker->actor(), true);
  }
  rebuildMarkerActors();
  requestRender();
}

// May be null, or this very widget when it is the volume view's.
oxaNerveWidget* oxaNerveWidget::volumeWidget() const {
  return m_host ? m_host->nerveWidget(ViewType::Volume, side()) : nullptr;
}

// --- Activation ---

bool oxaNerveWidget::clearSelection() {
  if (!m_selected) return false;
  setColor(m_selected, kMarkerColor);
  m_selected = nullptr;
  return true;
}

// Recolours the old and the new marker at once. Unless `withoutUndo` is set, it then builds an
// activation command, which names the marker by its position.
bool oxaNerveWidget::selectMarker(vtkActor* actor, bool withoutUndo) {
  if (!actor) return false;
  m_previousSelected = m_selected;
  if (m_selected) setColor(m_selected, kMarkerColor);
  m_selected = actor;
  setColor(actor, kSelectedColor);
  if (m_host) m_host->updateMiddleToolbars();
  if (withoutUndo) return true;
  // The copy carries over the view type and side. `m_command` is replaced only once the position
  // is known.
  RCNerveCommand command = m_command;
  command.kind = RCNerveCommand::kActivate;
  const oxaNervePoint* marker = m_nerve ? m_nerve->markerOfActor(actor) : nullptr;
  if (marker) {
    command.position = marker->center();
  } else if (m_pickedIn3D && m_lastPick) {
    command.position = *m_lastPick;
  } else {
    // No command is made, but the selection has changed all the same.
    return false;
  }
  m_command = command;
  if (m_host) m_host->pushNerveEdit(*this, command);
  return true;
}

bool oxaNerveWidget::selectLastMarker() {
  if (!m_nerve || m_nerve->markerCount() == 0) return false;
  return selectMarker(m_nerve->pointAt(m_nerve->markerCount() - 1)->actor(), false);
}

std::optional<Point3d> oxaNerveWidget::getSelectedMarkerPosition() const {
  // Looked up in the nerve, so a selection whose marker is gone gives no position.
  const oxaNervePoint* marker = m_nerve ? m_nerve->markerOfActor(m_selected) : nullptr;
  if (!marker) return std::nullopt;
  return marker->center();
}

// --- Deletion ---

bool oxaNerveWidget::deleteMarkerByActor(vtkActor* actor, bool withUndo) {
  oxaNervePoint* marker = m_nerve ? m_nerve->markerOfActor(actor) : nullptr;
  if (!marker) return false;
  RCNerveCommand command = m_command;
  command.kind = RCNerveCommand::kDelete;
  command.markerIndex = m_nerve->indexOf(marker);
  command.position = marker->center();
  m_command = command;
  if (withUndo && m_host) {
    m_host->pushNerveEdit(*this, command);
  } else {
    applyRemoteCommand(command, false);
  }
  requestRender();
  return true;
}

bool oxaNerveWidget::deleteMarkerPoint(bool ask) {
  if (!m_selected || !m_nerve || !m_nerve->markerOfActor(m_selected)) return false;
  // The comma makes this true whatever the call returns; that the marker exists was checked above.
  if (m_nerve->markerCount() != 2) return deleteMarkerByActor(m_selected, true), true;
  // A refusal still counts as handled, hence true.
  if (ask && m_host && !m_host->confirmDeleteLastMarkers()) return true;
  // The last two markers go together. The second goes first, so the other keeps index 0, and the
  // count is asked again in case none is left.
  deleteMarkerByActor(m_nerve->pointAt(1)->actor(), true);
  if (m_nerve->markerCount() > 0) deleteMarkerByActor(m_nerve->pointAt(0)->actor(), true);
  // Neither of the two deletions can then be undone by itself.
  if (m_host) m_host->clearUndoStack();
  m_selected = nullptr;
  m_nerve->buildTube();
  return true;
}

// Works on the nerve directly, without commands, so it leaves no undo step.
void oxaNerveWidget::removeAllMarkers() {
  if (!m_nerve) return;
  // `pointAt(0)` gives null once the nerve is empty, which ends the loop. Each actor leaves the
  // renderers before its marker is removed, as the marker is not to be used afterwards.
  for (oxaNervePoint* marker; (marker = m_nerve->pointAt(0)) != nullptr;) {
    removeFromRenderers(*marker->actor());
    m_nerve->removeMarkerPoint(marker);
  }
  m_hoveredPoint = nullptr;
  m_selected = nullptr;
  m_previousSelected = nullptr;
  // The volume view's widget keeps a selection of its own, which would otherwise still name a
  // removed marker.
  if (oxaNerveWidget* volume = volumeWidget(); volume && volume != this) volume->clearSelection();
  rebuildMarkerActors();
  if (m_host) {
    m_host->canalChanged(m_nerve->side());
    m_host->updateMiddleToolbars();
    m_host->renderAllViews();
  }
}

// --- Tracking ---

bool oxaNerveWidget::startTracking() {
  // The two markers are the ends of the search, so any other number starts none.
  if (!m_nerve || !m_host || m_nerve->markerCount() != 2) return false;
  Point3d start = m_nerve->pointAt(0)->center(), end = m_nerve->pointAt(1)->center();
  // The search starts at the end that lies further back.
  if (end.y() > start.y()) std::swap(start, end);
  const NerveTrack track = m_host->trackNerve(start, end);
  // Without a path both clicks stay, so that nothing the user placed is lost; but the line
  // between them is no canal that was found, and shows and tells as not found.
  if (track.voxelCount < 2 || track.points.size() < 2) {
    markUnfoundCanal();
    m_host->tellTrackingResult(track);
    return true;
  }
  RCNerveCommand command = m_command;
  command.kind = RCNerveCommand::kTrack;
  command.path = track.points;
  // Much looser than the command's default of 0.1: the canal may smooth over the path's small
  // steps.
  command.tolerance = 1.5;
  command.exactFit = false;
  command.uncertain = track.uncertain;
  m_command = command;
  // Carrying out the command may replace the markers, so the hovered one is forgotten first.
  m_hoveredPoint = nullptr;
  // Before the push, so that the tracking becomes the only step left to undo.
  m_host->clearUndoStack();
  m_host->pushNerveEdit(*this, command);
  // `m_pathRefused` is read right after the push, so the command must have been carried out by the
  // time it returns.
  m_trackingKeptStep = !m_pathRefused;
  // A path that gives no canal leaves both clicks as no search had joined them; the user was told
  // why, and what the search found of it is of no canal shown.
  if (m_pathRefused) {
    markUnfoundCanal();
  } else {
    m_host->tellTrackingResult(track);
  }
  return true;
}

// The nerve and the host must be there; `startTracking` has checked both. This widget's own actors
// follow in the render asked for at the end.
void oxaNerveWidget::markUnfoundCanal() {
  m_nerve->setUncertainStretches({});
  if (oxaNerveWidget* volume = volumeWidget()) volume->rebuildMarkerActors();
  m_host->canalChanged(m_nerve->side());
  m_host->renderAllViews();
}

// --- Finding markers ---

oxaNervePoint* oxaNerveWidget::hoveredMarker() const {
  // The hovered marker may have been deleted since. `indexOf` looks for the pointer in the nerve's
  // list, and a negative index means it is gone.
  if (!m_nerve || !m_hoveredPoint || m_nerve->indexOf(m_hoveredPoint) < 0) return nullptr;
  return m_nerve->pointAt(m_nerve->indexOf(m_hoveredPoint));
}

oxaNervePoint* oxaNerveWidget::findMarkerNear(const Point3d& position, double maxDistance) const {
  if (!m_nerve) return nullptr;
  // A negative `maxDistance` asks for the default, just under a marker's radius.
  const double limit = maxDistance < 0 ? 0.99 * oxaNerve::kMarkerRadius : maxDistance;
  oxaNervePoint* nearest = nullptr;
  double best = limit;
  for (int i = 0; i < m_nerve->markerCount(); ++i) {
    oxaNervePoint* marker = m_nerve->pointAt(i);
    // Strictly nearer: a marker exactly at the limit is not found, and of two equally near the
    // earlier wins. With a limit of 1, distances 0.8, 0.5 and 0.5 give the second.
    if (const double d = distanceBetween(marker->center(), position); d < best) {
      best = d, nearest = marker;
    }
  }
  return nearest;
}

oxaNervePoint* oxaNerveWidget::findMarkerAtCursor() {
  if (!view() || view()->isVolumeView()) return nullptr;
  // A little tighter than the default reach of `findMarkerNear`: 0.9 of the radius, not 0.99.
  return findMarkerNear(cursorInVolume(), 0.9 * oxaNerve::kMarkerRadius);
}

Point3d oxaNerveWidget::cursorInVolume() const {
  const SliceSpace space(*view());
  // In a plain slice the mouse already stands for one point of the volume. In the unrolled
  // panorama it stands for a line of sight, whose middle is taken.
  if (!space.isUnrolled()) return space.mouse();
  // Either end of the sight lies as far in front of the panorama's curve as behind it.
  const LineSegment sight = space.sightThroughMouse();
  return sight.pointAt(0.5);
}
