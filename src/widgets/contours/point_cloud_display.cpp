/*
 * Gives the contours of a point cloud a pair of linked editors and a tube each, and shows the
 * cloud's points during drawing. An Editors object owns both widgets and is stored in the plane as
 * its source of nodes. A drag in one widget is copied into its twin on each interaction event; the
 * end of the interaction goes to the display, which rebuilds the tube and then tells the host.
 * While nodes are set by code, m_following keeps the widgets' events from being taken for edits.
 */
#include "widgets/contours/point_cloud_display.h"

#include <vtkActor.h>
#include <vtkBoundedPlanePointPlacer.h>
#include <vtkCallbackCommand.h>
#include <vtkCellArray.h>
#include <vtkOrientedGlyphContourRepresentation.h>
#include <vtkPlane.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkTubeFilter.h>

#include <QScopedValueRollback>
#include <utility>

#include "analysis/design_volume.h"
#include "anatomy/nerves/curve_tube.h"
#include "kernel/nurbs/spline/nurbs_surf.h"
#include "widgets/contours/contour_widget.h"
#include "widgets/contours/design_volume_outline.h"
#include "widgets/widget_view.h"

namespace {

using Plane = oxaPointCloud::pointsInPlane;

constexpr ViewType kPointViews[] = {ViewType::Axial, ViewType::Coronal, ViewType::Sagittal};
constexpr double kDrawnPointColour[] = {254 / 255.0, 169 / 255.0, 4 / 255.0};
constexpr int kDrawnPointSize = 3;
constexpr double kDrawnPointOpacity = 0.9;
constexpr double kTubeTolerance = 0.01;
constexpr double kTubeRadius = 0.325;
const QColor kTubeColour(180, 180, 0);
const QColor kFocusedColour(255, 0, 0);

// A null property is skipped, so callers can pass on what a representation returns without a test
// of their own.
void setColourOf(vtkProperty* property, const QColor& colour) {
  if (property) property->SetColor(colour.redF(), colour.greenF(), colour.blueF());
}

// The nodes as a line, closed by its first node again when the contour is closed.
vtkSmartPointer<vtkPolyData> nodeLine(const Plane& plane) {
  vtkNew<vtkPoints> points;
  vtkNew<vtkCellArray> lines;
  const int count = plane.getNodeCount();
  const bool closed = plane.isClosed();
  // The size of the cell is declared before its ids, so it must count the closing one: 4 nodes of
  // a closed contour give a cell of 5 ids, 0 1 2 3 0, over 4 points.
  lines->InsertNextCell(count + (closed ? 1 : 0));
  for (int i = 0; i < count; ++i) {
    lines->InsertCellPoint(points->InsertNextPoint(plane.getNodePosition(i).data()));
  }
  if (closed) lines->InsertCellPoint(0);
  auto line = vtkSmartPointer<vtkPolyData>::New();
  line->SetPoints(points);
  line->SetLines(lines);
  return line;
}

// Holds the nodes to the plane of the contour, whatever its tilt, rather than to one of the main
// axes. Each call makes a new placer, so the two widgets of a pair do not share one.
vtkSmartPointer<vtkBoundedPlanePointPlacer> placerIn(const Plane& plane) {
  vtkNew<vtkPlane> surface;
  surface->SetOrigin(plane.point.data());
  surface->SetNormal(plane.normal.data());
  auto placer = vtkSmartPointer<vtkBoundedPlanePointPlacer>::New();
  placer->SetProjectionNormalToOblique();
  placer->SetObliquePlane(surface);
  return placer;
}

// The interactor has to be there before SetEnabled(1), since VTK does not enable a widget without
// one. Naming the renderer keeps VTK from choosing one by the last mouse position.
void enable(oxaContourWidget& widget, IWidgetView& view) {
  widget.SetInteractor(view.getInteractor());
  widget.SetDefaultRenderer(view.getRenderer());
  widget.SetCurrentRenderer(view.getRenderer());
  widget.SetEnabled(1);
}

// Switched off while the interactor is still set, so that the widget can unhook from it. The null
// interactor then marks the widget as detached, which copyFrom tests.
void disable(oxaContourWidget& widget) {
  widget.SetEnabled(0);
  widget.SetInteractor(nullptr);
}

}  // namespace

/// The two editors of one contour, bound to each other: an edit in one is copied into the other.
/// They read as the contour's nodes those of the slice editor.
class PointCloudDisplay::Editors final : public IContourNodes {
 public:
  Editors(PointCloudDisplay& owner, const Plane& plane) : m_owner(owner) {
    for (oxaContourWidget* widget : {m_inView.Get(), m_in3D.Get()}) {
      auto* representation =
          vtkOrientedGlyphContourRepresentation::SafeDownCast(widget->GetRepresentation());
      representation->SetPointPlacer(placerIn(plane));
    }
    m_follow->SetClientData(this);
    m_follow->SetCallback(&Editors::onEvent);
    for (const unsigned long event :
         {vtkCommand::InteractionEvent, vtkCommand::EndInteractionEvent}) {
      m_inView->AddObserver(event, m_follow);
    }
    // The 3-D widget is also followed for picks; a pick in the slice widget is not listened for
    // and leads to nothing here.
    for (const unsigned long event :
         {vtkCommand::InteractionEvent, vtkCommand::EndInteractionEvent, vtkCommand::PickEvent}) {
      m_in3D->AddObserver(event, m_follow);
    }
  }

  // The observers go first, so that no event raised while the widgets are switched off reaches an
  // object that is being destroyed.
  ~Editors() override {
    m_inView->RemoveObserver(m_follow);
    m_in3D->RemoveObserver(m_follow);
    removeTube();
    detach();
  }

  Editors(const Editors&) = delete;
  Editors& operator=(const Editors&) = delete;

  int nodeCount() const override { return representationOf(*m_inView).GetNumberOfNodes(); }

  std::optional<Point3d> nodePosition(int index) const override {
    double position[3];
    if (!representationOf(*m_inView).GetNthNodeWorldPosition(index, position)) return std::nullopt;
    return Point3d(position);
  }

  oxaContourWidget& inView() const { return *m_inView; }
  oxaContourWidget& in3D() const { return *m_in3D; }

  /// Into the view of `type` and the 3-D view, with the nodes of `line` if given.
  void attach(ViewType type, vtkPolyData* line) {
    // Remembered for later: setSliceEditorEnabled and copyFrom look the slice view up by this
    // type.
    m_viewType = type;
    // While this is true onEvent returns at once, so nodes set here are not reported or copied as
    // edits. The rollback restores the former value on leaving the scope.
    const QScopedValueRollback following(m_following, true);
    if (IWidgetView* volume = m_owner.viewOf(ViewType::Volume)) {
      enable(*m_in3D, *volume);
      // State 1 starts the widget in manipulation, with the contour taken as finished; 0 would
      // leave it defining new nodes. A null line skips this, and the widget keeps the nodes it
      // has.
      if (line) m_in3D->Initialize(line, 1);
    }
    if (IWidgetView* view = m_owner.viewOf(type)) {
      enable(*m_inView, *view);
      if (line) m_inView->Initialize(line, 1);
    }
  }

  void detach() {
    disable(*m_inView);
    disable(*m_in3D);
  }

  // Switching off keeps the interactor, unlike disable. copyFrom can thus still bring edits made
  // in the 3-D view into a slice editor that is hidden.
  void setSliceEditorEnabled(bool on) {
    if (!on) {
      m_inView->SetEnabled(0);
    } else if (IWidgetView* view = m_owner.viewOf(m_viewType)) {
      enable(*m_inView, *view);
    }
  }

  void setColour(const QColor& colour, int lineWidth) {
    setColourOf(representationOf(*m_in3D).GetLinesProperty(), colour);
    vtkProperty* lines = representationOf(*m_inView).GetLinesProperty();
    setColourOf(lines, colour);
    lines->SetLineWidth(static_cast<float>(lineWidth));
  }

  void setVolumeEditorColour(const QColor& colour) {
    setColourOf(representationOf(*m_in3D).GetLinesProperty(), colour);
  }

  void setSliceEditorColour(const QColor& colour) {
    setColourOf(representationOf(*m_inView).GetLinesProperty(), colour);
  }

  // The views share the tube's poly data but get an actor each. Each renderer is stored with its
  // actor, so that removeTube takes the actor out of the renderer it went into, whichever the view
  // uses by then. Earlier tubes are removed first, so repeated calls do not pile up actors.
  void showTube(vtkPolyData* tube, const std::vector<IWidgetView*>& views, const QColor& colour) {
    removeTube();
    for (const IWidgetView* view : views) {
      vtkNew<vtkPolyDataMapper> mapper;
      mapper->SetInputData(tube);
      auto actor = vtkSmartPointer<vtkActor>::New();
      actor->SetMapper(mapper);
      actor->PickableOff();
      setColourOf(actor->GetProperty(), colour);
      view->getRenderer()->AddActor(actor);
      m_tubes.emplace_back(view->getRenderer(), actor);
    }
  }

  void removeTube() {
    for (const auto& [renderer, actor] : std::exchange(m_tubes, {})) renderer->RemoveActor(actor);
  }

  std::vector<vtkActor*> tubeActors() const {
    std::vector<vtkActor*> actors;
    for (const auto& tube : m_tubes) actors.push_back(tube.second);
    return actors;
  }

  vtkTubeFilter* tubeFilter() const { return m_tubeFilter; }

 private:
  static vtkOrientedGlyphContourRepresentation& representationOf(oxaContourWidget& widget) {
    widget.CreateDefaultRepresentation();
    return *vtkOrientedGlyphContourRepresentation::SafeDownCast(widget.GetRepresentation());
  }

  static void onEvent(vtkObject* caller, unsigned long event, void* client, void*) {
    auto& self = *static_cast<Editors*>(client);
    auto* source = static_cast<oxaContourWidget*>(caller);
    // Events that a copy raises in the twin end here; otherwise the two widgets could answer each
    // other without end.
    if (self.m_following) return;
    if (event == vtkCommand::PickEvent) {
      vtkRenderWindowInteractor* interactor = source->GetInteractor();
      if (interactor && interactor->GetShiftKey()) self.m_owner.editorPicked(self);
    } else if (event == vtkCommand::InteractionEvent) {
      // During a drag only the twin follows. The tube is left for the end of the interaction,
      // which saves building a curve for each mouse move.
      self.copyFrom(*source);
    } else if (event == vtkCommand::EndInteractionEvent) {
      self.m_owner.editorEdited(self);
    }
  }

  void copyFrom(oxaContourWidget& source) {
    oxaContourWidget& other = &source == m_in3D.Get() ? *m_inView : *m_in3D;
    IWidgetView* otherView =
        m_owner.viewOf(&source == m_in3D.Get() ? m_viewType : ViewType::Volume);
    vtkNew<vtkPolyData> nodes;
    representationOf(source).GetNodePolyData(nodes);
    // An empty source or a detached twin ends the copy, and the twin keeps the nodes that it had.
    if (nodes->GetNumberOfPoints() == 0 || !other.GetInteractor()) return;
    const QScopedValueRollback following(m_following, true);
    // VTK expects a widget to be enabled when it is initialised, so a hidden twin is switched on
    // for the copy and off again afterwards. It stays hidden but has the new nodes when it is next
    // enabled.
    const bool enabled = other.GetEnabled();
    if (!enabled) other.SetEnabled(1);
    other.Initialize(nodes, 1);
    // An initialised contour is closed only where its line repeats the first node.
    representationOf(other).SetClosedLoop(representationOf(source).GetClosedLoop());
    if (!enabled) other.SetEnabled(0);
    if (otherView) otherView->requestRender();
  }

  PointCloudDisplay& m_owner;
  vtkNew<oxaContourWidget> m_inView;
  vtkNew<oxaContourWidget> m_in3D;
  vtkNew<vtkCallbackCommand> m_follow;
  vtkNew<vtkTubeFilter> m_tubeFilter;
  std::vector<std::pair<vtkSmartPointer<vtkRenderer>, vtkSmartPointer<vtkActor>>> m_tubes;
  ViewType m_viewType = ViewType::Unassigned;
  bool m_following = false;
};

PointCloudDisplay::PointCloudDisplay(oxaPointCloud& cloud, IContourHost& host)
    : m_cloud(cloud), m_host(host), m_outline(std::make_unique<DesignVolumeOutline>(cloud, host)) {
  vtkNew<vtkPoints> points;
  m_points->SetPoints(points);
  vtkNew<vtkCellArray> verts;
  m_points->SetVerts(verts);
  // One actor per slice view, all over the same m_points, so that a single change in pointsChanged
  // reaches the three views.
  for (auto& actor : m_pointActors) {
    vtkNew<vtkPolyDataMapper> mapper;
    mapper->SetInputData(m_points);
    actor = vtkSmartPointer<vtkActor>::New();
    actor->SetMapper(mapper);
    actor->PickableOff();
    vtkProperty* property = actor->GetProperty();
    property->SetColor(kDrawnPointColour[0], kDrawnPointColour[1], kDrawnPointColour[2]);
    property->SetPointSize(kDrawnPointSize);
    property->SetOpacity(kDrawnPointOpacity);
  }
}

PointCloudDisplay::~PointCloudDisplay() {
  drawingChanged(false);
  // The cloud keeps what was edited.
  for (int i = 0; i < m_cloud.planeCount(); ++i) {
    Plane& plane = m_cloud.plane(i);
    if (!editorsOf(i)) continue;
    // Gathered while the editors still supply the plane's nodes, and stored before they go.
    // Resetting first would lose the edits. The editors also hold a reference to this display, so
    // they must not outlive it in the plane.
    std::vector<Point3d> nodes;
    for (int n = 0; n < plane.getNodeCount(); ++n) nodes.push_back(plane.getNodePosition(n));
    plane.nodes = std::move(nodes);
    plane.editor.reset();
  }
}

PointCloudDisplay* PointCloudDisplay::of(const oxaPointCloud& cloud) {
  return dynamic_cast<PointCloudDisplay*>(cloud.display());
}

void PointCloudDisplay::pointsChanged() {
  vtkNew<vtkPoints> points;
  vtkNew<vtkCellArray> verts;
  for (const Point3d& point : m_cloud.shownPoints()) {
    const vtkIdType id = points->InsertNextPoint(point.data());
    // VTK draws cells rather than bare points, so each point gets a vertex cell of its own.
    verts->InsertNextCell(1, &id);
  }
  m_points->SetPoints(points);
  m_points->SetVerts(verts);
  m_points->Modified();
}

void PointCloudDisplay::drawingChanged(bool drawing) {
  // The old value comes back from the exchange, so a repeated call with the same value does
  // nothing. Without this, a second true would enter the actors in m_shownIn twice.
  if (std::exchange(m_drawing, drawing) == drawing) return;
  if (!drawing) {
    // Goes by the recorded renderers rather than by the host's views, which may have changed since
    // the drawing began.
    for (const auto& [renderer, actor] : std::exchange(m_shownIn, {})) renderer->RemoveActor(actor);
    return;
  }
  for (std::size_t i = 0; i < std::size(kPointViews); ++i) {
    if (const IWidgetView* view = viewOf(kPointViews[i])) {
      view->getRenderer()->AddActor(m_pointActors[i]);
      m_shownIn.emplace_back(view->getRenderer(), m_pointActors[i]);
    }
  }
}

void PointCloudDisplay::planeRemoving(int index) {
  if (index < 0 || index >= m_cloud.planeCount()) return;
  m_cloud.plane(index).editor.reset();
}

void PointCloudDisplay::showIn3DView() {
  if (IWidgetView* volume = viewOf(ViewType::Volume)) volume->requestRender();
}

// Null for an index out of range, a plane without editors and one whose node source is of another
// kind. The methods that take a plane index rely on this as their range check.
PointCloudDisplay::Editors* PointCloudDisplay::editorsOf(int plane) const {
  if (plane < 0 || plane >= m_cloud.planeCount()) return nullptr;
  return dynamic_cast<Editors*>(m_cloud.planes()[plane].editor.get());
}

// Finds the index by address at the time of an event, so that Editors need not store an index that
// a removed plane would shift. -1 means that the cloud does not hold these editors.
int PointCloudDisplay::planeOf(const Editors& editors) const {
  for (int i = 0; i < m_cloud.planeCount(); ++i) {
    if (m_cloud.planes()[i].editor.get() == &editors) return i;
  }
  return -1;
}

bool PointCloudDisplay::createContourWidgets(int index, IWidgetView* view) {
  if (index < 0 || index >= m_cloud.planeCount() || !view) return false;
  Plane& plane = m_cloud.plane(index);
  if (plane.getNodeCount() < 2) return false;
  // Taken before the new editors become the plane's node source, as their widgets have no nodes
  // until attach fills them from this line.
  const vtkSmartPointer<vtkPolyData> line = nodeLine(plane);
  // Stored as the view the contour belongs to: attachContourWidgets returns the slice editor
  // there, and rebuildCurveActor leaves that view without a tube.
  plane.viewType = static_cast<std::int32_t>(view->getViewType());
  // The nodes are the editors' from here on.
  auto editors = std::make_shared<Editors>(*this, plane);
  plane.editor.reset();
  plane.editor = editors;
  editors->in3D().AllowNodePickingOn();
  editors->attach(view->getViewType(), line);
  editors->setColour(m_cloud.colour().isValid() ? m_cloud.colour() : kTubeColour,
                     m_host.contourLineWidth());
  rebuildCurveActor(index);
  return true;
}

bool PointCloudDisplay::attachContourWidgets(int plane) {
  Editors* editors = editorsOf(plane);
  if (!editors) return false;
  // No line is passed, so the widgets return with the nodes they already hold.
  editors->attach(static_cast<ViewType>(m_cloud.planes()[plane].viewType), nullptr);
  rebuildCurveActor(plane);
  return true;
}

bool PointCloudDisplay::detachContourWidgets(int plane) {
  Editors* editors = editorsOf(plane);
  if (!editors) return false;
  editors->removeTube();
  editors->detach();
  return true;
}

bool PointCloudDisplay::enableContourWidget(int plane) {
  Editors* editors = editorsOf(plane);
  if (!editors) return false;
  editors->setSliceEditorEnabled(true);
  return true;
}

bool PointCloudDisplay::hideContourEditors() {
  for (int i = 0; i < m_cloud.planeCount(); ++i) {
    if (Editors* editors = editorsOf(i)) {
      editors->setSliceEditorEnabled(false);
      const QColor colour = m_cloud.colour().isValid() ? m_cloud.colour() : kTubeColour;
      editors->setVolumeEditorColour(colour);
      editors->setSliceEditorColour(colour);
    }
  }
  return true;
}

bool PointCloudDisplay::markFocusedContour(int plane) {
  Editors* editors = editorsOf(plane);
  if (!editors) return false;
  editors->setSliceEditorColour(kFocusedColour);
  return true;
}

bool PointCloudDisplay::hideAllContours() {
  for (int i = 0; i < m_cloud.planeCount(); ++i) detachContourWidgets(i);
  return true;
}

bool PointCloudDisplay::setColour(const QColor& colour) {
  // The cloud's colour is set first because createContourWidgets and rebuildCurveActor, both
  // reached from the loop, read it from the cloud. Set afterwards, the tubes would be built in the
  // old colour.
  m_cloud.setColour(colour);
  for (int i = 0; i < m_cloud.planeCount(); ++i) {
    Editors* editors = editorsOf(i);
    if (!editors) {
      createContourWidgets(i, viewOf(static_cast<ViewType>(m_cloud.planes()[i].viewType)));
      continue;
    }
    attachContourWidgets(i);
    editors->setColour(colour, m_host.contourLineWidth());
  }
  return true;
}

bool PointCloudDisplay::rebuildCurveActor(int index) {
  Editors* editors = editorsOf(index);
  if (!editors) return false;
  const Plane& plane = m_cloud.planes()[index];
  const std::unique_ptr<iTorv::NurbsSurf> curve = buildContourCurve(plane);
  if (!curve || !buildCurveTube(curve.get(), editors->tubeFilter(), kTubeTolerance, kTubeRadius))
    return false;
  // A copy, so that the actors do not hang on the filter's output, which the next rebuild
  // overwrites.
  vtkNew<vtkPolyData> tube;
  tube->DeepCopy(editors->tubeFilter()->GetOutput());
  std::vector<IWidgetView*> views;
  // This order is also that of tubeActors: a contour drawn in the sagittal view gets its coronal
  // tube first and its axial one second. A view that the host lacks is left out.
  for (const ViewType type : {ViewType::Coronal, ViewType::Axial, ViewType::Sagittal}) {
    if (plane.viewType == static_cast<std::int32_t>(type)) continue;
    if (IWidgetView* view = viewOf(type)) views.push_back(view);
  }
  editors->showTube(tube, views, m_cloud.colour().isValid() ? m_cloud.colour() : kTubeColour);
  if (IWidgetView* volume = viewOf(ViewType::Volume)) volume->requestRender();
  return true;
}

int PointCloudDisplay::findPlaneByWidget(const oxaContourWidget* widget) const {
  if (!widget) return -1;
  for (int i = 0; i < m_cloud.planeCount(); ++i) {
    const Editors* editors = editorsOf(i);
    if (editors && (&editors->inView() == widget || &editors->in3D() == widget)) return i;
  }
  return -1;
}

oxaContourWidget* PointCloudDisplay::sliceEditor(int plane) const {
  const Editors* editors = editorsOf(plane);
  return editors ? &editors->inView() : nullptr;
}

oxaContourWidget* PointCloudDisplay::volumeEditor(int plane) const {
  const Editors* editors = editorsOf(plane);
  return editors ? &editors->in3D() : nullptr;
}

std::vector<vtkActor*> PointCloudDisplay::tubeActors(int plane) const {
  const Editors* editors = editorsOf(plane);
  return editors ? editors->tubeActors() : std::vector<vtkActor*>{};
}

void PointCloudDisplay::editorPicked(const Editors& editors) {
  if (const int plane = planeOf(editors); plane >= 0) m_host.contourPicked(m_cloud, plane);
}

void PointCloudDisplay::editorEdited(const Editors& editors) {
  const int plane = planeOf(editors);
  if (plane < 0) return;
  // Before the host is told, because IContourHost promises that the tube is up to date when
  // contourEdited is called.
  rebuildCurveActor(plane);
  m_host.contourEdited(m_cloud, plane);
}
