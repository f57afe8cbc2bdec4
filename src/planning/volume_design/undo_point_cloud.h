#pragma once

#include <QUndoCommand>
#include <memory>

#include "casefile/objects/point_cloud.h"
#include "kernel/archive/uuid.h"

class VolumeDesigner;
class oxaPolyData;
enum class ViewType;

/// A contour drawn into a designed volume. Undo takes it out of the volume; redo puts the contour
/// as it was drawn back and gives it its editors again in the view that it was drawn in.
class oxaUndoInsertPointCloud : public QUndoCommand {
 public:
  /// For contour `index` of `cloud`, which is there already.
  oxaUndoInsertPointCloud(VolumeDesigner& designer, const oxaPointCloud& cloud, int index,
                          ViewType view);

  void redo() override;
  void undo() override;

 private:
  oxaPointCloud* cloud() const;

  VolumeDesigner& m_designer;
  ON_UUID m_cloud;
  oxaPointCloud::pointsInPlane m_contour;
};

/// The design volume that a cloud's rebuild gave it in place of the one before. It closes the
/// rebuild's history step, after the old volume left the case and the new one came in, so that
/// undo gives the cloud back the volume that the case shows again, and redo the new one.
class oxaUndoLinkDesignVolume : public QUndoCommand {
 public:
  oxaUndoLinkDesignVolume(VolumeDesigner& designer, const oxaPointCloud& cloud,
                          std::shared_ptr<oxaPolyData> before, std::shared_ptr<oxaPolyData> after);

  void redo() override { link(m_after); }
  void undo() override { link(m_before); }

 private:
  void link(const std::shared_ptr<oxaPolyData>& volume);

  VolumeDesigner& m_designer;
  ON_UUID m_cloud;
  std::shared_ptr<oxaPolyData> m_before;
  std::shared_ptr<oxaPolyData> m_after;
};
