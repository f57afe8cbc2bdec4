/*
 * Collects the points that the user picks on surfaces and shows them as markers or as a region
 * line. A pick enters through pickVcPoint, lands in the dialog's list, and is drawn either by an
 * undo command that handles its marker or by drawRegionLine. The dialog owns the list and is
 * created on first use; it reaches the document only through Host. The commands entered by
 * addCommands open, close and clear the dialog and start the fits, which read the same list.
 * Marker sets are created per view or per prop on demand and reused afterwards.
 */
#include "planning/compare/point_picking.h"
#include "planning/compare/picked_points.h"

#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkCellArray.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>

#include <QCoreApplication>
#include <QWidget>
#include <algorithm>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "dialogs/registration/vc_points_dialog.h"
#include "dialogs/registration/vc_points_host.h"
#include "implants/implant.h"
#include "planning/alignment/scan_alignment.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/commands/command_router.h"
#include "planning/compare/undo_mesh_marker.h"
#include "planning/objects/case_objects.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "support/prompts/user_prompts.h"
#include "views/overlays/distance_legend.h"
#include "views/view.h"
#include "views/view_group.h"
#include "widgets/image/image_viewer.h"
#include "widgets/markers/mesh_marker_set.h"
#include "widgets/objects/mesh_display.h"

namespace {

using enum oxaGuiCommand;

QString tr(const char* context, const char* text) {
  return QCoreApplication::translate(context, text);
}

// The modes whose rows are entered without an object of their own; addPointedFit lets them open
// the dialog all the same.
bool isComparisonMode(oxaGuiCommand command) {
  return command == VCSurfacesFitRough || command == VCSurfacesFitFine ||
         command == VCAnalyseDefineRegion;
}

// At most this many points on one mesh in the rough fit.
constexpr int kMostRoughPointsPerMesh = 7;
// The region line lies this far in front of the surface, so that the surface hides none of it.
constexpr double kRegionLineLift = 0.1;
// The kind that every pick of a marker gives.
constexpr int kPickKind = -2;

// HasViewProp only looks the actor up but takes a non-const pointer, hence the cast.
bool hasRenderer(const CTarveluneView* view, const vtkActor* actor) {
  return view && view->getRenderer() &&
         view->getRenderer()->HasViewProp(const_cast<vtkActor*>(actor));
}

}  // namespace

vtkActor* viewActorOf(const oxaPolyData* object) {
  const MeshDisplay* display = MeshDisplay::of(object);
  return display ? display->viewActor() : nullptr;
}

std::vector<Point3d> worldPointsOf(const std::vector<CPointOnMesh>& picks) {
  std::vector<Point3d> points;
  for (const CPointOnMesh& pick : picks) {
    CPointOnMesh::Vec point{}, normal{};
    // A pick without a world position falls back to the point as it was picked, so the result has
    // exactly one point per pick and callers may match the two by index.
    if (!pick.getWorldPointAndNormal(point, normal)) pick.getPointAndNormal(point, normal);
    points.emplace_back(point[0], point[1], point[2]);
  }
  return points;
}

// --- What the point dialog asks of the case ---

class PointPicking::Host final : public IPointListHost {
 public:
  // Only stores the references: picking is still under construction when this runs and must not be
  // used here.
  Host(CTarveluneDoc& doc, PointPicking& picking) : m_doc(doc), m_picking(picking) {}

  // Goes to the executor with mirroring on, so the partner follows what the dialog does.
  void sendCommand(oxaGuiCommand command, int state, const ON_UUID& objectId) override {
    m_doc.executeCommand(command, state, objectId, NoGuiCommand, true, {});
  }
  UserPrompts& prompts() const override { return m_doc.prompts(); }
  oxaDocument& model() const override { return m_doc.session().model(); }
  void pointListSaved() override { m_doc.session().SetModifiedFlag(true); }
  // The fallback also replaces a stored value that is infinite or not a number, so the dialog
  // always gets something to calculate with, provided the fallback itself is finite.
  double caseNumber(const char* key, double fallback) const override {
    double value = fallback;
    if (!model().getDoubleAttribute(value, AttributeKey(QString(key))) || !std::isfinite(value))
      return fallback;
    return value;
  }
  void setCaseNumber(const char* key, double value) override {
    model().setCaseAttribute(formatNumber(value), AttributeKey(QString(key)));
  }
  // Without a surface to move the answer is false, not locked.
  bool isFitSurfaceLocked() const override {
    const oxaPolyData* surface = m_picking.getVcMovingSurface();
    return surface && m_doc.objects().isPositionLocked(surface);
  }
  oxaGuiCommand activeCommand() const override { return m_doc.stepBar().getActiveCommand(); }
  // The prop of the latest pick comes first; the active object's actor is used only until there
  // has been one.
  vtkProp3D* pickProp() const override {
    if (lastPickProp) return lastPickProp;
    return viewActorOf(m_doc.selection().getActiveObject());
  }
  void addPickedPoint(const CPointOnMesh& point) override { m_picking.pickVcPoint(point); }
  void renderVolumeView() override { m_doc.ui().request(Refresh::Render3D); }
  void recolourDistances(double lowest, double highest) override {
    CTarveluneView* view = m_doc.sliceViews().getVolumeView();
    if (!view) return;
    DistanceLegend& legend = view->distanceLegend();
    const vtkSmartPointer<vtkPolyData> mesh = legend.mesh();
    if (!mesh) return;
    // Works on a copy of the legend's data and replaces just the range, so the other settings
    // survive the recolouring.
    DistanceLegendData data = legend.data();
    data.rangeMin = lowest;
    data.rangeMax = highest;
    updateDistanceColorLegend(*view, mesh, data);
    m_doc.ui().request(Refresh::Render3D);
  }
  void modeEnded(oxaGuiCommand mode) override {
    // The dialog can end a mode by itself, without a command running. This asks for the refresh
    // that would follow the command, so that the button of the mode is released.
    m_doc.commands().updateUiAfterCommand(mode, true);
    m_doc.ui().request(Refresh::MiddleToolbars);
  }
  QPoint placeHelpWindow() override {
    // The help window stands at the main window's top right.
    QWidget* window = m_doc.window().widget();
    return window ? window->mapToGlobal(QPoint(window->width(), 0)) : QPoint();
  }
  int windowWidth() const override {
    QWidget* window = m_doc.window().widget();
    return window ? window->width() : 0;
  }

  // Set by pickVcPoint for each pick that it keeps; null before the first.
  vtkProp3D* lastPickProp = nullptr;

 private:
  CTarveluneDoc& m_doc;
  PointPicking& m_picking;
};

// The router throws on a second row for an id, so one document can have only one such object. The
// rows, the marker slot and the fineFitPicked hook capture this and must not be called after it is
// gone.
PointPicking::PointPicking(CTarveluneDoc& doc)
    : m_doc(doc), m_host(std::make_unique<Host>(doc, *this)) {
  addCommands();
  ViewGroup& group = doc.sliceViews().group();
  // The lambda has no receiver object that would end the connection, so the handle is kept for the
  // destructor.
  m_markerRemoval =
      QObject::connect(&group, &ViewGroup::markerRemovalRequested, [this](vtkActor* actor) {
        // While matching, the matching keeps the points on the CT, each with its marker.
        if (m_doc.window().takeBackLastVolumePick()) return;
        // The markers show in the slice views too.
        MeshMarkerSet* markers = findMeshMarker(actor);
        // An actor that belongs to none of the sets gives null, and a set without markers removes
        // nothing; in both cases no redraw is requested.
        if (markers && markers->removeLastMarker()) m_doc.ui().request(Refresh::RenderAll);
      });
  doc.alignment().fineFitPicked = [this](oxaPolyData* scan, bool autoFit) {
    fineFitSurface(scan, autoFit);
  };
}

// The dialog is a child of the main window but holds a pointer to m_host. Left to its parent it
// could outlive the host, so it is deleted here, before the members go. Deleting null is harmless
// if it was never opened.
PointPicking::~PointPicking() {
  QObject::disconnect(m_markerRemoval);
  delete m_dialog.data();
}

// --- The dialog ---

DlgVCPoints* PointPicking::pointDialog() const { return m_dialog; }

// Keeps a single dialog for all modes: the first call creates it, later ones only switch its mode.
// It is not modal, because the picks are clicks in the views beside it.
DlgVCPoints& PointPicking::ensureDialog(oxaGuiCommand mode) {
  if (!m_dialog) {
    m_dialog = new DlgVCPoints(m_host.get(), static_cast<int>(mode), m_doc.window().widget());
    m_dialog->setModal(false);
  } else {
    m_dialog->setMode(static_cast<int>(mode));
  }
  return *m_dialog;
}

void PointPicking::showPointListDialog(bool show, oxaGuiCommand mode) {
  if (!show) {
    // Closing ignores the mode: whichever one the dialog serves ends.
    if (m_dialog) m_dialog->closeDialog();
    return;
  }
  // Points picked for one mode are not those of another: the old mode ends first.
  if (m_dialog && m_dialog->isVisible() && m_dialog->mode() != static_cast<int>(mode))
    m_dialog->closeDialog();
  DlgVCPoints& dialog = ensureDialog(mode);
  placeBesideHelpWindow(dialog, *m_host);
  dialog.showForMode();
  dialog.show();
}

// An open dialog is not enough, since it may be showing without its point list.
bool PointPicking::isCollectingPoints() const {
  return m_dialog && m_dialog->isVisible() && m_dialog->isPointListGroupVisible();
}

// --- Picks ---

void PointPicking::pickVcPoint(const CPointOnMesh& point) {
  // A pick may arrive before any dialog was opened. The dialog is then created for the fine fit
  // but not shown, so that the point has a list to go into.
  DlgVCPoints& dialog = m_dialog ? *m_dialog : ensureDialog(VCSurfacesFitFine);
  std::vector<CPointOnMesh>& picks = dialog.pickedPoints();
  const auto onSameMesh = std::ranges::count_if(
      picks, [&](const CPointOnMesh& pick) { return pick.getPolyData() == point.getPolyData(); });
  // The limit counts per mesh: the eighth point on one surface is refused while the other surface
  // still has its own seven. It applies only while the dialog is open for the rough fit.
  if (onSameMesh >= kMostRoughPointsPerMesh && dialog.isVisible() &&
      dialog.mode() == static_cast<int>(VCSurfacesFitRough)) {
    m_doc.prompts().infoSlot(
        tr("VC", "At most 7 points can be inserted for each mesh in rough fit"),
        tr("VC", "VC Rough fit"), true);
    return;
  }
  // With Shift held in a comparison, the click steers the slices and is not kept as a point.
  if (m_doc.workflow().isProcessType(kVolumeCompare) && m_doc.window().isKeyHeld(Qt::Key_Shift)) {
    turnSlicesTo(point);
    return;
  }
  m_host->lastPickProp = point.getProp();
  // The pick must be in the list before anything is drawn, because drawRegionLine reads its points
  // from there.
  picks.push_back(point);
  if (dialog.mode() != static_cast<int>(VCAnalyseDefineRegion)) {
    addMeshMarker(point, getMeshMarkerSet(ViewType::Volume), true, kPickKind);
  } else {
    drawRegionLine();
  }
  // Comes last, since drawRegionLine may have taken the new pick out again.
  dialog.updateForMode();
}

void PointPicking::turnSlicesTo(const CPointOnMesh& pick) {
  SliceViews& views = m_doc.sliceViews();
  CTarveluneView* volumeView = views.getVolumeView();
  if (!volumeView || !volumeView->getRenderer()) return;
  CPointOnMesh::Vec p{}, n{};
  if (!pick.getWorldPointAndNormal(p, n)) return;
  const Point3d point(p[0], p[1], p[2]);
  const Vec3d normal = Vec3d(n[0], n[1], n[2]).normalized();
  const Vec3d up(volumeView->getRenderer()->GetActiveCamera()->GetViewUp());
  // The axial plane stands across the surface, upright in the 3-D view; the coronal one across
  // both; the sagittal one along the surface.
  Vec3d u = up - dot(normal, up) * normal;
  // If the view looks up exactly along the normal, nothing remains; the lower bound then prevents
  // a division by zero.
  u = u / std::max(u.length(), 2.2e-16);
  const Vec3d w = cross(normal, u);
  // This works out as the reversed normal. With normal (0, -1, 0) and up (0, 0, 1), u is (0, 0,
  // 1), w is (-1, 0, 0) and q is (0, 1, 0).
  const Vec3d q = cross(w, u);
  const std::pair<CTarveluneView*, Vec3d> planes[] = {
      {views.getCoronalView(), w}, {views.getAxialView(), u}, {views.getSagittalView(), q}};
  // A panorama has no flat plane to turn, so it is skipped here; the second loop still centres it
  // on the point.
  for (const auto& [view, planeNormal] : planes) {
    if (!view || view->isPanorama()) continue;
    view->setSlicePlane(point, planeNormal, view->getImageViewer()->isPlaneNormalFlipped());
  }
  // All planes are set before the first view is centred, and planesMoved follows once after both
  // loops.
  for (const auto& [view, planeNormal] : planes) {
    if (!view) continue;
    view->centerOnPoint(point);
    view->zoomToPoint(point, 10, false);
    view->getImageViewer()->GetSlice();
    view->fitPlaneWidgetToCursor();
  }
  views.planesMoved();
  m_doc.ui().request(Refresh::RenderAll);
}

void PointPicking::drawRegionLine() {
  std::vector<CPointOnMesh>& picks = m_dialog->pickedPoints();
  CTarveluneView* view = m_doc.sliceViews().getVolumeView();
  vtkRenderer* renderer = view ? view->getRenderer() : nullptr;
  // A single point makes no line. The first pick therefore only enters the list, and drawing
  // begins with the second.
  if (picks.size() < 2 || !renderer) return;
  if (picks.size() > 2 && !m_regionActor) {
    // A line that could not be drawn would leave the list and the line apart.
    picks.pop_back();
    return;
  }
  if (!m_regionActor) {
    m_regionActor = vtkSmartPointer<vtkActor>::New();
    auto mapper = vtkSmartPointer<vtkPolyDataMapper>::New();
    // The mapper starts with an empty mesh, which is filled again at each pick; the cast further
    // down relies on finding it.
    mapper->SetInputData(vtkSmartPointer<vtkPolyData>::New());
    m_regionActor->SetMapper(mapper);
    vtkProperty* property = m_regionActor->GetProperty();
    property->SetColor(0, 0, 0);
    property->SetOpacity(0.95);
    property->SetLineWidth(2.5);
    property->EdgeVisibilityOn();
    // Otherwise the line, lying in front of the surface, would catch the clicks meant for the
    // surface.
    m_regionActor->PickableOff();
  }
  // After an analysis took it out, a further pick shows it again.
  if (!renderer->HasViewProp(m_regionActor)) renderer->AddActor(m_regionActor);
  // The view plane normal points towards the camera. The lift fits the view at the time of
  // drawing, and the next pick computes it anew for all points.
  const Vec3d lift =
      kRegionLineLift * Vec3d(renderer->GetActiveCamera()->GetViewPlaneNormal()).normalized();
  auto points = vtkSmartPointer<vtkPoints>::New();
  for (const Point3d& point : worldPointsOf(picks)) points->InsertNextPoint((point + lift).data());
  auto line = vtkSmartPointer<vtkCellArray>::New();
  // One cell joins all picks in their order: three picks give a cell of length 3 with the ids 0, 1
  // and 2. The line stays open, as the last point is not joined to the first.
  line->InsertNextCell(points->GetNumberOfPoints());
  for (vtkIdType i = 0; i < points->GetNumberOfPoints(); ++i) line->InsertCellPoint(i);
  auto* polyline = vtkPolyData::SafeDownCast(m_regionActor->GetMapper()->GetInputDataObject(0, 0));
  polyline->SetPoints(points);
  polyline->SetLines(line);
  polyline->Modified();
  m_doc.ui().request(Refresh::Render3D);
}

// Leaves the marker to an undo command and does not touch the dialog's list; pickVcPoint has
// entered the point already. The set may be null, as getMeshMarkerSet gives it where the view is
// missing.
bool PointPicking::addMeshMarker(const CPointOnMesh& point, MeshMarkerSet* markers,
                                 bool fromComparison, int kind) {
  if (markers && markers->getActor()) markers->getActor()->VisibilityOn();
  m_doc.workflow().pushUndoCommand(
      std::make_unique<oxaUndoPickMesh>(m_doc, point, markers, kind, fromComparison));
  return true;
}

bool PointPicking::moveMeshMarker(const CPointOnMesh& source, const CPointOnMesh& target,
                                  int elementKind, bool withMarker) {
  // Note the order: the command is given the target before the source.
  m_doc.workflow().pushUndoCommand(
      std::make_unique<oxaUndoMoveMeshMarker>(m_doc, target, source, withMarker, elementKind));
  return true;
}

// With pickRedone, keeps the dialog's list in step when a pick is taken back or restored. Without
// a dialog there is no list, and both do nothing.
void PointPicking::pickUndone(const CPointOnMesh& point) {
  if (m_dialog) m_dialog->undoPickPointOnMesh(point);
}

void PointPicking::pickRedone(const CPointOnMesh& point) {
  if (!m_dialog) return;
  // Enters the point directly, past the limit and the Shift key of pickVcPoint, since the pick was
  // accepted the first time.
  m_dialog->pickedPoints().push_back(point);
  m_dialog->updateForMode();
}

// --- Marker sets ---

MeshMarkerSet* PointPicking::findMeshMarker(const vtkActor* actor) const {
  for (const auto& markers : m_meshMarkers)
    if (markers->getActor() == actor) return markers.get();
  return nullptr;
}

// Finds the set whose actor stands in the renderer of the wanted view, or creates one. The sets
// are searched in order of creation, and those of getMeshMarkerSetOfProp stand in the volume view
// too, so one of them can be the answer for that view.
MeshMarkerSet* PointPicking::getMeshMarkerSet(ViewType type) {
  SliceViews& views = m_doc.sliceViews();
  CTarveluneView* target = nullptr;
  switch (type) {
    case ViewType::Axial:
    case ViewType::Coronal:
    case ViewType::Sagittal:
    case ViewType::Volume:
      target = views.getViewByType(type);
      break;
    case ViewType::Panorama:
      // Only while the coronal view shows the panorama.
      target = views.getCoronalView();
      if (target && !target->isPanorama()) target = nullptr;
      break;
    default:
      break;
  }
  // Callers have to expect null: for a missing view, one without a renderer, or a panorama that is
  // not showing.
  if (!target || !target->getRenderer()) return nullptr;
  for (const auto& markers : m_meshMarkers)
    if (hasRenderer(target, markers->getActor())) return markers.get();

  auto fresh = vtkSmartPointer<vtkActor>::New();
  auto markers = std::make_unique<MeshMarkerSet>(fresh);
  target->getRenderer()->AddActor(markers->getActor());
  IWidgetView* const slices[] = {views.getAxialView(), views.getCoronalView(),
                                 views.getSagittalView()};
  markers->addMarkerActor(slices);
  // Holds a reference to the new prop beyond this call. It is not added to the renderer itself;
  // what is added is the set's own actor.
  m_markedActors.push_back(fresh);
  m_meshMarkers.push_back(std::move(markers));
  // The sets are held by pointer, so the address given out stays good when the vector grows.
  return m_meshMarkers.back().get();
}

// An existing set is found even if the volume view is gone; only creating one needs the view's
// renderer. A null prop gives null.
MeshMarkerSet* PointPicking::getMeshMarkerSetOfProp(vtkProp3D* prop) {
  for (const auto& markers : m_meshMarkers)
    if (prop && markers->getMarkedProp() == prop) return markers.get();
  CTarveluneView* view = m_doc.sliceViews().getVolumeView();
  if (!prop || !view || !view->getRenderer()) return nullptr;
  m_meshMarkers.push_back(std::make_unique<MeshMarkerSet>(prop));
  view->getRenderer()->AddActor(m_meshMarkers.back()->getActor());
  return m_meshMarkers.back().get();
}

// Empties the list, the markers, the region line and the distance legend together, so that none of
// them shows points that the others have lost.
void PointPicking::clearPickedPoints() {
  if (m_dialog) m_dialog->pickedPoints().clear();
  for (const auto& markers : m_meshMarkers) markers->removeAllMarkers();
  removeRegionLine();
  // Only after removeRegionLine, which needs the actor to take it out of the view. Dropping it
  // lets the second pick of the next region create a new one.
  m_regionActor = nullptr;
  if (CTarveluneView* view = m_doc.sliceViews().getVolumeView())
    updateDistanceColorLegend(*view, nullptr, {});
  m_doc.ui().request(Refresh::RenderAll);
}

// Takes the line out of the view but keeps the actor, so drawRegionLine can add it again.
void PointPicking::removeRegionLine() {
  if (CTarveluneView* view = m_doc.sliceViews().getVolumeView();
      m_regionActor && view && view->getRenderer())
    view->getRenderer()->RemoveActor(m_regionActor);
}

// --- The surfaces ---

std::vector<oxaPolyData*> findVcSurfaces(const CTarveluneDoc& doc) {
  return doc.session().model().collectNumberedMeshes("VCSurface", true);
}

// True only for exactly two visible surfaces. The outputs can be set even where the answer is
// false: with three visible, both hold a surface, so callers must go by the result.
bool findVisibleVcSurfaces(const CTarveluneDoc& doc, oxaPolyData*& first, oxaPolyData*& second) {
  first = second = nullptr;
  int visible = 0;
  for (oxaPolyData* surface : findVcSurfaces(doc)) {
    vtkActor* actor = viewActorOf(surface);
    if (!actor || !actor->GetVisibility()) continue;
    if (visible == 0) first = surface;
    if (visible == 1) second = surface;
    ++visible;
  }
  return visible == 2;
}

// Compares addresses, not contents. The bodies of the implants are searched after the version's
// own mesh objects.
oxaPolyData* findObjectByPolyData(const CTarveluneDoc& doc, const void* polyData) {
  if (!polyData) return nullptr;
  for (oxaPolyData* object : doc.session().model().getPolyDataList(Scope::CurrentVersion))
    if (object->getMesh() == polyData) return object;
  for (oxaImplant* implant : doc.objects().getImplantList())
    if (oxaPolyData* body = bodyMeshOf(implant))
      if (body->getMesh() == polyData) return body;
  return nullptr;
}

oxaPolyData* PointPicking::waxup() const { return m_doc.objects().getWaxup(); }
oxaPolyData* PointPicking::templateScan() const { return m_doc.objects().getTemplateSurface(); }
oxaPolyData* PointPicking::model() const { return m_doc.objects().getModel(); }
oxaPolyData* PointPicking::activeUserMesh() const {
  return m_doc.objects().getActiveUserDefinedMesh();
}

// The surface that a fit would move. The current step can override the active object: the wax-up
// step takes the wax-up and the common step the model, whatever is selected.
oxaPolyData* PointPicking::getVcMovingSurface() const {
  oxaPolyData* object = m_doc.selection().getActiveObject();
  const oxaGuiCommand current = m_doc.workflow().getCurrentGuiCommand();
  if (current == PRWaxup) object = waxup();
  if (current == PRCommon) object = model();
  if (m_doc.workflow().isProcessType(kVolumeCompare))
    return object && getObjectUserDataNumber(object) > 1 ? object : nullptr;
  return object;
}

// --- The commands ---

void PointPicking::addPointedFit(oxaGuiCommand command,
                                 oxaPolyData* (PointPicking::*objectOf)() const) {
  // The object is looked up at each call through objectOf, not once here, because it may change
  // between calls.
  m_doc.commands().add(
      {command,
       [this, command, objectOf](Command& call) {
         oxaPolyData* object = (this->*objectOf)();
         // The template scan's fit runs without an object of its own.
         if (!object && command != PRTemplateFit && !isComparisonMode(command))
           return Ending::Finish;
         // A locked object must not be moved, so the help is shown in place of the dialog. The
         // command still finishes, which refreshes the button.
         if (object && m_doc.objects().isPositionLocked(object)) {
           m_doc.help().showHelpForMode(9);
           return Ending::Finish;
         }
         m_doc.help().hideHelpWindow();
         // Read before the dialog is closed or switched, because the off branch has to know which
         // fit it was serving.
         const bool serving = m_dialog && m_dialog->mode() == static_cast<int>(command);
         if (call.on) {
           showPointListDialog(true, command);
         } else {
           showPointListDialog(false, command);
           // Off while the dialog served another fit hands it over. With the rough fit open, the
           // fine fit's button closes the dialog and opens it for the fine fit; pressed again, it
           // finds its own mode and only closes.
           if (m_dialog && !serving) showPointListDialog(true, command);
         }
         return Ending::Finish;
       },
       [this, command] {
         return m_dialog && m_dialog->isVisible() && m_dialog->mode() == static_cast<int>(command);
       },
       // The fit's button is pressed while the dialog serves it.
       [this, command] {
         const bool serving =
             m_dialog && m_dialog->isVisible() && m_dialog->mode() == static_cast<int>(command);
         m_doc.stepBar().setSubmenuButtonState(command, serving, false);
       }});
}

void PointPicking::addCommands() {
  CommandRouter& commands = m_doc.commands();
  for (const oxaGuiCommand mode : {VCSurfacesFitRough, VCSurfacesFitFine, VCAnalyseDefineRegion}) {
    addPointedFit(mode, &PointPicking::none);
    // Their buttons send "on" every time. An open point dialog makes the button close it, where
    // it serves this fit, or hand it over to this fit.
    commands.guard(mode, [this](Command& command) {
      command.state = m_dialog && m_dialog->isVisible() ? kCommandOff : kCommandOn;
      return true;
    });
  }
  // Of the plus button's fits only the fine fit collects points in the dialog; its rough fit is
  // the point matching.
  addPointedFit(PRWaxupFit, &PointPicking::waxup);
  addPointedFit(PRTemplateFit, &PointPicking::none);
  addPointedFit(PRCommonFit, &PointPicking::model);
  addPointedFit(PlusButtonFineFit, &PointPicking::activeUserMesh);

  for (const oxaGuiCommand clear :
       {VCSurfacesFitRoughClearSelection, VCSurfacesFitFineClearSelection,
        VCAnalyseDefineRegionClearSelection, PRWaxupFitClearSelection, PRTemplateFitClearSelection,
        PRCommonFitClearSelection}) {
    commands.add({clear, [this](Command&) {
                    // Without a dialog there are no picks to clear. The command still counts as
                    // done but is not mirrored and refreshes nothing.
                    if (!m_dialog) return Ending::StopWithTrue;
                    clearPickedPoints();
                    return Ending::Finish;
                  }});
  }
  // A point comes off by its pick's undo step; these only tell the partner.
  for (const oxaGuiCommand undo : {VCSurfacesFitRoughUndoSelPoint, VCSurfacesFitFineUndoSelPoint,
                                   VCAnalyseDefineRegionUndoSelPoint, PRWaxupFitUndoSelPoint,
                                   PRTemplateFitUndoSelPoint, PRCommonFitUndoSelPoint}) {
    commands.add({undo, [](Command&) { return Ending::Finish; }});
  }
  commands.add({VCSurfacesFitRoughDoFit, [this](Command&) {
                  fitSurfaceToReference();
                  return Ending::Finish;
                }});
  commands.add({VCSurfacesFitFineDoFit, [this](Command&) {
                  // Without an object, the fit chooses its surfaces by the kind of process and
                  // needs two picked points.
                  fineFitSurface(nullptr, false);
                  return Ending::Finish;
                }});
  commands.add({PRTemplateFitDoFit, [this](Command& call) {
                  // The state is a value of the command's own here, not a switch: 1 and above ask
                  // for the automatic fit without points, anything lower for the fit at the picked
                  // points.
                  fineFitSurface(templateScan(), call.state >= 1);
                  return Ending::Finish;
                }});
}
