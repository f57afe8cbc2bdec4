#pragma once

#include "planning/volume_design/canine_study.h"

class CTarveluneDoc;
class oxaPointCloud;

/// The volume designer: the point clouds of the current version, one a designed volume, which is
/// current, and the design volume built from the current one's contours. Enters the commands of
/// the volume editor.
class VolumeDesigner {
 public:
  explicit VolumeDesigner(CTarveluneDoc& doc);

  int countPointClouds() const;
  /// Point cloud `number`, the current one for a negative number. Null when there is none: only
  /// the command for a new volume makes one.
  oxaPointCloud* getPointCloud(int number = -1) const;
  /// -1 for none.
  int currentPointCloud() const { return m_current; }
  /// Makes the next point cloud in the colour of its number, and makes it current.
  oxaPointCloud* createPointCloud();
  /// Makes cloud `number` current, if there is one, and selects its plane `plane`, or plane 0 for
  /// one it does not have.
  void selectPointCloudPlane(int number, int plane);
  /// The selected plane of the current cloud; -1 when there is no current cloud or plane.
  int getCurrentPointCloudPlane() const;
  /// Removes the selected contour of the current cloud. False when there is none.
  bool removeSelectedPointCloudPlane();

  /// Builds the current cloud's design volume and enters it into the case as "DesignVolume-" and
  /// the cloud's number, in place of the one before. When none can be built the user is told why
  /// and the one before stays. False then. A case of the canine study runs that study on the
  /// volume instead, and enters nothing.
  bool computeDesignVolume(bool preview);
  CanineStudy& canineStudy() { return m_canineStudy; }
  /// Shows or hides the current cloud's design volume.
  void toggleMeshVisibility();

 private:
  void addCommands();

  CTarveluneDoc& m_doc;
  int m_current = -1;
  CanineStudy m_canineStudy;
};
