#include "planning/volume_design/undo_point_cloud.h"

#include <QCoreApplication>

#include "planning/volume_design/volume_designer.h"

oxaUndoInsertPointCloud::oxaUndoInsertPointCloud(VolumeDesigner& designer,
                                                 const oxaPointCloud& cloud, int index,
                                                 ViewType view)
    : m_designer(designer), m_cloud(cloud.ModelObjectId()) {
  setText(QCoreApplication::translate("InteractivePointSelection", "create point list"));
  if (cloud.planeCount() > 0) {
    const auto& drawn = cloud.planes()[index >= 0 && index < cloud.planeCount() ? index : 0];
    m_contour.point = drawn.point;
    m_contour.normal = drawn.normal;
    m_contour.serial = drawn.serial;
    for (int i = 0; i < drawn.getNodeCount(); ++i)
      m_contour.nodes.push_back(drawn.getNodePosition(i));
  }
  m_contour.viewType = static_cast<std::int32_t>(view);
}

namespace {

// By its id: the cloud may have left the case and come back as another object.
oxaPointCloud* cloudById(const VolumeDesigner& designer, const ON_UUID& id) {
  for (oxaPointCloud* each : pointCloudsOf(designer.model())) {
    if (each->ModelObjectId() == id) return each;
  }
  return nullptr;
}

}  // namespace

oxaPointCloud* oxaUndoInsertPointCloud::cloud() const { return cloudById(m_designer, m_cloud); }

void oxaUndoInsertPointCloud::redo() {
  oxaPointCloud* target = cloud();
  if (!target) return;
  // The first redo finds the contour in the cloud already; a later one puts it back at the end.
  int index = target->indexOfPlane(m_contour.serial);
  if (index < 0 && target->appendPlane(target->planeCount(), m_contour))
    index = target->planeCount() - 1;
  if (index >= 0) m_designer.showContour(*target, index, static_cast<ViewType>(m_contour.viewType));
}

void oxaUndoInsertPointCloud::undo() {
  // By the contour and not by its index: the panel's delete may have moved it or taken it out.
  oxaPointCloud* target = cloud();
  if (!target) return;
  const int index = target->indexOfPlane(m_contour.serial);
  if (index >= 0 && target->removePlane(index)) m_designer.contourRemoved();
}

oxaUndoLinkDesignVolume::oxaUndoLinkDesignVolume(VolumeDesigner& designer,
                                                 const oxaPointCloud& cloud,
                                                 std::shared_ptr<oxaPolyData> before,
                                                 std::shared_ptr<oxaPolyData> after)
    : m_designer(designer),
      m_cloud(cloud.ModelObjectId()),
      m_before(std::move(before)),
      m_after(std::move(after)) {
  setText(QCoreApplication::translate("DesignVolume", "design volume"));
}

void oxaUndoLinkDesignVolume::link(const std::shared_ptr<oxaPolyData>& volume) {
  oxaPointCloud* target = cloudById(m_designer, m_cloud);
  if (!target) return;
  target->setDesignVolume(volume);
  m_designer.designVolumeChanged(*target);
}
