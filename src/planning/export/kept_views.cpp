#include "planning/export/kept_views.h"

#include <vtkCamera.h>
#include <vtkParametricSpline.h>
#include <vtkRenderer.h>

#include <algorithm>

#include "casefile/objects/poly_data.h"
#include "implants/implant.h"
#include "planning/case/case_session.h"
#include "planning/commands/command_router.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "views/view.h"
#include "views/view_group.h"
#include "widgets/image/image_plane_widget.h"
#include "widgets/image/image_viewer.h"

KeptViews::KeptViews(CTarveluneDoc& doc)
    : m_doc(doc), m_mode(doc.session().options().m_nSliceViewMode) {
  SliceViews& views = doc.sliceViews();
  if (views.hasViews()) {
    for (CTarveluneView* view : views.group().sliceViews()) {
      oxaImageViewer& viewer = *view->getImageViewer();
      m_slices.push_back({.view = view,
                          .plane = viewer.GetImagePlaneWidget()->getRectangle(),
                          .normal = viewer.GetPlaneNormal(),
                          .flipped = viewer.isPlaneNormalFlipped(),
                          .panorama = viewer.showsPanorama(),
                          .layer = viewer.getCurrentSlice(),
                          .curve = viewer.getPanoramaSpline(),
                          .position = viewer.getPanoramaPosition(),
                          .pathPoint = viewer.getPanoramaPoint()});
    }
    for (CTarveluneView* view : {views.getVolumeView(), views.getAxialView(),
                                 views.group().getCoronalView(), views.getSagittalView()}) {
      if (!view) continue;
      auto camera = vtkSmartPointer<vtkCamera>::New();
      camera->DeepCopy(view->getRenderer()->GetActiveCamera());
      m_cameras.emplace_back(view, camera);
    }
  }
  const Selection& selection = doc.selection();
  m_chosen = selection.getExplicitlyActiveObject();
  oxaPolyData* surface = selection.getActivePolyData();
  oxaImplant* implant = selection.getActiveImplant();
  if (surface) m_lastActivated.push_back(surface);
  if (implant) m_lastActivated.push_back(&implant->mesh);
  std::ranges::sort(m_lastActivated, {}, &oxaPolyData::activationTime);
}

KeptViews::~KeptViews() {
  restoreSelection();
  SliceViews& views = m_doc.sliceViews();
  if (m_doc.session().options().m_nSliceViewMode != m_mode) {
    m_doc.session().options().m_nSliceViewMode = m_mode;
    m_doc.commands().updateUiAfterCommand(oxaGuiCommand::SurfAlongImplant, false);
  }
  if (!views.hasViews()) return;
  for (const Slice& slice : m_slices) restoreSlice(slice);
  for (const auto& [view, camera] : m_cameras) {
    vtkCamera& active = *view->getRenderer()->GetActiveCamera();
    active.DeepCopy(camera);
    // A copy leaves the camera's time as it was, and the renderer would keep mapping the world to
    // the screen through the pictures' camera: the slice lines would be laid out from there.
    active.Modified();
    view->getRenderer()->ResetCameraClippingRange();
  }
  views.planesMoved();
}

// Chosen again, or activated again in the order they were and then let go, without the slices
// following.
void KeptViews::restoreSelection() {
  Selection& selection = m_doc.selection();
  for (oxaPolyData* object : m_lastActivated) object->touch();
  if (!m_chosen) {
    selection.deactivate();
  } else if (m_chosen != selection.getExplicitlyActiveObject()) {
    selection.activateModelObject(m_chosen, false, false);
  }
}

void KeptViews::restoreSlice(const Slice& slice) {
  oxaImageViewer& viewer = *slice.view->getImageViewer();
  if (viewer.getPanoramaSpline() != slice.curve) viewer.attachPanoramaCurve(slice.curve);
  // The pictures move the panorama's layer through each implant: it goes back to where the user
  // left it, beside the curve as often as on it.
  if (slice.panorama) {
    if (viewer.showsPanorama()) viewer.SetSlice(slice.layer, true);
    return;
  }
  viewer.setPlaneNormal(slice.normal, slice.flipped);
  viewer.GetImagePlaneWidget()->setRectangle(slice.plane);
  viewer.UpdateSliceRange();
  if (slice.curve) {
    viewer.setPanoramaSlicePosition(slice.position, false);
    // Where the slices cross it, which a plane laid through a point may put beside the path.
    if (slice.pathPoint) viewer.setPanoramaPoint(*slice.pathPoint);
  } else {
    viewer.GetSlice();
  }
}
