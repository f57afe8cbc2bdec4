#pragma once

#include <vtkSmartPointer.h>

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <array>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "anatomy/arch_sight.h"
#include "anatomy/jaw_split.h"
#include "dialogs/views/volume_view_settings.h"
#include "kernel/archive/uuid.h"
#include "kernel/base/box.h"
#include "kernel/base/vertex.h"

class CPointOnMesh;
class MeshMarkerSet;
class OtherJawCut;
class CTarveluneDoc;
class HelpPresenter;
class oxaPolyData;
class QWidget;
class TLVTKView;
class vtkActor;
class vtkCamera;
class vtkPolyData;
class vtkView_1;
class ViewGrid;

/// Places a scan roughly by point pairs: the scan alone in a view of its own beside the 3-D view,
/// up to seven points picked on it and as many on the CT in the 3-D view, then "Match" moves the
/// scan so that the pairs meet, as one undo step, and starts the fine fit to the CT. The scan's
/// view chooses between picking and turning for both views; in the 3-D view Ctrl picks in either.
///
/// The same view shows meshes of files beside the CT, which are picked in pairs the same way but
/// are no part of the case and so are not moved.
class PointMatching : public QObject {
 public:
  static constexpr int kMostPoints = 7;

  PointMatching(CTarveluneDoc& doc, QWidget* window, ViewGrid& grid, HelpPresenter& help);
  ~PointMatching() override;

  /// Ends a view of files first.
  void showNPointMesh(oxaPolyData* mesh);
  /// In their own coordinates, beside the 3-D view, which is maximised for the while. Ends what
  /// the view showed before.
  void viewMeshFiles(std::vector<vtkSmartPointer<vtkPolyData>> meshes);
  /// While the view is open, for a scan or for files.
  bool isActive() const;
  /// While a scan of the case is being matched.
  bool isMatchingScan() const;
  /// While the other jaw of a CT of both is being looked for or cut away from the bone surface, on
  /// a worker; meanwhile the 3-D view shows the surface whole, as where no split is found.
  bool isCuttingTheOtherJaw() const;
  /// While a worker looks for where the rows of teeth part, or its answer waits to be read, for
  /// this matching or one that is over.
  bool isLookingForTheOtherJaw() const { return m_splitWorker.joinable(); }
  TLVTKView* meshView() const;

  int countMeshPicks() const { return static_cast<int>(m_meshPoints.size()); }
  int countVolumePicks() const { return static_cast<int>(m_volumePoints.size()); }
  /// Tell the user when the answer is no.
  bool canHandleMeshPick() const;
  bool canHandleVolumePick() const;
  /// A left click on the CT in the 3-D view, at a position in its render widget: true when it
  /// gave a point.
  bool pickInVolumeView(const QPointF& position);
  /// Whether "Match" can be pressed: a scan is matched, with as many points on the CT as on it,
  /// three at least.
  bool canMatch() const;
  /// False, and matching goes on, when the pairs give no motion.
  bool matchMeshToVolume();
  /// Ends the matching and shows the scan again.
  void setBackViews();
  /// The undo steps of the picks: the point joins its list again, or leaves it.
  void redoPickPointOnMesh(const CPointOnMesh& point);
  void undoPickPointOnMesh(const CPointOnMesh& point);
  /// The last point on the CT goes, marker and all, as an undo step of its own: the scan may have
  /// been picked since. True while the matching is open, whether or not a point was left.
  bool takeBackLastVolumePick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  /// What both views of the matching begin with.
  TLVTKView* openMeshView();
  /// The help, which stands at the window's top right, would hide the scan's view there.
  void keepHelpOffTheViews();
  void placeMeshView();
  void placeMeshViewSoon();
  std::array<QWidget*, 2> coronalWidgets() const;
  std::optional<QRect> coronalPlace() const;
  void DoMeshPicked(const CPointOnMesh& point);
  void DoVolumePicked(const CPointOnMesh& point);
  /// The point where the matching takes it, and whether it lies on the scan and not on the CT.
  bool placePick(const CPointOnMesh& pick, Point3d& point, Vec3d& normal, bool& onScan) const;
  void doClearSelection();
  void updatePointFitButtons();
  void lookAtTheJaw();
  /// In a CT of both jaws, the bone view loses the other jaw beyond where the rows of teeth meet,
  /// and the case's teeth frame the view in place of the arch. The split is looked for on a
  /// worker; until it answers the views look as where none is found.
  void findTheOtherJaw();
  /// Starts the worker on the CT as it is now.
  void lookForTheSplit();
  /// What a search for the split was given: its number, the CT as it was, and the case's jaw.
  struct SplitSought {
    int search = 0;
    const void* ct = nullptr;
    unsigned long long modified = 0;
    bool upper = false;
  };
  /// What the worker found; dropped where the matching has moved on since it began.
  void splitFound(const SplitSought& sought, const std::optional<JawSplit>& split);
  /// Waits for a worker still looking; it cannot be stopped, and what it finds is dropped.
  void stopLookingForTheOtherJaw();
  /// Where no split is found, `m_sight` looks from where most of the arch shows.
  void lookWhereTheCrownsShow();
  void cutTheOtherJaw();
  /// At a point of the render window, in its pixels from the bottom left.
  bool pickInCutJaw(double x, double y);
  QWidget* volumeWidget() const;

  CTarveluneDoc& m_doc;
  QWidget* m_window;
  HelpPresenter& m_help;
  ViewGrid& m_grid;
  vtkView_1& m_volumeFrame;
  /// The lower row of views gave way to the scan's view, which the coronal view's place was too
  /// low for.
  bool m_lowerRowGivenWay = false;
  /// The grid's height when the lower row last gave way.
  int m_gridHeightGivenWay = 0;
  bool m_placeDue = false;
  QPointer<TLVTKView> m_meshView;
  /// Nil while files are viewed.
  ON_UUID m_meshId = {};
  /// Whether the view of files maximised the 3-D view, which it gives back.
  bool m_maximizedForFiles = false;
  /// Those of closed views: the undo steps of their picks still hold them.
  std::vector<std::shared_ptr<MeshMarkerSet>> m_closedMarkerSets;
  std::vector<Point3d> m_meshPoints, m_volumePoints;
  std::vector<Vec3d> m_meshNormals, m_volumeNormals;
  bool m_swallowRelease = false;
  /// The last pick on the CT gave a point.
  bool m_volumePickTaken = false;
  BoneView m_boneView = BoneView::Volume;
  /// The 3-D view's camera from before the matching, which looks at the jaw.
  vtkSmartPointer<vtkCamera> m_cameraBefore;
  /// Keeps the case's jaw of the bone surface, while a scan is matched in a CT of both jaws.
  std::unique_ptr<OtherJawCut> m_otherJawCut;
  /// The case's teeth in such a CT.
  Box3d m_caseTeeth;
  /// Whence the 3-D view and the scan's view look at the teeth.
  ArchSight m_sight{.out = Vec3d(0, 0, 1), .up = Vec3d(0, 1, 0)};
  bool m_hookedToBone = false;
  /// The search for the split whose answer this matching waits for, or 0; each gets a number of
  /// its own. The worker is that of the search `m_workerSearch`.
  int m_lookingFor = 0;
  int m_searches = 0;
  int m_workerSearch = 0;
  /// How often the split was looked for again, the CT changed while it was looked for.
  int m_splitRetries = 0;
  std::thread m_splitWorker;
};
