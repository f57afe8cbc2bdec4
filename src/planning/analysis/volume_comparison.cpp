/*
 * Provides the commands for comparing surfaces with one another: importing them, stepping through
 * them and analysing a picked region. An import adds a numbered surface, and the first one in a
 * comparison case also sets up the views and becomes the locked reference. For the analysis, the
 * picked points and the settings of the points dialog go into a VCAnalyseRecord, which
 * summariseVCSurfaceComparisons evaluates on world-space meshes of the visible surfaces. The
 * results return as layer surfaces in the document, as text in the dialog and on the clipboard
 * and, for exactly two surfaces, as colours in the volume view.
 */
#include "planning/analysis/volume_comparison.h"

#include <vtkActor.h>
#include <vtkPolyData.h>
#include <vtkRenderer.h>

#include <QCoreApplication>
#include <QDateTime>
#include <iostream>
#include <memory>

#include "analysis/comparison_summary.h"
#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "dialogs/registration/vc_points_dialog.h"
#include "implants/implant.h"
#include "planning/case/case_loading.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/commands/command_router.h"
#include "planning/compare/picked_points.h"
#include "planning/compare/point_picking.h"
#include "planning/display/display_state.h"
#include "planning/import/importers.h"
#include "planning/objects/case_objects.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/process_steps.h"
#include "planning/workflow/workflow.h"
#include "support/gui/clipboard.h"
#include "support/gui/waiting.h"
#include "support/prompts/user_prompts.h"
#include "views/overlays/distance_legend.h"
#include "views/view.h"
#include "widgets/camera/arcball_style.h"

namespace {

using enum oxaGuiCommand;

QString tr(const char* context, const char* text) {
  return QCoreApplication::translate(context, text);
}

constexpr int kComparisonSurfacePolygons = 150000;
// The views of a case without a volume, as after loading one.
constexpr int kViewsWithoutVolume = 5;
constexpr int kSurfaceMode = 2;

// A surface without an actor counts as hidden, so it stays out of the comparison just like one
// that the user has switched off.
bool isShown(const oxaPolyData* surface) {
  vtkActor* actor = viewActorOf(surface);
  return actor && actor->GetVisibility();
}

// Applies the object's transform to the copy, so that surfaces moved separately are compared where
// they stand in the case. Null for a missing object or one without a mesh.
std::unique_ptr<CFlatMesh> worldMeshOfObject(const oxaPolyData* object) {
  if (!object || !object->getMesh()) return nullptr;
  return polyDataToFlatMesh(object->getMesh(), getObjectUserDataXform(object));
}

}  // namespace

// The registered handlers capture this object, so it has to live as long as the router may call
// them.
VolumeComparison::VolumeComparison(CTarveluneDoc& doc) : m_doc(doc) { addCommands(); }

void VolumeComparison::addCommands() {
  CommandRouter& commands = m_doc.commands();
  commands.add({VCSurfaces,
                [this](Command& command) {
                  m_doc.workflow().closeCurrentGuiCommand(VCSurfaces);
                  m_doc.help().hideHelpWindow();
                  // Moving the surfaces is tied to this step: entering it gives the permission and
                  // leaving it takes the permission back.
                  m_doc.display().setMoveVCSurfaceAllowed(command.on);
                  m_doc.stepBar().showSubmenuForCommand(VCSurfaces, command.on, false);
                  // On leaving, a points dialog that is still open gets its list made anew, and
                  // the return skips the slice mode and help, which belong to entering.
                  if (!command.on) {
                    if (DlgVCPoints* points = m_doc.pointPicking().pointDialog();
                        points && points->isVisible())
                      points->createPointList();
                    return Ending::Finish;
                  }
                  m_doc.sliceViews().setSliceViewMode(kAlongObject, true);
                  if (!findVcSurfaces(m_doc).empty()) {
                    m_doc.help().showHelpIfEnabled(VCSurfaces);
                    m_doc.ui().request(Refresh::MiddleToolbars);
                  }
                  return Ending::Finish;
                },
                [this] { return m_doc.stepBar().getActiveCommand() == VCSurfaces; }});

  using Step = bool (Selection::*)(const oxaPolyData*, bool);
  // The four stepping commands differ just in the kind of surface, the Selection method and
  // whether the 3D view is redrawn, so one helper registers them all.
  const auto addStepping = [&](oxaGuiCommand id, bool (*isKind)(const ON_Object*), Step step,
                               bool render3D) {
    // These values are captured by copy because the handler runs long after addCommands has
    // returned.
    commands.add({id, [this, isKind, step, render3D](Command&) {
                    oxaPolyData* active = m_doc.selection().getActivePolyData();
                    // Stepping starts from the active object, so nothing happens unless that
                    // object is of the kind this command steps through.
                    if (!active || !isKind(active)) return Ending::Finish;
                    // The method pointer is called on the current selection. Its result decides
                    // about the refresh, so a step that led nowhere redraws nothing.
                    if ((m_doc.selection().*step)(active, true)) {
                      m_doc.ui().request(Refresh::OrientationLabels | Refresh::MiddleToolbars |
                                         Refresh::RenderSlices);
                      m_doc.help().hideHelpWindow();
                      if (render3D) m_doc.ui().request(Refresh::Render3D);
                    }
                    return Ending::Finish;
                  }});
  };
  addStepping(VCSurfaceActivateNext, isVCSurface, &Selection::activateNextVCSurface, false);
  addStepping(VCSurfaceActivatePrev, isVCSurface, &Selection::activatePreviousVCSurface, false);
  // Unlike the two commands above, stepping through the analysis surfaces also asks for a redraw
  // of the 3D view.
  addStepping(VCSurfaceAnalyseActivateNext, isVCSurfaceAnalyse,
              &Selection::activateNextVCSurfaceAnalyse, true);
  addStepping(VCSurfaceAnalyseActivatePrev, isVCSurfaceAnalyse,
              &Selection::activatePreviousVCSurfaceAnalyse, true);

  commands.add({VCSurfacesImport, [this](Command&) {
                  importSurface();
                  return Ending::Finish;
                }});

  // Follows the pattern of the surfaces step, but leaves the slice mode and the permission to move
  // surfaces untouched.
  commands.add({VCAnalyse,
                [this](Command& command) {
                  m_doc.workflow().closeCurrentGuiCommand(VCAnalyse);
                  m_doc.help().hideHelpWindow();
                  m_doc.stepBar().showSubmenuForCommand(VCAnalyse, command.on, false);
                  if (command.on) {
                    m_doc.ui().request(Refresh::MiddleToolbars);
                  } else if (DlgVCPoints* points = m_doc.pointPicking().pointDialog();
                             points && points->isVisible()) {
                    points->createPointList();
                  }
                  return Ending::Finish;
                },
                [this] { return m_doc.stepBar().getActiveCommand() == VCAnalyse; }});

  commands.add(
      {VCAnalyseDefineRegionDoAnalyse, [this](Command&) {
         if (!defineAnalyseRegion()) {
           m_doc.prompts().show(
               {.text = tr("VCAnalyse",
                           "Please ensure that two volume surfaces to compare are visible."),
                .title = tr("VCAnalyse", "Analyse region")});
         }
         return Ending::Finish;
       }});
}

bool VolumeComparison::importSurface() {
  Selection& selection = m_doc.selection();
  oxaPolyData* before = selection.getActivePolyData();
  // Counted before the import, since the number serves twice: it gives the new name, so two
  // existing surfaces lead to "VCSurface-3", and zero marks the first import further down.
  const auto count = static_cast<int>(findVcSurfaces(m_doc).size());
  if (!m_doc.importers().importMeshFile(QString("VCSurface-%1").arg(count + 1),
                                        kComparisonSurfacePolygons))
    return false;
  // The object that was active before the import is given its active state again; a failed import
  // has already returned by then.
  if (before) selection.setObjectActiveState(before, true, true, false);
  CaseSession& session = m_doc.session();
  // Done for the first surface of a comparison case alone; later imports keep the views as they
  // are.
  if (count == 0 && m_doc.workflow().isProcessType(kVolumeCompare)) {
    m_doc.sliceViews().setUpViewsWithoutVolume();
    m_doc.loading().setupAfterLoad(kViewsWithoutVolume);
    session.setActiveMode(kSurfaceMode, false, true);
    m_doc.window().updateGuiForState();
  }
  // A case that has no path yet gets a name made of the UTC time down to the millisecond, so that
  // cases started one after another get different names. An existing path is kept.
  if (session.getFilePath().isEmpty()) {
    session.setFilePath("VolCF-" +
                        QDateTime::currentDateTimeUtc().toString("yyyy-MM-dd--hh-mm-ss-zzz") +
                        "-vol.oxa");
  }
  // The first surface is the reference for those that follow, so its position is locked. The test
  // of the count keeps later imports from locking it again after the user has released it.
  if (oxaPolyData* reference = findVCSurface(session, 1); count == 0 && reference) {
    m_doc.objects().setPositionLocked(reference, true);
    if (CTarveluneView* view = m_doc.sliceViews().getVolumeView()) {
      if (auto* arcball = view->getArcballStyle()) arcball->resetRotation();
    }
  }
  if (oxaPolyData* active = selection.getActivePolyData())
    selection.activateObject(active, true, true);
  m_doc.ui().request(Refresh::MiddleToolbars);
  m_doc.sliceViews().resetViewCameras(false);
  m_doc.ui().request(Refresh::RenderAll);
  return true;
}

bool VolumeComparison::defineAnalyseRegion() {
  DlgVCPoints* dialog = m_doc.pointPicking().pointDialog();
  if (!dialog) return false;
  // Three points are the fewest that can enclose an area. This and the other checks come before
  // any question or computation.
  if (dialog->pickedPoints().size() < 3) {
    std::cout << "Select at least 3 points covering a region of interest\n";
    return false;
  }
  VCAnalyseRecord record;
  // The return value tells whether the rectangle applies, while its width and height are written
  // straight into the record; the disk radius below works the same way.
  record.useRectangle = dialog->getAnalyseRange(record.rectWidth, record.rectHeight);
  record.useDisk = dialog->getAnalyseDistance(record.diskRadius);
  record.smoothBoundary = dialog->isSmoothCurve();
  record.exactBoundary = dialog->isExactBoundary();
  for (const Point3d& point : worldPointsOf(dialog->pickedPoints()))
    record.regionPoints.emplace_back(point);

  std::vector<oxaPolyData*> shown = findVcSurfaces(m_doc);
  // Hidden surfaces are dropped before the count, so the user chooses what is compared by showing
  // and hiding surfaces.
  std::erase_if(shown, [](const oxaPolyData* surface) { return !isShown(surface); });
  if (shown.size() < 2) return false;
  record.twoSurfaces = shown.size() == 2;

  // The question is put only when there is exactly one implant, as otherwise it would not be clear
  // whose axis is meant.
  if (const auto implants = m_doc.objects().getImplantList(); implants.size() == 1) {
    const auto answer = m_doc.prompts().show(
        {.text = tr("VCAnalyse",
                    "Should the direction of projection be perpendicular to the implant axis?"),
         .icon = QMessageBox::Question,
         .buttons = QMessageBox::Yes | QMessageBox::No});
    if (answer.button == QMessageBox::Yes) {
      // Transformed as a vector, the axis follows the implant's rotation and not its position. Any
      // answer but Yes leaves the record's projection axis as it was.
      const ON_3dVector axis = implants.front()->getPlacement() * ON_3dVector(0, 0, 1);
      record.projectionAxis = Vec3d(axis.x, axis.y, axis.z);
    }
  }

  const CWaitCursor wait;
  // This list owns the meshes, while the entries of surfaces merely point to them. It has to
  // outlive the call below; its growth does no harm, since the meshes themselves stay where they
  // are.
  std::vector<std::unique_ptr<CFlatMesh>> meshes;
  std::vector<NumberedSurface> surfaces;
  for (const oxaPolyData* surface : shown) {
    meshes.push_back(worldMeshOfObject(surface));
    surfaces.push_back({getObjectUserDataNumber(surface), meshes.back().get()});
  }
  const std::vector<ComparedPair> pairs = summariseVCSurfaceComparisons(record, surfaces);
  for (const ComparedPair& pair : pairs) {
    // A pair may come back without a comparison; it is skipped here because both functions below
    // dereference it unchecked.
    if (!pair.comparison) continue;
    // The volume view shows one set of distances at a time, so colours are left to the case of two
    // surfaces, whereas layers are added for any number.
    if (record.twoSurfaces) showDistances(pair);
    addLayerSurface(pair);
  }
  // Read after the summary call, which receives the record and fills in its report.
  const std::string report = record.report.str();
  dialog->setInfoText(QByteArray::fromStdString(report));
  copyTextToClipboard(report, false);
  m_doc.pointPicking().removeRegionLine();
  m_doc.ui().request(Refresh::Render3D);
  return true;
}

void VolumeComparison::showDistances(const ComparedPair& pair) {
  CTarveluneView* view = m_doc.sliceViews().getVolumeView();
  DlgVCPoints* dialog = m_doc.pointPicking().pointDialog();
  if (!view || !dialog) return;
  const SurfaceComparison& result = *pair.comparison;
  DistanceLegendData data{result.minimum, result.maximum, result.distances};
  // The limits start as the smallest and largest distance found and are passed to the dialog by
  // reference, so it can put the user's own range in their place.
  dialog->getColourRange(data.rangeMin, data.rangeMax);
  CFlatMesh shown = result.patch;
  // The colours lie on the reference patch or, if the dialog says otherwise, on the compared
  // surface. For that, each vertex of the copy moves to its projected point with the same index,
  // so the order of the distances still fits.
  if (!dialog->isColourReference()) {
    for (int vertex = 0; vertex < shown.getNumberOfVertices(); ++vertex)
      shown.setVertex(vertex, result.projected[vertex]);
  }
  updateDistanceColorLegend(*view, meshToPolyData(&shown), data);
}

void VolumeComparison::addLayerSurface(const ComparedPair& pair) {
  // One more than the analysis surfaces already present: with three of them the new layer becomes
  // "VCSurface-Analyse-4".
  const auto number = static_cast<int>(collectVCSurfaces(m_doc.session(), true).size()) + 1;
  oxaPolyData* layer = m_doc.objects().addPolyData(meshToPolyData(&pair.comparison->layer),
                                                   QString("VCSurface-Analyse-%1").arg(number));
  if (!layer) return;
  // Records which two surfaces the layer came from, reference first: surfaces 1 and 2 give
  // "surfaces-compared= (1,2)".
  setAttribute(layer, QString("surfaces-compared= (%1,%2)").arg(pair.reference).arg(pair.compared),
               "VC-compared-pairs");
  layer->touch();
  m_doc.ui().request(Refresh::MiddleToolbars);
}
