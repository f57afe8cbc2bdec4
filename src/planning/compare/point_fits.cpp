// The fits that the picked points feed: the rough fit of a comparison surface by point pairs, and
// the fine fits onto the CT or the reference surface.

#include "planning/compare/picked_points.h"
#include "planning/compare/point_picking.h"

#include <vtkActor.h>
#include <vtkPolyData.h>
#include <vtkRenderer.h>

#include <QCoreApplication>
#include <algorithm>
#include <map>

#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "dialogs/registration/vc_points_dialog.h"
#include "kernel/base/log.h"
#include "kernel/mesh/flat_mesh.h"
#include "planning/alignment/scan_alignment.h"
#include "planning/objects/case_objects.h"
#include "planning/objects/undo_xform.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/workflow/workflow.h"
#include "registration/mesh_fit.h"
#include "registration/point_list_fit.h"
#include "support/prompts/user_prompts.h"
#include "views/view.h"

namespace {

using enum oxaGuiCommand;

// Free functions have no translation context of their own, so the caller names it; without a
// translation the source text comes back.
QString tr(const char* context, const char* text) {
  return QCoreApplication::translate(context, text);
}

// The matrix may be a temporary: it lives until the constructor has copied its values.
ON_Xform xformOf(const C3DTransformation& motion) { return ON_Xform(motion.getMatrix4x4().data()); }

}  // namespace

// Six picks are the least that can give three on each of two surfaces. The count alone does not
// ensure that split: five on one and one on the other pass here, and the fit has to turn them
// down.
void PointPicking::fitSurfaceToReference() {
  if (!m_dialog || m_dialog->pickedPoints().size() < 6) return;
  const std::vector<CPointOnMesh>& picks = m_dialog->pickedPoints();
  oxaPolyData* reference = nullptr;
  for (oxaPolyData* surface : findVcSurfaces(m_doc))
    if (surface->getMesh() && getObjectUserDataNumber(surface) == 1) reference = surface;

  // The mesh pointers serve only as identities, to tell how many different surfaces were picked.
  // The fit needs exactly two, so a stray pick on a third mesh leaves compared null and nothing is
  // moved.
  std::map<const vtkPolyData*, int> perMesh;
  for (const CPointOnMesh& pick : picks) ++perMesh[pick.getPolyData()];
  oxaPolyData* compared = nullptr;
  if (reference && perMesh.size() == 2) {
    for (const auto& [mesh, count] : perMesh)
      if (mesh != reference->getMesh()) compared = findObjectByPolyData(m_doc, mesh);
  }
  if (reference && compared && compared != reference) {
    std::vector<Point3d> onReference, onCompared;
    // One world point per pick, in the same order, so that index i below means the same pick in
    // both lists.
    const std::vector<Point3d> world = worldPointsOf(picks);
    for (std::size_t i = 0; i < picks.size(); ++i)
      (picks[i].getPolyData() == reference->getMesh() ? onReference : onCompared)
          .push_back(world[i]);
    const auto fit = vertexListToSurfaceBestFit(onReference, onCompared, true);
    const C3DTransformation motion = fit ? fit->motion : C3DTransformation();
    if (!fit) {
      m_doc.prompts().infoSlot(
          tr("VC", "The rough fit needs at least three points on each surface, not all on a line."),
          tr("VC", "VC Rough fit"), true);
    }
    // The fit may have paired them otherwise; the residuals are those of the picking order.
    for (std::size_t i = 0; i < std::min(onReference.size(), onCompared.size()); ++i) {
      // With four points on the reference and three on the other surface, three residuals are
      // written; the unpaired point is left out.
      logfile::diagnostics() << "residual " << i << " = "
                             << distanceBetween(motion.transformVertex(onCompared[i]),
                                                onReference[i])
                             << '\n';
    }
    const ON_Xform before = getObjectUserDataXform(compared);
    // The motion was found between world points, where the surface's present transformation is
    // already applied. It therefore goes on the left of before, to act after it; the other way
    // round it would act in the mesh's own coordinates.
    m_doc.workflow().pushUndoCommand(std::make_unique<oxaUndoXForm>(
        m_doc, compared->ModelObjectId(), before, xformOf(motion) * before));
  }
  m_doc.sliceViews().resetViewCameras(true);
  m_doc.ui().request(Refresh::RenderAll);
}

// The automatic fit works without picks and returns before the dialog is disabled. Otherwise a
// given object is fitted by the alignment with the picked points, and without an object the kind
// of process decides which surfaces are fitted to each other.
void PointPicking::fineFitSurface(oxaPolyData* object, bool autoFit) {
  if (!m_dialog) return;
  if (autoFit) {
    m_doc.alignment().createFitJob(object);
    return;
  }
  if (m_dialog->pickedPoints().size() < 2) return;
  // The dialog takes no clicks while the fit runs.
  m_dialog->setEnabled(false);
  if (object) {
    // A refusal is reported only if no fit is current; with one there, the call ends without a
    // message.
    if (!m_doc.alignment().createFitJob(object, worldPointsOf(m_dialog->pickedPoints())) &&
        !m_doc.alignment().currentFit()) {
      m_doc.prompts().infoSlot(tr("Message",
                                  "The surface cannot be fitted: the case needs a CT volume and "
                                  "the surface a mesh."),
                               {}, true);
    }
  } else if (m_doc.workflow().isProcessType(kVolumeCompare)) {
    fineFitComparison();
  } else {
    fineFitShownSurfaces();
  }
  // The helpers return here from their early exits too, so this one line enables the dialog again
  // for all of them. The pointer is tested anew in case the dialog went away during the calls
  // above.
  if (m_dialog) m_dialog->setEnabled(true);
}

namespace {

// The surface's transformation goes into the copy, so the mesh lies where the picked world points
// lie and the fit's motion is one in world coordinates. The result is null where the conversion
// gives no mesh; both callers test for it.
std::unique_ptr<CFlatMesh> workingMesh(const oxaPolyData* surface) {
  auto mesh = polyDataToFlatMesh(surface->getMesh(), getObjectUserDataXform(surface));
  if (mesh) mesh->buildSpatialHash(350, -1);
  return mesh;
}

}  // namespace

// Fits the one visible comparison surface to the visible reference, which is the surface numbered
// 1.
void PointPicking::fineFitComparison() {
  oxaPolyData* first = nullptr;
  oxaPolyData* second = nullptr;
  if (!findVisibleVcSurfaces(m_doc, first, second)) {
    m_doc.prompts().infoSlot(
        tr("VC", "please make sure exactly one mesh and the reference mesh are visible."), {},
        true);
    return;
  }
  // The two visible surfaces come in the order of the collection, so the reference may be either
  // of them.
  oxaPolyData* reference = getObjectUserDataNumber(first) == 1    ? first
                           : getObjectUserDataNumber(second) == 1 ? second
                                                                  : nullptr;
  if (!reference) {
    m_doc.prompts().infoSlot(tr("VC", "please make sure the reference surface 1 is visible."), {},
                             true);
    return;
  }
  oxaPolyData* compared = reference == first ? second : first;
  // The surface about to move is unlocked before the fit starts, and stays so where the fit finds
  // nothing.
  m_doc.objects().setPositionLocked(compared, false);
  m_doc.selection().updateObjectMoveHandles(compared, false);
  const auto referenceMesh = workingMesh(reference);
  const auto comparedMesh = workingMesh(compared);
  if (!referenceMesh || !comparedMesh) return;
  const std::vector<Point3d> points = worldPointsOf(m_dialog->pickedPoints());
  const auto fit = fitMeshAtReferencePoints(*referenceMesh, *comparedMesh, points,
                                            kVolumeCompareHitDistanceLimit);
  if (!fit) {
    m_doc.prompts().infoSlot(
        tr("VC",
           "The surfaces could not be fitted: too few places near the points lie on both. "
           "Place the surfaces roughly first."),
        {}, true);
    return;
  }
  const ON_Xform before = getObjectUserDataXform(compared);
  m_doc.workflow().pushUndoCommand(std::make_unique<oxaUndoXForm>(
      m_doc, compared->ModelObjectId(), before, xformOf(fit->motion) * before));
  // Four significant digits: 0.123456 is shown as 0.1235.
  m_dialog->showRmsInfo(QByteArray::number(fit->rms, 'g', 4));
}

void PointPicking::fineFitShownSurfaces() {
  CTarveluneView* view = m_doc.sliceViews().getVolumeView();
  vtkRenderer* renderer = view ? view->getRenderer() : nullptr;
  const std::vector<oxaPolyData*> surfaces = findVcSurfaces(m_doc);
  std::vector<oxaPolyData*> shown;
  for (oxaPolyData* surface : surfaces) {
    vtkActor* actor = viewActorOf(surface);
    if (renderer && actor && renderer->HasViewProp(actor) && actor->GetVisibility())
      shown.push_back(surface);
  }
  // A lone surface has no partner to be fitted to, so it goes to the alignment as a fit job with
  // the picks. If the case holds two and only one is shown, this branch is passed over and the
  // call ends below with a log line.
  if (shown.size() == 1 && surfaces.size() == 1) {
    m_doc.alignment().createFitJob(shown.front(), worldPointsOf(m_dialog->pickedPoints()));
    return;
  }
  if (shown.size() != 2) {
    logfile::diagnostics() << "Mesh Selection must contain at least 2 meshes\n";
    return;
  }
  // The first stays, the second is moved onto it near the picked points.
  m_doc.objects().setPositionLocked(shown[0], true);
  // Both surfaces get their handles updated, since the lock of the first has just changed.
  for (oxaPolyData* surface : shown) m_doc.selection().updateObjectMoveHandles(surface, false);
  const auto referenceMesh = workingMesh(shown[0]);
  const auto movingMesh = workingMesh(shown[1]);
  if (!referenceMesh || !movingMesh) return;
  // Outside a comparison the surfaces lie close: a place farther off is some other part of the jaw.
  const auto fit = fitMeshAtReferencePoints(
      *referenceMesh, *movingMesh, worldPointsOf(m_dialog->pickedPoints()), kHitDistanceLimit);
  if (!fit) return;
  const ON_Xform before = getObjectUserDataXform(shown[1]);
  // As in the comparison, the world motion stands left of the old transformation, and the change
  // goes through an undo step.
  m_doc.workflow().pushUndoCommand(std::make_unique<oxaUndoXForm>(
      m_doc, shown[1]->ModelObjectId(), before, xformOf(fit->motion) * before));
}
