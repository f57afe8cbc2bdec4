#pragma once

#include <vtkSmartPointer.h>

#include <QObject>
#include <QPointer>
#include <vector>

#include "dialogs/views/volume_view_settings.h"
#include "kernel/archive/uuid.h"
#include "kernel/base/vertex.h"

class CPointOnMesh;
class CTarveluneDoc;
class oxaPolyData;
class QWidget;
class TLVTKView;
class vtkActor;
class vtkCamera;

/// Places a scan roughly by point pairs: the scan alone in a view of its own beside the 3-D view,
/// up to seven points picked on it and as many on the CT in the 3-D view, then "Match" moves the
/// scan so that the pairs meet, as one undo step, and starts the fine fit to the CT.
class PointMatching : public QObject {
 public:
  static constexpr int kMostPoints = 7;

  PointMatching(CTarveluneDoc& doc, QWidget* window);
  ~PointMatching() override;

  void showNPointMesh(oxaPolyData* mesh);
  bool isActive() const;
  TLVTKView* meshView() const;

  int countMeshPicks() const { return static_cast<int>(m_meshPoints.size()); }
  int countVolumePicks() const { return static_cast<int>(m_volumePoints.size()); }
  /// Tell the user when the answer is no.
  bool canHandleMeshPick() const;
  bool canHandleVolumePick() const;
  /// A left click on the CT in the 3-D view, at a pixel of its render widget.
  bool pickInVolumeView(const QPoint& pixel);
  /// Whether "Match" can be pressed: as many points on the CT as on the scan, three at least.
  bool canMatch() const;
  /// False, and matching goes on, when the pairs give no motion.
  bool matchMeshToVolume();
  /// Ends the matching and shows the scan again.
  void setBackViews();
  /// The undo steps of the picks: the point joins its list again, or leaves it.
  void redoPickPointOnMesh(const CPointOnMesh& point);
  void undoPickPointOnMesh(const CPointOnMesh& point);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void DoMeshPicked(const CPointOnMesh& point);
  /// The point where the matching takes it, and whether it lies on the scan and not on the CT.
  bool placePick(const CPointOnMesh& pick, Point3d& point, Vec3d& normal, bool& onScan) const;
  void doClearSelection();
  void updatePointFitButtons();
  void lookAtTheJaw();
  QWidget* volumeWidget() const;

  CTarveluneDoc& m_doc;
  QWidget* m_window;
  QPointer<TLVTKView> m_meshView;
  ON_UUID m_meshId = {};
  std::vector<Point3d> m_meshPoints, m_volumePoints;
  std::vector<Vec3d> m_meshNormals, m_volumeNormals;
  bool m_swallowRelease = false;
  BoneView m_boneView = BoneView::Volume;
  /// The 3-D view's camera from before the matching, which looks at the jaw.
  vtkSmartPointer<vtkCamera> m_cameraBefore;
};
