/*
 * Rebuilds an object's picture in one view from the case's present state, driven by the renderer's
 * start event. Each refresh first fills m_state, then takes one of two paths: mesh, edges, label
 * and scale slider in the volume view, or contour, rings and faint copy in a slice view. The steps
 * after readState work from m_state, so it has to be filled first. An attached companion is handed
 * the same state along either path. Disabling empties that state and runs some of the same steps
 * again, which then hide what they had drawn. Detaching disables first and only then lets go of
 * view and object.
 */
#include "widgets/objects/box_widget.h"

#include <vtkActor.h>
#include <vtkCellData.h>
#include <vtkCommand.h>
#include <vtkIntArray.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkTransform.h>

#include <QCoreApplication>

#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "widgets/objects/mesh_display.h"
#include "widgets/objects/object_roles.h"
#include "widgets/objects/placements.h"
#include "widgets/objects/rotation_rings.h"
#include "widgets/objects/scale_slider.h"
#include "widgets/objects/slice_contour.h"
#include "widgets/objects/slice_space.h"
#include "widgets/objects/view_props.h"
#include "widgets/widget_view.h"

namespace {

/// Ahead of the view's tools and slice lines, which the widget asks before it takes an event.
constexpr float kMousePriority = 0.6F;
// Caps the ring size for large objects only: the minimum that a companion asks for is applied
// after it and may exceed it.
constexpr double kRingRadiusMax = 15;
constexpr std::array<double, 3> kHighlightColor{1, 1, 0};

}  // namespace

// The object must have its MeshDisplay already, since the pointer is dereferenced at once.
oxaBoxWidget::oxaBoxWidget(IWidgetView& view, oxaPolyData& object, IWidgetHost& host)
    : m_object(&object),
      m_display(*MeshDisplay::of(&object)),
      m_host(host),
      m_renderer(view.getRenderer()),
      m_interactor(view.getInteractor()) {
  attachView(&view);
  m_renderObserver = m_renderer->AddObserver(vtkCommand::StartEvent, this, &oxaBoxWidget::refresh);
  // A volume view stops here, so it has no contour, no rings and no mouse observers. Contour and
  // rings are made together, which is why a test of m_contour elsewhere answers for m_rings too.
  if (view.isVolumeView()) return;
  m_contour = std::make_unique<SliceContour>();
  m_rings = std::make_unique<RotationRings>();
  for (const auto event : {vtkCommand::MouseMoveEvent, vtkCommand::LeftButtonPressEvent,
                           vtkCommand::LeftButtonReleaseEvent, vtkCommand::KeyPressEvent}) {
    m_mouseObservers.push_back(
        m_interactor->AddObserver(event, this, &oxaBoxWidget::dispatchEvent, kMousePriority));
  }
}

oxaBoxWidget::~oxaBoxWidget() = default;

void oxaBoxWidget::detach() {
  // First: an implant's body goes last, after the rest of the implant that the companion reads.
  setCompanion(nullptr);
  // Needs object and view still in place: without an object it returns at once, and without a view
  // the label would not be reached.
  SetEnabled(false);
  // Renderer and interactor are held weakly and may be gone before the widget, hence the tests.
  if (m_renderer) m_renderer->RemoveObserver(m_renderObserver);
  for (const unsigned long observer : m_mouseObservers) {
    if (m_interactor) m_interactor->RemoveObserver(observer);
  }
  if (view()) view()->dropHitCandidate(*this);
  attachView(nullptr);
  m_object = nullptr;
}

// The old companion takes its props out of the renderer before the smart pointer lets go of it,
// which may destroy it. Null just removes it.
void oxaBoxWidget::setCompanion(BoxCompanion* companion) {
  if (m_companion) m_companion->detachFromRenderer();
  m_companion = companion;
}

ViewType oxaBoxWidget::getViewType() const {
  return view() ? view()->getViewType() : ViewType::Unassigned;
}

// Leaves m_enabled as it is. In a widget that is shown but not enabled, readState finds the object
// neither active nor selectable, and therefore not movable either.
void oxaBoxWidget::showInView() {
  if (!isAlive()) return;
  m_shown = true;
  // A slice is cut when it is rendered, but a camera may be fitted to the scene before that.
  if (view()->isVolumeView()) {
    m_display.refresh();
    showProp(*m_renderer, *m_display.viewActor(), true);
  }
}

// Switching off ends a drag without any event, so observers get no release and the dragged pose is
// dropped.
void oxaBoxWidget::SetEnabled(bool on) {
  if (!m_object) return;
  m_enabled = on;
  if (on) return showInView();

  if (m_companion) m_companion->cancelDrag();
  // Before m_state is emptied, because it reads the process type there to decide on the slice
  // lines. It leaves this widget's own dragged pose alone, so that is reset separately.
  stopDrag();
  m_draggedPose.reset();
  clearHighlight();
  m_shown = false;
  // An empty state has shown = false. The companion is refreshed with it, and refreshFaintCopy
  // takes it as the sign to remove its actor.
  m_state = {};
  if (m_companion) m_companion->refresh(m_state);
  m_scaleSlider.reset();
  updateObjectLabel();
  if (m_contour) {
    m_contour->hide();
    m_rings->hide();
    refreshFaintCopy();
  } else {
    removeFromRenderers(*m_display.viewActor());
    removeFromRenderers(*m_display.edgeActor());
  }
}

ON_Xform oxaBoxWidget::GetTransform() const {
  return m_draggedPose ? *m_draggedPose : getObjectUserDataXform(m_object);
}

// Measures along the object's own z axis before placing the point. With a box from z = 2 to z =
// 10, a fraction of 0.5 gives z = 6, 0 gives 2 and 1 gives 10; the pose is applied after that.
// Without an object or with an empty box, the placed origin stands in.
Point3d oxaBoxWidget::boxPoint(double heightFraction) const {
  const Box3d box = m_object ? m_display.computeBoundingBox(false) : Box3d();
  if (box.isEmpty()) return placePoint(GetTransform(), {});
  Point3d point = box.centre();
  point[2] = std::lerp(box.min.z(), box.max.z(), heightFraction);
  return placePoint(GetTransform(), point);
}

Point3d oxaBoxWidget::getCenter() const { return boxPoint(0.5); }

// With a companion the origin of the object's own coordinates is the top, whatever the bounds of
// the mesh are.
Point3d oxaBoxWidget::getTopCenter() const {
  return m_companion ? placePoint(GetTransform(), {}) : boxPoint(1);
}

Point3d oxaBoxWidget::getBottomCenter() const { return boxPoint(0); }
Vec3d oxaBoxWidget::getXAxis() const { return placeDirection(GetTransform(), {1, 0, 0}); }
Vec3d oxaBoxWidget::getYAxis() const { return placeDirection(GetTransform(), {0, 1, 0}); }
Vec3d oxaBoxWidget::getZAxis() const { return placeDirection(GetTransform(), {0, 0, 1}); }

Point3d oxaBoxWidget::getRotationCenter() const {
  if (m_companion || getObjectUserDataName(m_object) == "vtkPolyData") return getTopCenter();
  if (m_object && m_host.roleOf(*m_object) == ObjectRole::Reference) return getBottomCenter();
  return getCenter();
}

// Goes by the options and role of the last refresh, not by a fresh question to the host.
bool oxaBoxWidget::isWindowCenterRotation() const {
  return m_state.options.windowCenterRotation && turnsAboutWindowCenter(m_state.role) &&
         !view()->isPanorama();
}

bool oxaBoxWidget::isRotatingAboutAbutmentAxis() const {
  return m_companion && getViewType() == ViewType::Axial && m_state.options.rotateAroundAbuAxis;
}

// Runs at the start of each render and also directly from the mouse handlers. A hidden or detached
// widget leaves everything as it is.
void oxaBoxWidget::refresh() {
  if (!isAlive() || !m_shown) return;
  readState();
  if (view()->isVolumeView()) {
    refreshVolumeView();
  } else {
    refreshSliceView();
  }
}

// The later flags build on the earlier ones, so their order matters. The field `cut` is not set
// here, as it is known only once the contour has been made.
void oxaBoxWidget::readState() {
  BoxState& s = m_state;
  s.options = m_host.widgetOptions();
  s.role = m_host.roleOf(*m_object);
  s.pose = GetTransform();
  s.color = m_display.color();
  s.shown = true;
  s.dragged = m_draggedPose.has_value();
  s.active = m_enabled && m_host.getActiveObject() == m_object;
  s.locked = intAttributeOr(m_object, "LockPosition", 0) == 1;
  s.selectable = m_enabled && m_host.isObjectSelectable(*m_object, nullptr);
  s.movable = s.active && s.selectable && !s.locked && m_host.canMoveObject(*m_object) &&
              (!view()->isPanorama() || isMovableInPanorama(s.role));
  // An implant can be movable without being editable: with implantEditing off it can still be
  // dragged, but gets no rings.
  s.editable = s.movable && (s.role != ObjectRole::Implant || s.options.implantEditing);
  s.highlighted = isHighlighted();
}

void oxaBoxWidget::refreshVolumeView() {
  m_display.refresh();
  showProp(*m_renderer, *m_display.edgeActor(), m_display.edgeActor()->GetMapper() != nullptr);
  if (m_companion) m_companion->refresh(m_state);
  updateObjectLabel();
  // The slider is kept from one refresh to the next and made anew only after the object was not
  // movable or not scalable in between.
  if (!m_state.movable || !isScaleEnabled(*m_object)) {
    m_scaleSlider.reset();
  } else if (!m_scaleSlider) {
    m_scaleSlider = std::make_unique<ScaleSlider>(*m_object, *view(), m_host);
  }
}

void oxaBoxWidget::refreshSliceView() {
  const SliceSpace space(*view());
  // The contour comes first, because `cut` is read from it and handed to the companion. The rings
  // follow the companion, since hasAnyContour also asks for the companion's contours.
  refreshContour(space);
  m_state.cut = hasContour();
  if (m_companion) m_companion->refresh(m_state);
  refreshRings(space);
  refreshFaintCopy();
}

void oxaBoxWidget::refreshContour(const SliceSpace& space) {
  vtkPolyDataMapper* body = m_display.mapper();
  m_contour->show(space, body->GetInput(), m_state.pose, m_state.dragged);
  // With a line width of 2, the Faltrum edition draws 4, and 5 when highlighted; other editions
  // draw 2 and 3. A highlighted VCSurface is drawn with 1 in either case.
  const int width =
      std::max(m_state.options.sliceLineWidth, m_state.options.edition.isFaltrumEdition() ? 4 : 0);
  if (m_state.highlighted) {
    m_contour->setLook(kHighlightColor, m_state.role == ObjectRole::VCSurface ? 1 : width + 1);
  } else {
    m_contour->setLook(m_state.color, width);
  }

  // A surface that is coloured by classes, such as deviations, keeps them in its contour.
  const bool classed = body->GetScalarVisibility() && !m_state.highlighted &&
                       vtkIntArray::SafeDownCast(body->GetInput()->GetCellData()->GetScalars());
  vtkMapper* lines = m_contour->actor().GetMapper();
  // Set at each refresh, so that a contour returns to its plain colour once it is highlighted or
  // its mesh has lost its classes.
  lines->SetScalarVisibility(classed);
  if (!classed) return;
  // Table and range are the body's own, so a class has the same colour in the slice as on the
  // mesh.
  lines->SetLookupTable(body->GetLookupTable());
  lines->SetScalarRange(body->GetScalarRange());
}

void oxaBoxWidget::refreshRings(const SliceSpace& space) {
  const bool axial = getViewType() == ViewType::Axial;
  const bool offered = hasRings(m_state.role) && (m_companion || !view()->isPanorama()) &&
                       !(axial && m_state.role == ObjectRole::Reference);
  // A drag keeps the rings even when it carries the object out of the slice; otherwise they would
  // vanish under the mouse.
  if (!m_state.editable || !offered || !(hasAnyContour() || isDragging())) return m_rings->hide();

  const Point3d pivot = getRotationCenter();
  const Vec3d side = space.across(space.toSlice(pivot, getZAxis()));
  m_rings->show(space, isWindowCenterRotation() ? space.windowCenter() : space.toSlice(pivot),
                ringRadius(space), axial ? std::nullopt : std::optional(side));
  m_rings->setLook(m_hovered == Part::Ring, hasFaintRings(m_state.role));
}

// For example, outside the axial view a box diagonal of 40 gives 20, a slice diagonal of 120
// limits that to 12, and the cap of 15 changes nothing. A companion with an outer radius of 10
// then raises it to 13, so that the rings stay clear of the implant.
double oxaBoxWidget::ringRadius(const SliceSpace& space) const {
  const bool axial = getViewType() == ViewType::Axial;
  const double size = (axial ? 0.3 : 0.5) * m_display.computeBoundingBox(false).diagonal();
  const double radius = std::min({size, 0.1 * space.diagonal(), kRingRadiusMax});
  return m_companion ? std::max(radius, m_companion->getOuterRadius() + 3) : radius;
}

void oxaBoxWidget::refreshFaintCopy() {
  // Hovering a ring counts only until a drag of the widget's own begins.
  const bool overRing = m_hovered == Part::Ring && m_dragState == State::Start;
  if (!m_companion || !m_state.shown || view()->isPanorama() || !(isHighlighted() || overRing)) {
    if (m_faintCopy) removeFromRenderers(*m_faintCopy);
    return;
  }
  if (!m_faintCopy) {
    // With a mapper of its own: one that served two windows would load the mesh at each change.
    m_faintCopy = vtkSmartPointer<vtkActor>::New();
    connectActor(*m_faintCopy, nullptr);
    m_faintCopy->SetUserTransform(vtkNew<vtkTransform>());
    m_faintCopy->GetProperty()->SetColor(1, 1, 0);
    m_faintCopy->GetProperty()->SetOpacity(0.3);
    m_faintCopy->PickableOff();
  }
  // Set each time, since the body's mapper may have been given another mesh. The pose comes from
  // m_state, so the copy follows a drag.
  m_faintCopy->GetMapper()->SetInputDataObject(m_display.mapper()->GetInput());
  setMatrix(*static_cast<vtkTransform*>(m_faintCopy->GetUserTransform()), m_state.pose);
  showProp(*m_renderer, *m_faintCopy, true);
}

void oxaBoxWidget::updateObjectLabel() {
  if (getViewType() != ViewType::Volume) return;
  const WidgetOptions& options = m_state.options;
  QString text;
  if (m_enabled && m_companion && options.showImplants && options.showImplantLabels) {
    text = m_companion->labelText();
  } else if (m_enabled && m_state.role == ObjectRole::Reference && options.showRefMarkers) {
    text = QCoreApplication::translate("VTK-ObjectWidget", "Safety Pin") + " " +
           QString::number(getReferenceNumber(m_object));
  }
  // Not by the tooth, which two implants may share and any may change.
  if (m_labelKey.empty()) m_labelKey = "ipl:" + ON_UuidToString(ON_CreateUuid());
  // Called with an empty text too, so that disabling the widget or turning an option off reaches a
  // label set earlier.
  view()->setTextLabel(text.isEmpty() ? Point3d() : getTopCenter(), m_labelKey, text);
}

bool oxaBoxWidget::hasContour() const { return m_contour && !m_contour->isEmpty(); }

bool oxaBoxWidget::hasAnyContour() const {
  return hasContour() || (m_companion && m_companion->hasSliceContour());
}

vtkPolyData* oxaBoxWidget::sliceContour() { return m_contour ? m_contour->lines() : nullptr; }

std::optional<Point3d> oxaBoxWidget::pickSlice() {
  return isAlive() && m_contour ? m_contour->pick(SliceSpace(*view())) : std::nullopt;
}

std::optional<SurfaceHit> oxaBoxWidget::pickSurface(int x, int y) {
  if (!isAlive() || !m_shown || !m_renderer->IsInViewport(x, y)) return std::nullopt;
  if (view()->isVolumeView() && !m_display.viewActor()->GetVisibility()) return std::nullopt;
  LineSegment sight = lineOfSight(*m_renderer, x, y);
  const auto onMesh = m_display.pick(sight);
  // Ending the line of sight at the mesh leaves only the stretch before it for the companion. A
  // body found there is therefore nearer than the mesh and wins; without a mesh hit the whole line
  // is searched.
  if (onMesh) sight.p1 = onMesh->point;
  const auto inFront = m_companion ? m_companion->pickBodies(sight) : std::nullopt;
  return inFront ? inFront : onMesh;
}
