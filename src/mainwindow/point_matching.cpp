#include "mainwindow/point_matching.h"

#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkImageData.h>
#include <vtkMapper.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QUndoCommand>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "anatomy/arch_sight.h"
#include "anatomy/jaw_split.h"
#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "kernel/base/log.h"
#include "mainwindow/help/help_presenter.h"
#include "mainwindow/other_jaw_cut.h"
#include "mainwindow/steps/process_submenu.h"
#include "mainwindow/view_grid.h"
#include "planning/alignment/other_jaw.h"
#include "planning/alignment/scan_alignment.h"
#include "planning/arch/arch_in_other_jaw.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/compare/point_picking.h"
#include "planning/compare/undo_mesh_marker.h"
#include "planning/objects/case_objects.h"
#include "planning/objects/undo_xform.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/volume_view/bone_surface.h"
#include "planning/volume_view/volume_rendering.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "registration/point_list_fit.h"
#include "support/prompts/user_prompts.h"
#include "views/frames/slice_frames.h"
#include "views/frames/volume_frame.h"
#include "views/matching/mesh_view.h"
#include "views/render_widget.h"
#include "views/view.h"
#include "volume/volume_data.h"
#include "volume/voxels.h"
#include "widgets/camera/arcball_style.h"
#include "widgets/markers/mesh_marker_set.h"

namespace {

QString translated(const char* text) { return QCoreApplication::translate("CoarseSTLFit", text); }

Point3d pointOf(const CPointOnMesh::Vec& v) { return {v[0], v[1], v[2]}; }

// The kind that every pick of a marker gives.
constexpr int kPickKind = -2;

ON_Xform xformOf(const C3DTransformation& motion) { return ON_Xform(motion.getMatrix4x4().data()); }

// A step the other way round: its redo is the undo of `step`, and its undo the redo.
class ReversedStep final : public QUndoCommand {
 public:
  ReversedStep(std::unique_ptr<QUndoCommand> step, const QString& text)
      : QUndoCommand(text), m_step(std::move(step)) {}
  void redo() override { m_step->undo(); }
  void undo() override { m_step->redo(); }

 private:
  std::unique_ptr<QUndoCommand> m_step;
};

}  // namespace

PointMatching::PointMatching(CTarveluneDoc& doc, QWidget* window, ViewGrid& grid,
                             HelpPresenter& help)
    : m_doc(doc), m_window(window), m_help(help), m_grid(grid), m_volumeFrame(grid.volumeView()) {
  connect(&m_volumeFrame, &vtkView_1::doVolumePicked, this, &PointMatching::DoVolumePicked);
}

PointMatching::~PointMatching() {
  stopLookingForTheOtherJaw();
  delete m_meshView.data();
}

bool PointMatching::isActive() const { return m_meshView; }

bool PointMatching::isMatchingScan() const { return m_meshView && !m_meshId.isNil(); }

TLVTKView* PointMatching::meshView() const { return m_meshView; }

QWidget* PointMatching::volumeWidget() const { return m_volumeFrame.getRenderWidget(); }

TLVTKView* PointMatching::openMeshView() {
  m_meshPoints.clear();
  m_meshNormals.clear();
  m_volumePoints.clear();
  m_volumeNormals.clear();
  m_meshView = new TLVTKView(m_window);
  m_meshView->setPickGate([this] { return canHandleMeshPick(); });
  if (!connect(m_meshView, &TLVTKView::MeshPicked, this, &PointMatching::DoMeshPicked)) {
    logfile::diagnostics() << "connect DoMeshPicked failed\n";
  }
  connect(m_meshView, &TLVTKView::clearSelectionSignal, this, &PointMatching::doClearSelection);
  connect(m_meshView, &TLVTKView::buttonHidePressed, this, &PointMatching::setBackViews);
  // A left click in the 3-D view is the pick on the CT.
  if (QWidget* widget = volumeWidget()) widget->installEventFilter(this);
  return m_meshView;
}

void PointMatching::showNPointMesh(oxaPolyData* mesh) {
  if (!mesh) return;
  if (m_meshView && m_meshId.isNil()) setBackViews();
  if (m_meshView) return;
  m_meshId = mesh->ModelObjectId();
  // Steps picked before would now undo what the matching does not hold.
  m_doc.workflow().getUndoStack().clear();
  m_closedMarkerSets.clear();
  openMeshView();
  connect(m_meshView, &TLVTKView::matchRequested, this, &PointMatching::matchMeshToVolume);
  m_meshView->setMesh(mesh);
  // The bone's surface is picked where the soft tissue of a rendered volume would be.
  VolumeRendering& rendering = m_doc.volumeRendering();
  m_boneView = rendering.getViewState();
  rendering.showSurface();
  findTheOtherJaw();
  // The scan is seen from where the CT is.
  m_meshView->placeCamera(m_doc.session().currentJaw() == kUpperJaw ? -1 : 1, m_sight.tilt);
  if (CTarveluneView* view = m_doc.sliceViews().getVolumeView()) {
    m_cameraBefore = vtkSmartPointer<vtkCamera>::New();
    m_cameraBefore->DeepCopy(view->getRenderer()->GetActiveCamera());
  }
  lookAtTheJaw();
  placeMeshView();
  // It follows the coronal view as the window changes: the frame moves in its row, and its picture
  // in the frame.
  for (QWidget* coronal : coronalWidgets()) coronal->installEventFilter(this);
  updatePointFitButtons();
  m_meshView->show();
  keepHelpOffTheViews();
  m_meshView->render();
}

// Over the coronal view, so that the 3-D view beside it stays in sight. The coronal view keeps the
// scan's view's least width, its controls in two rows, whatever room the views leave the help;
// where it is lower than the scan's view can be, the lower row of views, which the matching does
// not use, gives the upper row its height until the window has room for it again.
void PointMatching::placeMeshView() {
  if (!m_meshView || m_meshId.isNil()) return;
  std::optional<QRect> area = coronalPlace();
  if (!area) return;
  const int border = m_grid.coronalView().width() - area->width();
  m_grid.keepCoronalWidth(m_meshView->leastWidth() + border);
  area = coronalPlace();
  m_meshView->fitControlsTo(area->width());
  const int least = m_meshView->minimumSizeHint().height();
  // Once the grid is higher than where the row last gave way, and the upper row could spare the
  // row's least height, the row comes back; where the upper row then gets too little, it gives way
  // again before anything is drawn.
  if (m_lowerRowGivenWay && m_grid.height() > m_gridHeightGivenWay &&
      area->height() >= least + m_grid.lowerRowLeastHeight()) {
    m_grid.giveWayBelow(false);
    m_lowerRowGivenWay = false;
    area = coronalPlace();
  }
  if (area->height() < least && !m_lowerRowGivenWay && !m_grid.isAnyViewMaximized()) {
    m_grid.giveWayBelow(true);
    m_lowerRowGivenWay = true;
    m_gridHeightGivenWay = m_grid.height();
    area = coronalPlace();
  }
  m_meshView->move(area->topLeft());
  m_meshView->resize(area->size());
}

std::array<QWidget*, 2> PointMatching::coronalWidgets() const {
  return {&m_grid.coronalView(), m_grid.coronalView().getRenderWidget()};
}

void PointMatching::placeMeshViewSoon() {
  // The views are laid out anew as the help's room changes, and the help makes way in turn. A
  // view that fills the grid hides the coronal view, and the scan's view stays where it is.
  if (std::exchange(m_placeDue, true)) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        m_placeDue = false;
        if (!m_grid.coronalView().isVisible()) return;
        placeMeshView();
        keepHelpOffTheViews();
      },
      Qt::QueuedConnection);
}

// Where the coronal view shows on the screen, below the step's sub-menu, which hangs down into the
// views: a window over it would hide its buttons.
std::optional<QRect> PointMatching::coronalPlace() const {
  CTarveluneView* coronal = m_doc.sliceViews().getCoronalView();
  if (!coronal) return std::nullopt;
  const QWidget* place = coronal->getRenderWidget();
  QRect area(place->mapToGlobal(QPoint(0, 0)), place->size());
  if (const auto* submenu = m_window->findChild<processSubmenu*>();
      submenu && submenu->isVisible()) {
    const QRect hanging(submenu->mapToGlobal(QPoint(0, 0)), submenu->size());
    if (hanging.intersects(area)) area.setTop(hanging.bottom() + 1);
  }
  return area;
}

// The scan's view gives up its right end to the help, as far as its buttons still fit; the help
// then stands beside it, over the coronal view, which the matching does not use.
void PointMatching::keepHelpOffTheViews() {
  if (!m_meshView) return;
  m_help.keepHelpOff({m_meshView.data(), &m_volumeFrame}, [this](const QRect& help) {
    if (!m_meshView) return false;
    constexpr int kApart = 8;
    const QRect frame = m_meshView->frameGeometry();
    const int narrower = frame.right() - (help.left() - kApart);
    if (narrower <= 0) return true;
    const int width = m_meshView->width() - narrower;
    // Narrower, its controls may take two rows, and it must not grow below its place for them.
    m_meshView->fitControlsTo(width);
    const QSize least = m_meshView->minimumSizeHint();
    if (width < least.width() || m_meshView->height() < least.height()) {
      m_meshView->fitControlsTo(m_meshView->width());
      return false;
    }
    m_meshView->resize(width, m_meshView->height());
    return true;
  });
}

// The files' meshes keep their own coordinates and live as long as their view.
void PointMatching::viewMeshFiles(std::vector<vtkSmartPointer<vtkPolyData>> meshes) {
  if (meshes.empty()) return;
  setBackViews();
  m_meshId = {};
  TLVTKView* view = openMeshView();
  view->setMatchOffered(false);
  auto shown = std::make_shared<std::vector<std::unique_ptr<oxaPolyData>>>();
  for (const auto& mesh : meshes) {
    shown->push_back(std::make_unique<oxaPolyData>());
    shown->back()->setPolyData(mesh);
    view->addMesh(shown->back().get());
  }
  connect(view, &QObject::destroyed, [shown] {});

  CTarveluneView* view3d = m_doc.sliceViews().getVolumeView();
  const QWidget* place = volumeWidget();
  const bool maximized = view3d && view3d->getMode();
  const int side = maximized || !place ? 450 : std::min(place->width(), place->height());
  view->resize(side, side);
  if (place) view->move(place->mapToGlobal(QPoint(0, 0)));
  view->placeCamera(1);
  updatePointFitButtons();
  view->show();
  m_maximizedForFiles = view3d && !maximized;
  if (m_maximizedForFiles) m_doc.executeCommand(oxaGuiCommand::MaximizeVolumeView, kCommandOn);
  keepHelpOffTheViews();
  view->render();
}

bool PointMatching::canHandleMeshPick() const {
  if (countMeshPicks() < kMostPoints) return true;
  m_doc.prompts().infoSlot(translated("no more than %1 points are possible").arg(kMostPoints),
                           translated("too many points"));
  return false;
}

bool PointMatching::canHandleVolumePick() const {
  if (countVolumePicks() < kMostPoints) return true;
  m_doc.prompts().infoSlot(translated("no more than %1 points are possible").arg(kMostPoints),
                           translated("too many points"));
  return false;
}

// Each pick is an undo step of its own, whose redo puts the point in its list and its marker on.
void PointMatching::DoMeshPicked(const CPointOnMesh& point) {
  if (!isActive()) return;
  m_doc.pointPicking().addMeshMarker(point, m_meshView->markerSet(), false, kPickKind);
}

bool PointMatching::placePick(const CPointOnMesh& pick, Point3d& point, Vec3d& normal,
                              bool& onScan) const {
  CPointOnMesh::Vec p, n;
  if (!isActive() || !pick.getWorldPointAndNormal(p, n)) return false;
  onScan = m_meshView->isPickable(pick.getProp());
  point = pointOf(p);
  normal = pointOf(n);
  if (!onScan || m_meshId.isNil()) return true;
  // The scan's view shows it in its own coordinates; the match takes it where it lies.
  auto* mesh = dynamic_cast<oxaPolyData*>(m_doc.session().model().findObjectByUuid(m_meshId));
  if (!mesh) return false;
  CPointOnMesh::place(getObjectUserDataXform(mesh), p, n);
  point = pointOf(p);
  normal = pointOf(n);
  return true;
}

void PointMatching::redoPickPointOnMesh(const CPointOnMesh& pick) {
  Point3d point;
  Vec3d normal;
  bool onScan = false;
  if (!placePick(pick, point, normal, onScan)) return;
  (onScan ? m_meshPoints : m_volumePoints).push_back(point);
  (onScan ? m_meshNormals : m_volumeNormals).push_back(normal);
  updatePointFitButtons();
}

void PointMatching::undoPickPointOnMesh(const CPointOnMesh& pick) {
  Point3d point;
  Vec3d normal;
  bool onScan = false;
  if (!placePick(pick, point, normal, onScan)) return;
  std::vector<Point3d>& points = onScan ? m_meshPoints : m_volumePoints;
  std::vector<Vec3d>& normals = onScan ? m_meshNormals : m_volumeNormals;
  const auto found = std::ranges::find_if(
      points, [&](const Point3d& own) { return distanceBetween(own, point) < 1e-6; });
  if (found == points.end()) return;
  normals.erase(normals.begin() + (found - points.begin()));
  points.erase(found);
  updatePointFitButtons();
}

// The removal is the pick's own undo step turned round, so that it takes back what the pick put
// in: the marker and the point.
bool PointMatching::takeBackLastVolumePick() {
  if (!isActive()) return false;
  if (m_volumePoints.empty()) return true;
  const Point3d& last = m_volumePoints.back();
  const Vec3d& normal = m_volumeNormals.back();
  const CPointOnMesh::Vec position{last[0], last[1], last[2]};
  const CPointOnMesh::Vec facing{normal[0], normal[1], normal[2]};
  const CPointOnMesh pick(&position, &facing, m_volumeFrame.getVolumePointActor(), nullptr);
  auto step = std::make_unique<oxaUndoPickMesh>(
      m_doc, pick, m_doc.pointPicking().getMeshMarkerSet(ViewType::Volume), kPickKind, false);
  m_doc.workflow().pushUndoCommand(std::make_unique<ReversedStep>(
      std::move(step), QCoreApplication::translate("Undo", "removal of the point.")));
  return true;
}

bool PointMatching::pickInVolumeView(const QPointF& position) {
  if (!isActive()) return false;
  const auto [x, y] = m_volumeFrame.getRenderWidget()->displayPixelAt(position);
  if (m_otherJawCut && m_otherJawCut->isApplied()) return pickInCutJaw(x, y);
  m_volumePickTaken = false;
  m_volumeFrame.pickOnVolume(x, y);
  return m_volumePickTaken;
}

void PointMatching::DoVolumePicked(const CPointOnMesh& point) {
  if (!isActive() || !canHandleVolumePick()) return;
  m_doc.pointPicking().addMeshMarker(point, m_doc.pointPicking().getMeshMarkerSet(ViewType::Volume),
                                     false, kPickKind);
  m_volumePickTaken = true;
}

// Where the other jaw is cut away, the bone surface is open where the rows of teeth touch, and a
// pick through the opening would land inside a tooth, on its far wall. The pick follows the line
// of sight in the CT instead, from where it enters the case's side of the cut to the bone's level:
// on the cut itself where a tooth passes through it.
bool PointMatching::pickInCutJaw(double x, double y) {
  const oxaVolumeData* volume = getVolumeData(m_doc.session().model());
  vtkActor* bone = m_doc.volumeRendering().surface().getSurfaceActor();
  if (!volume || !volume->getImageData() || !bone || !bone->GetVisibility()) return false;
  vtkRenderer& renderer = *m_volumeFrame.getRenderer();
  const auto worldAt = [&](double depth) {
    renderer.SetDisplayPoint(x, y, depth);
    renderer.DisplayToWorld();
    const double* world = renderer.GetWorldPoint();
    return Point3d(world[0] / world[3], world[1] / world[3], world[2] / world[3]);
  };
  const Point3d nearest = worldAt(0), farthest = worldAt(1);
  const double length = distanceBetween(nearest, farthest);
  if (length <= 0) return false;
  const Vec3d along = (farthest - nearest) / length;
  // The stretches of the line on the case's side of the cut, which a surface between interlocking
  // rows may leave and enter again.
  const double level = m_doc.session().options().m_nVolumeViewBoneLevel;
  for (const auto& [enter, leave] : m_otherJawCut->keptStretches(nearest, along, length)) {
    const auto hit = firstReaching(*volume->getImageData(), nearest + along * enter, along, level,
                                   leave - enter);
    if (!hit) continue;
    const CPointOnMesh::Vec position{hit->point[0], hit->point[1], hit->point[2]};
    const CPointOnMesh::Vec normal{hit->normal[0], hit->normal[1], hit->normal[2]};
    m_volumePickTaken = false;
    DoVolumePicked(CPointOnMesh(&position, &normal, m_volumeFrame.getVolumePointActor(), nullptr));
    return m_volumePickTaken;
  }
  return false;
}

bool PointMatching::eventFilter(QObject* watched, QEvent* event) {
  if (std::ranges::count(coronalWidgets(), watched) > 0) {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move) placeMeshViewSoon();
    return QObject::eventFilter(watched, event);
  }
  if (watched != volumeWidget() || !isActive()) return QObject::eventFilter(watched, event);
  if (event->type() == QEvent::MouseButtonPress) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // As in the scan's view, a click turns in the rotate mode; there Ctrl picks all the same.
    const Qt::KeyboardModifiers held = mouse->modifiers();
    const bool picking =
        held == Qt::ControlModifier || (held == Qt::NoModifier && !m_meshView->isRotateMode());
    if (mouse->button() == Qt::LeftButton && picking && pickInVolumeView(mouse->localPos())) {
      m_swallowRelease = true;
      return true;
    }
  }
  if (event->type() == QEvent::MouseButtonRelease && m_swallowRelease) {
    m_swallowRelease = false;
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void PointMatching::doClearSelection() {
  // The picks' undo steps would now undo nothing, and their redo bring back cleared points.
  m_doc.workflow().getUndoStack().clear();
  m_closedMarkerSets.clear();
  m_meshPoints.clear();
  m_meshNormals.clear();
  m_volumePoints.clear();
  m_volumeNormals.clear();
  if (MeshMarkerSet* markers = m_doc.pointPicking().getMeshMarkerSet(ViewType::Volume))
    markers->removeAllMarkers();
  updatePointFitButtons();
  m_doc.ui().request(Refresh::Render3D);
}

bool PointMatching::canMatch() const {
  return isMatchingScan() && countMeshPicks() >= 3 && countMeshPicks() == countVolumePicks();
}

// Also draws the scan's view anew: its cones come and go with the picks, and the case's renders
// reach the main views alone.
void PointMatching::updatePointFitButtons() {
  if (!m_meshView) return;
  m_meshView->matchButton()->setEnabled(canMatch());
  m_meshView->clearButton()->setEnabled(countMeshPicks() + countVolumePicks() > 0);
  m_meshView->render();
}

bool PointMatching::matchMeshToVolume() {
  auto* mesh = dynamic_cast<oxaPolyData*>(m_doc.session().model().findObjectByUuid(m_meshId));
  if (!isActive() || !mesh || !canMatch()) return false;
  // The motion carries the scan's points, where the scan lies now, onto the CT's.
  const auto fit = pointListBestFit(m_volumePoints, m_volumeNormals, m_meshPoints, m_meshNormals);
  if (!fit) {
    m_doc.prompts().infoSlot(
        translated("The points give no position: pick them apart from each other, not on one "
                   "line."));
    return false;
  }
  const ON_Xform before = getObjectUserDataXform(mesh);
  const ON_Xform after = xformOf(fit->motion) * before;
  const Point3d firstTooth = m_volumePoints.front();
  setBackViews();
  m_doc.workflow().pushUndoCommand(std::make_unique<oxaUndoXForm>(m_doc, m_meshId, before, after));
  // The slices go through the first tooth picked on the CT, where the scan now lies on it: they
  // stood where the scan was before, often far from the teeth. The panorama stays on the arch.
  if (!m_doc.sliceViews().getPanoramaView())
    m_doc.sliceViews().centerViewsOnPoint(firstTooth, true);
  m_doc.ui().request(Refresh::RenderAll);
  // A model scan or wax-up is then laid onto the CT's surface.
  if (isModel(m_doc.session(), mesh) || isWaxup(m_doc.session(), mesh)) {
    m_doc.alignment().fineFitSurface(mesh);
  }
  return true;
}

void PointMatching::setBackViews() {
  if (!m_meshView) return;
  // The picks' steps would undo nothing once their view is closed. The history of a scan's
  // matching began with it; files are viewed over the step's own history, which stays.
  if (isMatchingScan()) m_doc.workflow().getUndoStack().clear();
  if (QWidget* widget = volumeWidget()) widget->removeEventFilter(this);
  for (QWidget* coronal : coronalWidgets()) coronal->removeEventFilter(this);
  // What the worker still finds is for a matching that is over.
  m_lookingFor = 0;
  m_otherJawCut.reset();
  m_caseTeeth = {};
  if (isMatchingScan()) m_doc.volumeRendering().setViewState(m_boneView);
  // The 3-D view is given back as the user had it.
  CTarveluneView* view3d = m_doc.sliceViews().getVolumeView();
  if (view3d && m_cameraBefore) {
    vtkCamera* camera = view3d->getRenderer()->GetActiveCamera();
    camera->DeepCopy(m_cameraBefore);
    if (auto* style = view3d->getArcballStyle()) style->setFromCamera(camera);
    view3d->getRenderer()->ResetCameraClippingRange();
  }
  m_cameraBefore = nullptr;
  if (MeshMarkerSet* markers = m_doc.pointPicking().getMeshMarkerSet(ViewType::Volume))
    markers->removeAllMarkers();
  if (auto* mesh = dynamic_cast<oxaPolyData*>(m_doc.session().model().findObjectByUuid(m_meshId)))
    m_doc.selection().setObjectVisible(mesh, true);
  if (m_meshView) {
    TLVTKView* view = m_meshView;
    m_meshView = nullptr;
    if (auto markers = view->sharedMarkerSet()) m_closedMarkerSets.push_back(std::move(markers));
    view->disconnect(this);
    view->hide();
    view->deleteLater();
  }
  if (std::exchange(m_maximizedForFiles, false)) {
    m_doc.executeCommand(oxaGuiCommand::MaximizeVolumeView, kCommandOff);
  }
  m_meshPoints.clear();
  m_meshNormals.clear();
  m_volumePoints.clear();
  m_volumeNormals.clear();
  m_help.keepHelpOff({});
  m_grid.keepCoronalWidth(0);
  if (std::exchange(m_lowerRowGivenWay, false)) m_grid.giveWayBelow(false);
  // What the help said of picking pairs is over.
  for (const auto align : {oxaGuiCommand::PRCommonAlign, oxaGuiCommand::PRWaxupAlign,
                           oxaGuiCommand::PlusButtonCoarseFit}) {
    m_doc.help().withdrawHelpFor(align);
  }
  m_doc.ui().request(Refresh::RenderAll);
}
