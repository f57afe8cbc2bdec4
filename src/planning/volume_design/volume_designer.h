#pragma once

#include <memory>

#include "kernel/base/vertex.h"
#include "planning/volume_design/canine_study.h"
#include "widgets/contours/point_cloud_display.h"

class CTarveluneDoc;
class oxaDocument;
class oxaPointCloud;
namespace iTorv {
class NurbsSurf;
}

/// The volume designer: the point clouds of the current version, one a designed volume, which is
/// current, and the design volume built from the current one's contours. Enters the commands of
/// the volume editor, and shows the clouds' contours with their editors while it is open.
class VolumeDesigner final : public IContourHost {
 public:
  explicit VolumeDesigner(CTarveluneDoc& doc);
  ~VolumeDesigner();
  VolumeDesigner(const VolumeDesigner&) = delete;
  VolumeDesigner& operator=(const VolumeDesigner&) = delete;

  /// The case model that the clouds live in.
  oxaDocument& model() const;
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
  /// Turns the slice views to the selected contour of the current cloud and lets its editor in
  /// the slice view be used. False when there is none.
  bool focusOnPointCloudPlane();

  /// Whether the volume editor is open.
  bool isEditing() const;
  /// Begins a contour of the current cloud in the plane through `origin` with `normal`, starting
  /// the first volume when there is none.
  void startContour(const Point3d& origin, const Vec3d& normal);
  /// A node of the contour that is being drawn.
  void addContourPoint(const Point3d& point);
  /// Commits the contour being drawn, drawn in the view of `view`, as one undo step. Returns its
  /// index, or -1 when it had fewer than 3 nodes.
  int finishContour(ViewType view);
  /// The same for the control points of a curve in the plane of the view.
  int addContourFromCurve(const iTorv::NurbsSurf& curve, const Point3d& origin, const Vec3d& normal,
                          ViewType view);
  /// The outline that a design volume of the current version has in the plane through `origin`
  /// with `normal`, where `point` of that plane lies inside it or within 2 mm of it; the nearest
  /// of several. Null where there is none.
  std::unique_ptr<iTorv::NurbsSurf> designVolumeOutlineAt(const Point3d& point,
                                                          const Point3d& origin,
                                                          const Vec3d& normal) const;
  /// Gives a contour that is back in the cloud, or new in it, its editors in `view`, and makes it
  /// the selected one.
  void showContour(oxaPointCloud& cloud, int plane, ViewType view);
  /// A contour went: the views and the panel follow.
  void contourRemoved();
  /// The cloud's design volume is another one now, or none: the views and the bottom bar follow.
  void designVolumeChanged(oxaPointCloud& cloud);

  /// Builds the current cloud's design volume and enters it into the case as "DesignVolume-" and
  /// the cloud's number, in place of the one before. When none can be built the user is told why
  /// and the one before stays. False then. A case of the canine study runs that study on the
  /// volume instead, and enters nothing.
  bool computeDesignVolume(bool preview);
  CanineStudy& canineStudy() { return m_canineStudy; }
  /// Shows or hides the current cloud's design volume.
  void toggleMeshVisibility();

  /// The display of a cloud, hung on it first. Null while there are no views.
  PointCloudDisplay* displayOf(oxaPointCloud& cloud);

  // IContourHost
  IWidgetView* contourView(ViewType type) const override;
  void contourPicked(oxaPointCloud& cloud, int plane) override;
  void contourEdited(oxaPointCloud& cloud, int plane) override;

 private:
  void addCommands();
  void addEditorCommand();
  void openEditor(bool on);
  int numberOf(const oxaPointCloud& cloud) const;
  void dropDisplays();
  void relinkDesignVolumes();

  CTarveluneDoc& m_doc;
  int m_current = -1;
  CanineStudy m_canineStudy;
};
