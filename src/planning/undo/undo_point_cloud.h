#pragma once

#include <QUndoCommand>

#include "casefile/objects/point_cloud.h"
#include "kernel/archive/uuid.h"

class VolumeDesigner;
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
