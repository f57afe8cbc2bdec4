/*
 * Turns the user's drags on a slice line into moves and rotations of the slice planes, and tells
 * the line widgets which state to draw. A drag opens with `beginDrag`, which measures how far the
 * mouse is from the plane; `pushSlice` adds that distance to later positions, while
 * `turnOtherSlices` rotates the planes and drops it; `endDrag` clears the dragging flag in
 * `SliceViews`. Planes, options and undo are reached through the document, and between calls this
 * class keeps just that distance.
 */
#include "planning/views/slice_line_drag.h"

#include "kernel/base/numeric.h"
#include "kernel/base/projections.h"
#include "planning/case/case_session.h"
#include "planning/refresh_queue.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/views/undo_spline_op.h"
#include "planning/workflow/workflow.h"
#include "views/view.h"
#include "widgets/image/image_viewer.h"

SliceLineState SliceLineDrag::sliceLineState() const {
  const CaseOptions& options = m_doc.session().options();
  SliceLineState state;
  state.alongSpline = options.m_nSliceViewMode == kAlongSpline;
  state.labelled = options.m_bShowOrientationLabels;
  if (const auto handles = m_doc.sliceViews().arch().splineHandles()) {
    state.archInside = ((*handles)[0] + (*handles)[1] + (*handles)[2]) / 3;
  }
  // The rotation flags are not read for this process, so the mode stays at its default.
  if (options.m_nProcessType == kSurfaceExtraction) return state;
  if (options.m_bRotationMode) state.rotationMode = RotationMode::RotateSliceViews;
  // Tested last, so it wins when both flags are set.
  if (options.m_bShowImplicitPlanes) state.rotationMode = RotationMode::RotateOcclusionPlane;
  return state;
}

void SliceLineDrag::beginDrag(ViewType slice, const Point3d& cursor) {
  oxaImageViewer& viewer = *m_doc.sliceViews().getViewByType(slice)->getImageViewer();
  viewer.UpdateSliceRange();
  viewer.GetSlice();
  m_grip = {};
  if (!viewer.showsPanorama()) {
    // Just the part along the normal: with normal (0,0,1), centre (0,0,10) and cursor (5,5,8) the
    // grip is (0,0,2), so the first push keeps the plane at 10.
    m_grip = projectOntoAxis(viewer.GetPlaneCenter() - cursor, viewer.GetPlaneNormal());
  }
  m_doc.sliceViews().setDragging(true);
}

bool SliceLineDrag::pushSlice(ViewType owner, ViewType slice, const Point3d& last,
                              const Point3d& cursor) {
  SliceViews& views = m_doc.sliceViews();
  CTarveluneView& view = *views.getViewByType(slice);
  const oxaImageViewer& viewer = *view.getImageViewer();
  const auto onCurve = viewer.getPanoramaPoint();
  if (!onCurve) return views.showSlice(view, viewer.getSliceIndexFromPoint(cursor + m_grip));

  // The coronal plane turns with the cross-section, so there only the mouse's way counts.
  const bool relative = owner == ViewType::Coronal && !views.getPanoramaView();
  return pushCrossSection(view, relative ? *onCurve + (cursor - last) : cursor);
}

bool SliceLineDrag::pushCrossSection(CTarveluneView& sagittal, const Point3d& target) {
  SliceViews& views = m_doc.sliceViews();
  const oxaImageViewer& viewer = *sagittal.getImageViewer();
  if (!views.showSlice(sagittal, viewer.getSliceIndexFromPoint(target))) return false;
  views.restoreCrossSectionRotation();
  return true;
}

bool SliceLineDrag::turnOtherSlices(ViewType owner, double angle) {
  SliceViews& views = m_doc.sliceViews();
  const Vec3d axis = views.getViewByType(owner)->getImageViewer()->GetPlaneNormal();
  // Turning about the owner's own normal leaves that plane's orientation as it was while the other
  // two swing.
  views.applySlicePlaneRotation(RotationMatrix(axis, angle));
  // The line has come to the mouse.
  m_grip = {};
  return true;
}

bool SliceLineDrag::rotateByHandle(ViewType owner, double angle, bool finely) {
  if (sliceLineState().rotationMode == RotationMode::RotateSliceViews) {
    // Whole tenths of a degree: a 6 degree turn gives 60, or 20 when fine; under half a tenth
    // rounds to 0 and no command is run.
    const int tenths = static_cast<int>(std::lround(10 * angle / degToRad(1.0) / (finely ? 3 : 1)));
    if (tenths != 0) m_doc.executeCommand(oxaGuiCommand::RotViewsAroundZ, tenths);
    return tenths != 0;
  }
  if (finely) angle /= 10;
  if (std::abs(angle) <= 0.001) return false;
  const Vec3d axis = m_doc.sliceViews().getViewByType(owner)->getImageViewer()->GetPlaneNormal();
  m_doc.workflow().pushUndoCommand(std::make_unique<oxaUndoSplineOp>(m_doc, axis, angle));
  return true;
}

void SliceLineDrag::dragRested() {
  m_doc.sliceViews().arch().alignBitePlaneToSliceCrossing();
  m_doc.sliceViews().updatePlanesInVolumeView();
}

void SliceLineDrag::endDrag() { m_doc.sliceViews().setDragging(false); }
