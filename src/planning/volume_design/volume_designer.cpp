/*
 * Keeps the point clouds of a case as numbered volumes with one of them current, and turns the
 * current one's contours into a design volume mesh. User commands, the slice tool and the undo
 * commands all end up in the same few methods, which work through the current number and the
 * cloud's own selected plane. A new contour is committed to the cloud first and then pushed on the
 * undo stack, whose immediate redo calls back to show and select it. Displays hang on the clouds
 * but refer to this object as their host, so they are dropped before a case is reset and when the
 * designer goes.
 */
#include "planning/volume_design/volume_designer.h"

#include <vtkPolyData.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>
#include <QUndoStack>
#include <cmath>

#include "analysis/design_volume.h"
#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/point_cloud.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/modelling/section_curves.h"
#include "kernel/nurbs/spline/nurbs_surf.h"
#include "planning/account_settings.h"
#include "planning/application_services.h"
#include "planning/case/case_loading.h"
#include "planning/case/case_session.h"
#include "planning/commands/command_router.h"
#include "planning/objects/case_objects.h"
#include "planning/objects/undo_objects.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/volume_design/contour_drawing.h"
#include "planning/volume_design/undo_point_cloud.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "support/gui/waiting.h"
#include "support/prompts/user_prompts.h"
#include "views/view.h"

namespace {

using enum oxaGuiCommand;

// computeDesignVolume appends the cloud's number, giving "DesignVolume-0" for the first, and
// designVolumeOutlineAt searches the case with the bare text. Both must go on using the same
// string.
constexpr char kDesignVolumeName[] = "DesignVolume-";

// The context must match the one in the translation tables, or the text stays untranslated. Text
// with placeholders is filled in after translation, so a translated string has to keep %1 and its
// fellows.
QString tr(const char* text) { return QCoreApplication::translate("DesignVolume", text); }

QString volumeTitle() { return tr("volume computation"); }

// A whole number of the measure, as the message shows it.
QString rounded(double value) { return QString::number(std::floor(value + 0.5), 'g', 6); }

// The autosave copy must not be written while the case changes under it.
class AutosavePause {
 public:
  explicit AutosavePause(IApplicationServices& application) : m_application(application) {
    m_application.stopAutosaveTimer();
  }
  // Runs on each way out of the enclosing scope, so the early returns of computeDesignVolume need
  // no restart of their own.
  ~AutosavePause() { m_application.startAutosaveTimer(false); }
  AutosavePause(const AutosavePause&) = delete;
  AutosavePause& operator=(const AutosavePause&) = delete;

 private:
  IApplicationServices& m_application;
};

// The colour that the case keeps for the cloud, or else that of its number.
QColor colourOfCloud(const oxaDocument& model, const oxaPointCloud& cloud, int number) {
  // A kept colour of value 0 counts as none kept, and the cloud then gets the colour of its
  // number.
  if (const std::optional<ON_Color> kept = model.getObjectColor(&cloud);
      kept && kept->value() != 0) {
    return QColor(kept->Red(), kept->Green(), kept->Blue());
  }
  return contourColour(number);
}

// How far from an outline a point still counts as on it, in millimetres.
constexpr double kOutlineReach = 2;

// The distance of `point` from the closed polygon of the curve's control points, negative inside,
// measured in the plane of `normal`.
double signedDistanceToOutline(const iTorv::NurbsSurf& curve, const Point3d& point,
                               const Vec3d& normal) {
  // The result does not depend on the length of `normal`, but a zero normal gives no plane to
  // measure in. With no control points the loop is skipped and the largest double comes back,
  // which no reach can accept.
  const int count = curve.getNumCtrlPtsU();
  double nearest = std::numeric_limits<double>::max();
  bool inside = false;
  const Vec3d n = normal.normalized();
  // Any axis not nearly parallel to the normal will do for the cross product. Where the normal
  // leans to x by 0.9 or more, y is taken instead, as the cross product with x would shrink
  // towards zero and could not be normalised.
  const Vec3d e1 =
      (std::abs(n.x()) < 0.9 ? cross(n, Vec3d(1, 0, 0)) : cross(n, Vec3d(0, 1, 0))).normalized();
  const Vec3d e2 = cross(n, e1);
  // Flat coordinates have `point` as their origin, so the distance to a place in the plane is
  // simply the length of its coordinates.
  const auto flat = [&](const Point3d& p) {
    const Vec3d d = p - point;
    return std::pair(dot(d, e1), dot(d, e2));
  };
  for (int i = 0; i < count; ++i) {
    // The modulo joins the last control point to the first, which closes the polygon.
    const Vector a = curve.getCtrlPt(i, 0), b = curve.getCtrlPt((i + 1) % count, 0);
    const auto [ax, ay] = flat(Point3d(a[0], a[1], a[2]));
    const auto [bx, by] = flat(Point3d(b[0], b[1], b[2]));
    // `length` is the squared length of the edge, which is what the projection below divides by.
    const double dx = bx - ax, dy = by - ay, length = dx * dx + dy * dy;
    // Finds the place on the edge nearest to the origin, held between its ends. From (3, -4) to
    // (3, 4), dy is 8 and length 64, so t is 32 / 64 = 0.5 and the distance 3. Two equal control
    // points give length 0, and t = 0 then avoids the division by zero.
    const double t = length > 0 ? std::clamp(-(ax * dx + ay * dy) / length, 0.0, 1.0) : 0;
    nearest = std::min(nearest, std::hypot(ax + t * dx, ay + t * dy));
    // A ray from the point along +e1 crosses the polygon an odd number of times from inside.
    if ((ay > 0) != (by > 0) && ax - ay * dx / dy > 0) inside = !inside;
  }
  return inside ? -nearest : nearest;
}

}  // namespace

VolumeDesigner::VolumeDesigner(CTarveluneDoc& doc) : m_doc(doc), m_canineStudy(doc) {
  // Each slice view draws the current volume's contours while the editor is open.
  doc.sliceViews().addSliceTool([&doc](CTarveluneView& view) -> std::unique_ptr<SliceTool> {
    return std::make_unique<ContourDrawing>(doc, view);
  });
  addCommands();
  addEditorCommand();
  CaseSession& session = m_doc.session();
  // The displays go while their clouds still exist, and the current number is cleared because it
  // would mean another cloud in the next case.
  session.beforeReset.add([this] {
    dropDisplays();
    m_current = -1;
  });
  session.onRemoveFromViews.add([this] { dropDisplays(); });
  // Relinking comes first, so that the displays are made for clouds that already share the case's
  // own volumes.
  m_doc.loading().add(LoadStage::Surfaces, [this] {
    relinkDesignVolumes();
    // So that a design volume shows its outline in the slices, in the editor or not.
    for (oxaPointCloud* cloud : pointCloudsOf(model())) displayOf(*cloud);
  });
}

// Each display holds this object as its host, and the clouds that own the displays can outlive it.
VolumeDesigner::~VolumeDesigner() { dropDisplays(); }

void VolumeDesigner::addCommands() {
  CommandRouter& commands = m_doc.commands();
  const auto middleToolbars = [this] { m_doc.ui().request(Refresh::MiddleToolbars); };
  commands.add({VolumeEditNewVolume, [this, middleToolbars](Command&) {
                  createPointCloud();
                  middleToolbars();
                  return Ending::Stop;
                }});
  commands.add({VolumeEditNextVolume, [this, middleToolbars](Command&) {
                  const int count = countPointClouds();
                  if (count > 0) {
                    // Wraps round and also turns "none" into the first cloud: with 3 clouds, 2
                    // leads to 0, and -1 leads to 0 as well.
                    const int next = ((m_current + 1) % count + count) % count;
                    selectPointCloudPlane(next, 0);
                    focusOnPointCloudPlane();
                  }
                  middleToolbars();
                  return Ending::Stop;
                }});
  commands.add({VolumeEditNextLineInVolume, [this](Command&) {
                  // With a modifier held the views only turn back to the contour.
                  const Qt::KeyboardModifiers held = QGuiApplication::keyboardModifiers();
                  if (held & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) {
                    focusOnPointCloudPlane();
                    return Ending::Stop;
                  }
                  if (const oxaPointCloud* cloud = getPointCloud(); cloud && cloud->planeCount()) {
                    // After the last contour comes the first again: with 3 contours, plane 2 leads
                    // to (2 + 1) % 3 = 0. The condition above keeps a count of zero away from the
                    // modulo.
                    selectPointCloudPlane(m_current,
                                          (cloud->selectedPlane() + 1) % cloud->planeCount());
                    focusOnPointCloudPlane();
                  }
                  return Ending::Finish;
                }});
  commands.add({VolumeEditHideShowCurve, [this](Command&) {
                  if (getCurrentPointCloudPlane() >= 0) focusOnPointCloudPlane();
                  return Ending::Stop;
                }});
  commands.add({VolumeEditDelete, [this](Command&) {
                  removeSelectedPointCloudPlane();
                  return Ending::Stop;
                }});
  for (const auto& [id, preview] :
       {std::pair(VolumeEditPreviewVolume, true), std::pair(VolumeEditFinalVolume, false)}) {
    // The flag is copied into each handler, because the handlers run long after the loop variable
    // is gone.
    commands.add({id, [this, preview = preview](Command&) {
                    computeDesignVolume(preview);
                    return Ending::Stop;
                  }});
  }
  commands.add({VolumeEditHideShow, [this](Command&) {
                  toggleMeshVisibility();
                  m_doc.ui().request(Refresh::RenderAll);
                  return Ending::Stop;
                }});
}

oxaDocument& VolumeDesigner::model() const { return m_doc.session().model(); }

int VolumeDesigner::countPointClouds() const {
  return static_cast<int>(pointCloudsOf(m_doc.session().model()).size());
}

oxaPointCloud* VolumeDesigner::getPointCloud(int number) const {
  // The leading :: picks the free function; without it the name would find this method. When
  // nothing is current, the number passed on is -1 itself.
  return ::getPointCloud(m_doc.session().model(), number < 0 ? m_current : number);
}

oxaPointCloud* VolumeDesigner::createPointCloud() {
  oxaDocument& model = m_doc.session().model();
  // Counted before the cloud is added, so with two clouds in the case the new one gets number 2
  // and the colour of that number.
  const int number = countPointClouds();
  auto cloud = std::make_shared<oxaPointCloud>();
  const QColor colour = contourColour(number);
  cloud->setColour(colour);
  // On failure nothing else has changed: the current number and the modified flag stay as they
  // were.
  if (!model.addObject(cloud)) return nullptr;
  // The case keeps the colour too, and colourOfCloud reads it back when the editor is opened.
  model.setObjectColor(cloud.get(), ON_Color(colour.red(), colour.green(), colour.blue()));
  m_doc.session().SetModifiedFlag(true);
  m_current = number;
  return cloud.get();
}

void VolumeDesigner::selectPointCloudPlane(int number, int plane) {
  oxaPointCloud* cloud = getPointCloud(number);
  if (!cloud) return;
  m_current = number;
  // A cloud without planes also gets 0 here, so a selected plane does not prove that there is a
  // contour. Readers have to check planeCount as well.
  cloud->setSelectedPlane(plane >= 0 && plane < cloud->planeCount() ? plane : 0);
  m_doc.ui().request(Refresh::MiddleToolbars);
}

int VolumeDesigner::getCurrentPointCloudPlane() const {
  const oxaPointCloud* cloud = getPointCloud();
  if (!cloud || cloud->planeCount() == 0) return -1;
  return cloud->selectedPlane();
}

// Pushes no undo command of its own. The undo of an earlier insertion copes with that, since it
// looks for its contour by serial and does nothing when it is gone.
bool VolumeDesigner::removeSelectedPointCloudPlane() {
  oxaPointCloud* cloud = getPointCloud();
  if (!cloud || cloud->selectedPlane() < 0 || cloud->selectedPlane() >= cloud->planeCount())
    return false;
  const int removed = cloud->selectedPlane();
  if (!cloud->removePlane(removed)) return false;
  m_doc.session().SetModifiedFlag(true);
  if (PointCloudDisplay* display = PointCloudDisplay::of(*cloud)) {
    // The count is already the one after the removal. Of 3 contours, taking out 1 leaves index 1
    // on the former third, while taking out 2 falls back to 0.
    const int next = removed < cloud->planeCount() ? removed : 0;
    display->rebuildCurveActor(next);
  }
  contourRemoved();
  return true;
}

// Nothing in the case changes until the mesh is built and the study branch is passed, so a failed
// build leaves the earlier volume in place.
bool VolumeDesigner::computeDesignVolume(bool preview) {
  oxaPointCloud* cloud = getPointCloud();
  UserPrompts& prompts = m_doc.prompts();
  if (!cloud) {
    prompts.show({.text = tr("There is no volume to build: start one with \"new volume\" and draw "
                             "its contours first."),
                  .title = volumeTitle()});
    return false;
  }
  const AutosavePause paused(m_doc.application());
  DesignVolumeBuild build;
  {
    // The inner scope ends the wait cursor before the first message can appear.
    const CWaitCursor wait;
    build = buildDesignVolume(*cloud, preview);
  }
  // Contours that gave no curve are reported without blocking, and the build goes on if the rest
  // still made a mesh.
  if (!build.contoursWithoutCurve.empty()) {
    QStringList lines;
    for (const int nodes : build.contoursWithoutCurve)
      lines << tr("contourwidget without curve npts=%1").arg(nodes);
    prompts.show({.text = lines.join('\n'), .modal = false});
  }
  if (!build.mesh) {
    prompts.show({.text = build.failure, .title = volumeTitle(), .icon = QMessageBox::Warning});
    return false;
  }
  // The study takes the mesh and the cloud's number; its result is returned before any object or
  // history step is made here.
  if (m_doc.account().isCanineStudy()) return m_canineStudy.run(*build.mesh, m_current);
  if (build.ignoredRegions > 0) {
    prompts.show({.text = tr("Info: %1 other region(s) of total =\t%2 mm^3 have/has been ignored.")
                              .arg(build.ignoredRegions)
                              .arg(build.ignoredVolume, 0, 'g', 6),
                  .title = volumeTitle()});
  }
  // Bit 0 of the options asks for the measures, so 1 and 3 show them and 2 does not.
  if (m_doc.account().getVolumeEditOptions() & 1) {
    prompts.show({.text = tr("Mesh Volume =\t%1 mm^3\nMesh Area =\t\t%2 mm^2\nLongest "
                             "Diameter =\t%3 mm")
                              .arg(rounded(build.volume))
                              .arg(rounded(build.mesh->getTotalArea()))
                              .arg(rounded(computeLongestDiameter(*build.mesh))),
                  .title = volumeTitle()});
  }
  const QString name = kDesignVolumeName + QString::number(m_current);
  CaseObjects::Insertion how;
  how.createWidgets = false;
  how.resetCameras = true;
  oxaPolyData* added = m_doc.objects().addPolyData(meshToPolyData(build.mesh.get()), name, how);
  if (!added) return false;
  std::shared_ptr<oxaPolyData> volume;
  // addPolyData hands back a plain pointer, but the undo command has to share ownership, so the
  // record that holds the object is looked up. The earlier volume is still in the case and may
  // have the same name, hence the comparison by address.
  for (const ONX_Model_Object& record :
       m_doc.session().model().findObjectRecordsByName(name, Scope::CurrentVersion)) {
    if (record.m_object.get() == added)
      volume = std::dynamic_pointer_cast<oxaPolyData>(record.m_object);
  }
  // Only now that the new one exists does the one before go, and both in one step of the history:
  // undo brings back the one before in place of the new one, not beside it.
  cloud->meshesVisible = true;
  QUndoStack& history = m_doc.workflow().getUndoStack();
  // Everything pushed until endMacro becomes one step. An undo runs the parts backwards, beginning
  // with the cloud's link.
  history.beginMacro(preview ? tr("preview volume") : tr("final volume"));
  history.push(new oxaUndoInsertObject(m_doc, *added));
  // This reference keeps the earlier volume alive through its deletion, so that the link command
  // can hand it back on undo. It may have been deleted from the case already, and then there is
  // nothing to delete.
  std::shared_ptr<oxaPolyData> earlier = cloud->designVolumePtr();
  if (earlier && m_doc.session().model().findObjectByUuid(earlier->ModelObjectId()))
    m_doc.executeCommand(eDeleteObject, kCommandOff, earlier->ModelObjectId());
  // Pushing runs redo at once, and that is what sets the new volume on the cloud and calls
  // designVolumeChanged. No separate call is needed here.
  history.push(new oxaUndoLinkDesignVolume(*this, *cloud, std::move(earlier), std::move(volume)));
  history.endMacro();
  return true;
}

void VolumeDesigner::designVolumeChanged(oxaPointCloud& cloud) {
  displayOf(cloud);
  m_doc.ui().request(Refresh::BottomToolbar | Refresh::RenderAll);
}

void VolumeDesigner::toggleMeshVisibility() {
  oxaPointCloud* cloud = getPointCloud();
  if (!cloud) return;
  // The flag flips even when the cloud has no volume yet; a successful build sets it to true
  // again.
  cloud->meshesVisible = !cloud->meshesVisible;
  if (oxaPolyData* mesh = cloud->designVolume())
    m_doc.selection().setObjectActiveState(mesh, cloud->meshesVisible, true, false);
}

// Compares addresses, not ids, and gives -1 for a cloud outside the current list. Callers must
// check for that, because a negative number means the current cloud elsewhere.
int VolumeDesigner::numberOf(const oxaPointCloud& cloud) const {
  const std::vector<oxaPointCloud*> clouds = pointCloudsOf(m_doc.session().model());
  const auto found = std::ranges::find(clouds, &cloud);
  return found == clouds.end() ? -1 : static_cast<int>(found - clouds.begin());
}

bool VolumeDesigner::isEditing() const { return m_doc.stepBar().getActiveCommand() == VolumeEdit; }

IWidgetView* VolumeDesigner::contourView(ViewType type) const {
  const SliceViews& views = m_doc.sliceViews();
  if (!views.hasViews()) return nullptr;
  CTarveluneView* view = views.getViewByType(type);
  // The panorama's scene is unrolled: a contour of the volume has no place in it.
  return view && !view->isPanorama() ? view : nullptr;
}

PointCloudDisplay* VolumeDesigner::displayOf(oxaPointCloud& cloud) {
  if (PointCloudDisplay* display = PointCloudDisplay::of(cloud)) return display;
  if (!m_doc.sliceViews().hasViews()) return nullptr;
  auto display = std::make_unique<PointCloudDisplay>(cloud, *this);
  // The cloud takes over ownership below. The plain pointer stays valid, as moving the unique_ptr
  // does not move the display.
  PointCloudDisplay* shown = display.get();
  cloud.setDisplay(std::move(display));
  return shown;
}

void VolumeDesigner::dropDisplays() {
  // Goes through all versions, since a display may hang on a cloud that is not in the current one.
  for (oxaPointCloud* cloud :
       m_doc.session().model().objectsOf<oxaPointCloud>(Scope::AllVersions)) {
    if (PointCloudDisplay::of(*cloud)) cloud->setDisplay(nullptr);
  }
}

void VolumeDesigner::relinkDesignVolumes() {
  // A cloud read from a case brings a copy of its design volume, which the case also holds as an
  // object of its own: the cloud is to share that one, so that deleting it there deletes it here.
  oxaDocument& model = m_doc.session().model();
  for (oxaPointCloud* cloud : model.objectsOf<oxaPointCloud>(Scope::AllVersions)) {
    const oxaPolyData* kept = cloud->designVolume();
    if (!kept) continue;
    const int index = model.indexOfObject(model.findObjectByUuid(kept->ModelObjectId()));
    // Without a match in the case the cloud keeps the copy that it came with.
    if (index < 0) continue;
    if (auto shared = std::dynamic_pointer_cast<oxaPolyData>(model.m_object_table[index].m_object);
        shared && shared.get() != kept) {
      // This may free the old copy, so `kept` must not be used after it.
      cloud->setDesignVolume(std::move(shared));
    }
  }
}

void VolumeDesigner::startContour(const Point3d& origin, const Vec3d& normal) {
  // Goes through the command and not straight to createPointCloud, so the toolbars are refreshed
  // as well. The cloud is fetched again afterwards because making one can fail.
  if (!getPointCloud()) m_doc.executeCommand(VolumeEditNewVolume);
  oxaPointCloud* cloud = getPointCloud();
  if (!cloud) return;
  // The display has to hang on the cloud before the drawing begins, so that there is something to
  // show it.
  displayOf(*cloud);
  cloud->setCurrentPlane(origin.data(), Point3d(normal).data());
}

void VolumeDesigner::addContourPoint(const Point3d& point) {
  // Without a current cloud the point is dropped. startContour must have set the plane before.
  if (oxaPointCloud* cloud = getPointCloud()) cloud->addPoint(point, false);
}

int VolumeDesigner::finishContour(ViewType view) {
  oxaPointCloud* cloud = getPointCloud();
  if (!cloud) return -1;
  const int index = cloud->commitCurrentPlane(true);
  if (index < 0) {
    // A contour too short to keep still needs a redraw, as the slices may show its unfinished
    // line.
    m_doc.ui().request(Refresh::RenderSlices);
    return -1;
  }
  cloud->plane(index).viewType = static_cast<std::int32_t>(view);
  m_doc.session().SetModifiedFlag(true);
  // The command copies the nodes from the committed plane, so it must come after the commit. Its
  // first redo finds the contour by serial and does not add it twice; it only calls showContour,
  // which makes the editors and selects it.
  m_doc.workflow().getUndoStack().push(new oxaUndoInsertPointCloud(*this, *cloud, index, view));
  cloud->showIn3DView();
  return index;
}

// Unlike startContour this makes no cloud when there is none, but returns -1. From the commit on,
// the steps and their order are those of finishContour.
int VolumeDesigner::addContourFromCurve(const iTorv::NurbsSurf& curve, const Point3d& origin,
                                        const Vec3d& normal, ViewType view) {
  oxaPointCloud* cloud = getPointCloud();
  if (!cloud) return -1;
  displayOf(*cloud);
  const int index = cloud->addContourFromCurve(&curve, origin.data(), Point3d(normal).data());
  if (index < 0) return -1;
  cloud->plane(index).viewType = static_cast<std::int32_t>(view);
  m_doc.session().SetModifiedFlag(true);
  m_doc.workflow().getUndoStack().push(new oxaUndoInsertPointCloud(*this, *cloud, index, view));
  cloud->showIn3DView();
  return index;
}

void VolumeDesigner::showContour(oxaPointCloud& cloud, int plane, ViewType view) {
  if (PointCloudDisplay* display = displayOf(cloud)) {
    display->createContourWidgets(plane, contourView(view));
    for (oxaPointCloud* each : pointCloudsOf(m_doc.session().model())) {
      // Hides the editors of this cloud too, so enabling the one wanted has to come afterwards or
      // it would be hidden again.
      if (PointCloudDisplay* other = PointCloudDisplay::of(*each)) other->hideContourEditors();
    }
    display->enableContourWidget(plane);
  }
  // -1 must not be passed on: getPointCloud would read it as the current cloud, and the plane
  // would be selected in the wrong one.
  if (const int number = numberOf(cloud); number >= 0) selectPointCloudPlane(number, plane);
  m_doc.ui().request(Refresh::RenderAll);
}

void VolumeDesigner::contourRemoved() {
  m_doc.session().SetModifiedFlag(true);
  m_doc.ui().request(Refresh::MiddleToolbars | Refresh::RenderAll);
}

bool VolumeDesigner::focusOnPointCloudPlane() {
  oxaPointCloud* cloud = getPointCloud();
  const int selected = getCurrentPointCloudPlane();
  if (!cloud || selected < 0 || selected >= cloud->planeCount()) return false;
  const oxaPointCloud::pointsInPlane& plane = cloud->planes()[selected];
  const int count = plane.getNodeCount();
  if (count == 0) return false;
  Vec3d sum(0, 0, 0);
  // Points are summed as vectors from the origin. Nodes (0,0,5), (4,0,5), (4,4,5) and (0,4,5) give
  // (8,8,20), and divided by 4 the centre (2,2,5). It is the mean of the nodes, so closely spaced
  // nodes pull it their way. The check for no nodes above prevents a division by zero.
  for (int i = 0; i < count; ++i) sum += plane.getNodePosition(i) - Point3d(0, 0, 0);
  const Point3d centroid = Point3d(0, 0, 0) + sum / count;
  for (oxaPointCloud* each : pointCloudsOf(m_doc.session().model())) {
    if (PointCloudDisplay* display = PointCloudDisplay::of(*each)) display->hideContourEditors();
  }
  if (PointCloudDisplay* display = PointCloudDisplay::of(*cloud)) {
    display->enableContourWidget(selected);
  }
  // In the contour's own view the slice lies in its plane again, however the slices were turned.
  m_doc.sliceViews().turnSlicesOntoPlane(centroid, Vec3d(plane.normal),
                                         static_cast<ViewType>(plane.viewType));
  if (PointCloudDisplay* display = PointCloudDisplay::of(*cloud))
    display->markFocusedContour(selected);
  m_doc.ui().request(Refresh::RenderAll | Refresh::OrientationLabels);
  return true;
}

void VolumeDesigner::contourPicked(oxaPointCloud& cloud, int plane) {
  const int number = numberOf(cloud);
  if (number < 0) return;
  selectPointCloudPlane(number, plane);
  focusOnPointCloudPlane();
}

// An edit redraws the slices but does not rebuild the design volume, which stays as last computed.
void VolumeDesigner::contourEdited(oxaPointCloud&, int) {
  m_doc.session().SetModifiedFlag(true);
  m_doc.ui().request(Refresh::RenderSlices);
}

void VolumeDesigner::openEditor(bool on) {
  IApplicationServices& application = m_doc.application();
  // Set on closing as well as opening, even in a case without clouds; getPointCloud then still
  // finds none.
  m_current = 0;
  const std::vector<oxaPointCloud*> clouds = pointCloudsOf(m_doc.session().model());
  if (!on) {
    for (oxaPointCloud* cloud : clouds) {
      if (PointCloudDisplay* display = PointCloudDisplay::of(*cloud)) display->hideAllContours();
    }
    m_doc.window().showVolumeEditToolBar(false);
    application.startAutosaveTimer(false);
    return;
  }
  application.stopAutosaveTimer();
  m_doc.window().showVolumeEditToolBar(true);
  for (std::size_t i = 0; i < clouds.size(); ++i) {
    PointCloudDisplay* display = displayOf(*clouds[i]);
    oxaDocument& model = m_doc.session().model();
    const QColor colour = colourOfCloud(model, *clouds[i], static_cast<int>(i));
    // Writes the colour back, so one that came from the cloud's number is kept by the case from
    // now on.
    model.setObjectColor(clouds[i], ON_Color(colour.red(), colour.green(), colour.blue()));
    // Without slice views there is no display, and the cloud takes the colour itself.
    if (!display) {
      clouds[i]->setColour(colour);
      continue;
    }
    display->setColour(colour);
    display->hideContourEditors();
  }
  // Comes after the loop that hides all editors, so that the first cloud's first contour ends up
  // with the one in use.
  if (!clouds.empty()) {
    selectPointCloudPlane(0, 0);
    focusOnPointCloudPlane();
  }
}

void VolumeDesigner::addEditorCommand() {
  m_doc.commands().add({VolumeEdit,
                        [this](Command& command) {
                          // The process step is switched before the editor follows, because
                          // isEditing reads the step bar and not a flag of this class.
                          m_doc.workflow().openProcessStep(VolumeEdit, command.on);
                          openEditor(command.on);
                          m_doc.ui().request(Refresh::MiddleToolbars | Refresh::RenderAll);
                          return Ending::Finish;
                        },
                        [this] { return isEditing(); }});
}

std::unique_ptr<iTorv::NurbsSurf> VolumeDesigner::designVolumeOutlineAt(const Point3d& point,
                                                                        const Point3d& origin,
                                                                        const Vec3d& normal) const {
  std::unique_ptr<iTorv::NurbsSurf> best;
  // The search starts at the reach and the comparison is strict, so from outside an outline must
  // be nearer than 2 mm. The best is kept across all volumes, not for each one.
  double bestDistance = kOutlineReach;
  for (oxaPolyData* volume : model().findObjectsByName(kDesignVolumeName)) {
    const std::unique_ptr<CFlatMesh> mesh =
        polyDataToFlatMesh(volume->getMesh(), getObjectUserDataXform(volume));
    if (!mesh) continue;
    MeshFunctions::PlaneStack plane;
    plane.origin = Point3f(origin);
    plane.normal = Vec3f(normal.normalized());
    plane.stacking = plane.normal;
    for (std::unique_ptr<iTorv::NurbsSurf>& outline : planeCutPolylines(*mesh, plane, {}, true)) {
      // Fewer than three control points enclose no area.
      if (!outline || outline->getNumCtrlPtsU() < 3) continue;
      const double distance = signedDistanceToOutline(*outline, point, normal);
      // Inside counts as on it; of nested outlines the innermost wins.
      const double rank = distance < 0 ? -1 / (1 - distance) : distance;
      if (rank < bestDistance) {
        bestDistance = rank;
        best = std::move(outline);
      }
    }
  }
  return best;
}
