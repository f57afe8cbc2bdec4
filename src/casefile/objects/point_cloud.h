#pragma once

#include <QColor>
#include <memory>
#include <optional>
#include <vector>

#include "casefile/objects/case_object.h"
#include "kernel/archive/object.h"
#include "kernel/base/vertex.h"

class oxaDocument;
class oxaPolyData;
namespace iTorv {
class NurbsSurf;
}

/// The nodes of a contour as its editor in a view holds them, once the user edits them there.
class IContourNodes {
 public:
  virtual ~IContourNodes() = default;
  virtual int nodeCount() const = 0;
  /// Empty when the editor cannot place node `index` in the world.
  virtual std::optional<Point3d> nodePosition(int index) const = 0;
};

/// What shows a point cloud in the views: its points, the contour being drawn and the editors of
/// its contours. The widgets floor hangs one on the cloud when it first shows it; a cloud without
/// one keeps its data alone, as in a batch run.
class IPointCloudDisplay {
 public:
  virtual ~IPointCloudDisplay() = default;
  /// The displayed points are to be those of `oxaPointCloud::displayedPoints`.
  virtual void pointsChanged() = 0;
  /// A contour is being drawn, or is no longer.
  virtual void drawingChanged(bool drawing) = 0;
  /// Just before plane `index` leaves the cloud: its editors and tubes leave the views.
  virtual void planeRemoving(int index) = 0;
  /// Shows the points in the 3-D view.
  virtual void showIn3DView() = 0;
};

/// One designed volume: contours drawn on slice planes of the CT, points that belong to no
/// contour, and the volume mesh built from the contours.
///
/// The cloud owns its design volume, which the case may also hold as an object of its own; a copy
/// gets a mesh object of its own that shares the mesh.
class oxaPointCloud final : public ON_Geometry, public CaseObject {
  ON_OBJECT_DECLARE(oxaPointCloud);

 public:
  /// Free points are kept from version 2 on, the view of a plane from version 3, the design volume
  /// from version 4.
  static constexpr std::int32_t kRecordVersion = 4;

  /// The view that a plane was drawn in.
  enum ViewType : std::int32_t { kAxial, kCoronal, kSagittal, kVolume, kPanorama, kNoView };

  /// One committed contour: a plane and the nodes that lie in it, in drawing order.
  struct pointsInPlane {
    Point3d point;
    Point3d normal;
    std::vector<Point3d> nodes;
    std::int32_t viewType = kNoView;
    /// The editor of the contour in its own view, shared by copies; null until there is one.
    std::shared_ptr<IContourNodes> editor;
    /// Tells the contour apart from the others while the program runs, whatever its index; copies
    /// keep it. Not stored.
    std::uint64_t serial = 0;

    /// The editor's count once there is an editor, else that of `nodes`.
    int getNodeCount() const;
    /// The editor's position of node `index` when it gives one, else the stored node.
    Point3d getNodePosition(int index) const;
    /// The length round the nodes, the closing segment included.
    double closedPerimeter() const;
    /// Whether the end gap is below a tenth of the closed perimeter.
    bool isClosed() const;
    /// Spreads the nodes evenly along a fitted cubic curve. False, changing nothing, for fewer
    /// than 3 nodes or when no curve fits them.
    bool resample();
  };

  oxaPointCloud();
  oxaPointCloud(const oxaPointCloud& source);
  oxaPointCloud& operator=(const oxaPointCloud& source);
  ~oxaPointCloud() override;

  const std::vector<pointsInPlane>& planes() const { return m_planes; }
  pointsInPlane& plane(int index) { return m_planes.at(index); }
  const pointsInPlane& current() const { return m_current; }
  const std::vector<Point3d>& freePoints() const { return m_freePoints; }
  int planeCount() const { return static_cast<int>(m_planes.size()); }

  /// -1 for none.
  int selectedPlane() const { return m_selectedPlane; }
  void setSelectedPlane(int index) { m_selectedPlane = index; }

  /// Invalid until the case gives it the colour of the cloud's number.
  QColor colour() const { return m_colour; }
  void setColour(const QColor& colour) { m_colour = colour; }

  /// Null until one is built.
  oxaPolyData* designVolume() const { return m_designVolume.get(); }
  const std::shared_ptr<oxaPolyData>& designVolumePtr() const { return m_designVolume; }
  void setDesignVolume(std::shared_ptr<oxaPolyData> mesh) { m_designVolume = std::move(mesh); }

  /// Whether the design volume is shown; not stored.
  bool meshesVisible = true;

  /// Null until set. The cloud owns it; it goes before the planes do.
  IPointCloudDisplay* display() const { return m_display.get(); }
  void setDisplay(std::unique_ptr<IPointCloudDisplay> display);

  /// Begins a contour in the plane through `point` with `normal`; either may be null, which keeps
  /// the current one's. The nodes drawn so far go.
  void setCurrentPlane(const double* point, const double* normal);
  /// Adds a node to the contour being drawn, or, with `free`, a point that belongs to none.
  void addPoint(const Point3d& point, bool free);
  int currentNodeCount() const { return static_cast<int>(m_current.nodes.size()); }
  /// Commits the contour being drawn if it has 3 nodes or more, resampled if asked. Returns its
  /// index, or -1 when nothing was committed; the drawn nodes go in either case.
  int commitCurrentPlane(bool resample);
  /// Commits the control points of a curve as a contour in the given plane. -1 when nothing was
  /// committed.
  int addContourFromCurve(const iTorv::NurbsSurf* curve, const double* point, const double* normal);
  /// False unless `expectedIndex` is the number of planes.
  bool appendPlane(int expectedIndex, const pointsInPlane& plane);
  /// A negative index means the last plane. False when there is no such plane.
  bool removePlane(int index);
  /// The index of the plane of that serial; -1 when the cloud holds none.
  int indexOfPlane(std::uint64_t serial) const;
  /// Removes the free point nearest to `point`, the first of equals. False when there is none.
  bool removeNearestFreePoint(const Point3d& point);
  /// The nodes of every committed plane in order, then the free points.
  std::vector<Point3d> displayedPoints() const;
  /// The points being drawn, while a contour is drawn; else `displayedPoints`.
  const std::vector<Point3d>& shownPoints() const { return m_shown; }
  /// False when there is nothing to show.
  bool showIn3DView();

  /// Of the committed planes' nodes; not valid when there are none.
  ON_BoundingBox GetBBox() const override;
  ON_UUID ModelObjectId() const override { return m_id; }
  bool IsValid(ON_TextLog* = nullptr) const override { return true; }
  bool renewIds() override;
  bool Write(ON_BinaryArchive& archive) const override;
  /// Fails at the first record that is short or damaged; the planes and points read before stay.
  bool Read(ON_BinaryArchive& archive) override;

 private:
  void rebuildPointsPolyData();
  void notifyPoints();

  std::vector<pointsInPlane> m_planes;
  pointsInPlane m_current;
  std::vector<Point3d> m_freePoints;
  /// What the views show: the drawn points while drawing, else every committed node and free point.
  std::vector<Point3d> m_shown;
  ON_UUID m_id = ON_CreateUuid();
  int m_selectedPlane = -1;
  QColor m_colour;
  std::shared_ptr<oxaPolyData> m_designVolume;
  std::unique_ptr<IPointCloudDisplay> m_display;
};

/// The colour of designed volume `index`, from a palette of 28.
QColor contourColour(int index);

/// The point clouds of the current version, numbered in the order of the model.
std::vector<oxaPointCloud*> pointCloudsOf(const oxaDocument& model);
/// Point cloud `number` of the current version; null when there is none. It makes none.
oxaPointCloud* getPointCloud(const oxaDocument& model, int number);
