/*
 * Undoes and redoes the adding of one contour to a point cloud. The constructor copies the contour
 * and keeps the cloud's id; undo removes the plane, and a later redo appends it again from the
 * copy. Both do nothing if the cloud is not in the case.
 */
#include "planning/undo/undo_point_cloud.h"

#include <QCoreApplication>

#include "planning/volume_design/volume_designer.h"

oxaUndoInsertPointCloud::oxaUndoInsertPointCloud(VolumeDesigner& designer,
                                                 const oxaPointCloud& cloud, int index,
                                                 ViewType view)
    : m_designer(designer), m_cloud(cloud.ModelObjectId()), m_index(index) {
  setText(QCoreApplication::translate("InteractivePointSelection", "create point list"));
  if (cloud.planeCount() > 0) {
    const auto& drawn = cloud.planes()[index >= 0 && index < cloud.planeCount() ? index : 0];
    m_contour.point = drawn.point;
    m_contour.normal = drawn.normal;
    for (int i = 0; i < drawn.getNodeCount(); ++i)
      m_contour.nodes.push_back(drawn.getNodePosition(i));
  }
  m_contour.viewType = static_cast<std::int32_t>(view);
}

oxaPointCloud* oxaUndoInsertPointCloud::cloud() const {
  // By its id: the cloud may have left the case and come back as another object.
  for (oxaPointCloud* each : pointCloudsOf(m_designer.model())) {
    if (each->ModelObjectId() == m_cloud) return each;
  }
  return nullptr;
}

void oxaUndoInsertPointCloud::redo() {
  oxaPointCloud* target = cloud();
  if (!target) return;
  // The first redo finds the contour in the cloud already.
  if (m_index == target->planeCount()) target->appendPlane(m_index, m_contour);
  // With index 2, undo leaves two planes; the count then equals the index, so redo appends and
  // shows plane 2. If fewer planes are left, nothing is appended or shown.
  if (m_index < target->planeCount()) {
    m_designer.showContour(*target, m_index, static_cast<ViewType>(m_contour.viewType));
  }
}

void oxaUndoInsertPointCloud::undo() {
  oxaPointCloud* target = cloud();
  // The designer is told only if a plane was really removed.
  if (target && target->removePlane(m_index)) m_designer.contourRemoved();
}
