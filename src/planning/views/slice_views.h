#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "kernel/base/box.h"
#include "kernel/base/rotation.h"
#include "planning/hooks.h"
#include "planning/views/view_subjects.h"
#include "widgets/view_type.h"

class CTarveluneDoc;
class CTarveluneView;
class oxaGetObject;
class ViewGroup;
class ViewHost;
class VolumeCasts;
class WindowLevel;
struct SliceViewTools;

/// What a subject hangs into each slice view while the views are set up, such as the drawing of
/// contours. The views own it and drop it with their set-up.
class SliceTool {
 public:
  virtual ~SliceTool() = default;
};

/// The values of `CaseOptions::m_nSliceViewMode`.
enum SliceMode : int { kAlongVolumeAxes = 0, kAlongSpline = 1, kAlongObject = 2 };

/// The case's side of the four views: it sets them up, places their planes and cameras, and renders
/// them when the `RefreshQueue` says so. No operation here renders by itself; each asks for it.
///
/// The window makes its four frames with `group()`. Until then, and after it has destroyed them,
/// the operations only keep their settings.
class SliceViews {
 public:
  explicit SliceViews(CTarveluneDoc& doc);
  ~SliceViews();

  ViewGroup& group() const { return *m_group; }
  /// How the 3-D view is cast for the queue.
  const VolumeCasts& volumeCasts() const { return *m_casts; }
  /// Null for a view that does not exist; `Panorama` finds the coronal view only while it is one.
  CTarveluneView* getViewByType(ViewType type) const;
  CTarveluneView* getAxialView() const { return getViewByType(ViewType::Axial); }
  CTarveluneView* getCoronalView() const { return getViewByType(ViewType::Coronal); }
  CTarveluneView* getSagittalView() const { return getViewByType(ViewType::Sagittal); }
  CTarveluneView* getVolumeView() const { return getViewByType(ViewType::Volume); }
  CTarveluneView* getPanoramaView() const { return getViewByType(ViewType::Panorama); }
  bool hasViews() const;
  WindowLevel& windowLevel() const { return *m_windowLevel; }

  /// None is owned; null stands for one that has nothing.
  struct Subjects {
    IViewedArch* arch = nullptr;
    IViewedSelection* selection = nullptr;
    IViewedVolume* volume = nullptr;
  } subjects;
  IViewedArch& arch() const;
  IViewedSelection& selection() const;
  IViewedVolume& volume() const;

  /// Each slice view gets a tool from the factory when the views are set up, after its observer.
  void addSliceTool(std::function<std::unique_ptr<SliceTool>(CTarveluneView&)> factory);

  /// The point selection that waits for clicks in the slice views; null when none does.
  oxaGetObject* activePointSelection() const { return m_activePointSelection; }
  void setActivePointSelection(oxaGetObject* selection) { m_activePointSelection = selection; }

  /// The coronal view has begun (true) or ceased to show the panorama.
  Hooks<bool> onPanorama;
  /// A left press that no widget has taken, and the point of the volume under it.
  Hooks<CTarveluneView&, const Point3d&> onSliceClicked;

  // Set-up (slice_views.cpp)

  /// Brings the case that was just read or imported on screen, with all stages of `CaseLoading`.
  void setUpViews();
  /// For a case of surfaces alone: the slice planes stand along the case's axes, as a volume's
  /// would. Nothing while the case has a volume.
  void setUpViewsWithoutVolume();
  /// Resets the four cameras, and on request window and level to what suits the volume.
  void refreshViewImages(bool resetWindowLevel);
  void resetViewCameras(bool toVolumeBounds);
  /// A negative `growth` moves each side out by that part of the box.
  void zoomSliceViewsToBounds(const Box3d& bounds, double growth, bool moveAxialPlane);
  void syncSliceViewZoom(const CTarveluneView& source);
  /// The polygons that mark the slices in the 3-D view, sized anew to the case.
  void rebuildSlicePlaneWidgets();
  void setSlicePlaneWidgetsOpacity(double opacity);
  /// Brings labels, slice lines, those polygons and every `ViewAttachment` up to date with planes
  /// that were moved, and asks for the renders.
  void planesMoved();
  /// The same after the user has moved the camera of a slice view: the other slice views are
  /// drawn again where their lines of its field changed; the polygons in the 3-D view fit what
  /// each view shows.
  void cameraMoved(CTarveluneView& view);
  /// During a drag of a slice the 3-D view waits, unless the user wants it to follow every move.
  void setDragging(bool dragging);
  /// While it lives, the slices that follow an object held by the mouse leave the 3-D view's
  /// planes to the drag's rest or release, as a drag of a slice does, unless the user wants the
  /// 3-D view to follow every move.
  class VolumeViewWaits {
   public:
    explicit VolumeViewWaits(SliceViews& views)
        : m_views(views), m_was(std::exchange(views.m_volumeViewWaits, true)) {}
    ~VolumeViewWaits() { m_views.m_volumeViewWaits = m_was; }
    VolumeViewWaits(const VolumeViewWaits&) = delete;
    VolumeViewWaits& operator=(const VolumeViewWaits&) = delete;

   private:
    SliceViews& m_views;
    bool m_was;
  };
  /// Asks for a render of the 3-D view if it shows one of the planes.
  void updatePlanesInVolumeView();

  /// Marks the case modified if it differs. Those who draw outlines take it in `onSliceLineWidth`.
  void setSliceLineWidth(float width);
  Hooks<float> onSliceLineWidth;
  void setMeasureLineEnabled(bool on);

  // Placing the planes (slice_alignment.cpp). With `centre` the cameras follow.

  /// The panorama allows only `kAlongSpline`. False when the mode was in force and `force` is not
  /// set, or when there is nothing to align to; the mode is stored all the same.
  bool setSliceViewMode(int mode, bool force = false);
  /// There is no panorama without a spline.
  void setPanoramaMode(bool on);
  /// Goes to that slice, or to the nearest that the view has. False when it is shown already.
  bool showSlice(CTarveluneView& view, int slice);
  /// Moves the other slices through a point that was picked in the view of that type.
  bool moveSlicesThroughPoint(const Point3d& point, ViewType type, bool centre);
  /// After an object's widget in the view `dragged` has come to lie at `centreOfObject`. The
  /// panorama does not follow a scan.
  void moveSlicesToWidget(const Point3d& centreOfObject, ViewType dragged, bool isScan,
                          ViewType type, bool centre);
  void centerViewsOnPoint(const Point3d& point, bool centre);
  /// Centres the axial view on the arch and zooms out where it does not hold the arch with its
  /// teeth. The middle of the volume lies behind the teeth, and the slices often cross at the
  /// front.
  void centreAxialOnArch();
  /// The camera of the view of that type stays where it is.
  bool alignSlicesToActiveObject(ViewType type, bool centre);
  bool alignSlicesAlongSpline(bool centre);
  bool alignSlicesAlongSplineAt(Point3d point, bool centre);
  /// Cuts the jaw at the point along and across the arch, and zooms in on it.
  bool alignSliceViewsToBiteSpline(const Point3d& point);
  /// Notes that the cross-section is where the spline is nearest to the point; its plane stays.
  bool placeSagittalOnBiteSpline(const Point3d& point);
  void centrePanoramaOnActiveImplant();
  /// Along the volume's axes, through its middle.
  void recentreSlicePlanesOnVolume();
  /// Along the volume's axes, through the slices' crossing: where the object that they ran along
  /// is gone. The mode stays.
  void standSlicesUpright();

  // Turning the planes about their crossing (slice_rotation.cpp)

  /// Tilts the axial plane, or the bite plane, about the x, y or z axis (0 to 2). The other two
  /// stay at right angles to it. Both are false for no angle.
  bool rotateSlicePlanes(int axis, double degrees);
  bool rotateSlicePlanesAboutAxis(const Vec3d& axis, double radians);
  /// Turns all three by tenths of a degree about the sagittal, coronal or axial normal (1 to 3), up
  /// to a right angle either way.
  void rotateViews(int axis, int step);
  void applySlicePlaneRotation(const Matrix3& rotation);
  /// Turns all three together by the shortest turn that lays the plane of the view of `type` in
  /// the plane with `normal`, lays them through `point` and centres the cameras on it. They only
  /// move through it where there is no such plane, as for the panorama; a frozen view stays. False
  /// without views.
  bool turnSlicesOntoPlane(const Point3d& point, const Vec3d& normal, ViewType type);
  /// Gives a cross-section that was just moved along the arch the turns of `rotateViews` again.
  void restoreCrossSectionRotation();
  /// Forgets those turns.
  void setRotationMode(bool on);

 private:
  void connectViews();
  void addSwitchEffects();
  void addLoadStages();
  void addViewSettings();
  void setUpSliceView(CTarveluneView& view);
  void applyStoredViewSides();
  void showSlicePlaneWidgets();
  void showMeshesInPanorama();
  void showMeshesAfterPanorama();
  void syncMeasureLineToViews();
  void removeFromViews();
  void requestRenders();
  /// While a slice is dragged, only where the user wants the 3-D view to follow every move.
  void requestVolumeViewRender();
  /// The user wants the 3-D view redrawn at every move of a drag or a turn of the wheel through
  /// the slices, rather than once they end.
  bool volumeViewFollowsSlices() const;
  bool applySliceViewMode();
  void detachCrossSection();
  void placeUpright(const Point3d& point);
  bool keepsAxialPlane() const;
  void centreCamerasOn(const Point3d& point, ViewType except, bool axialToo);

  CTarveluneDoc& m_doc;
  std::unique_ptr<ViewHost> m_host;
  std::unique_ptr<ViewGroup> m_group;
  std::unique_ptr<WindowLevel> m_windowLevel;
  std::unique_ptr<VolumeCasts> m_casts;
  std::unique_ptr<SliceViewTools> m_tools;
  std::vector<std::function<std::unique_ptr<SliceTool>(CTarveluneView&)>> m_toolFactories;
  oxaGetObject* m_activePointSelection = nullptr;
  bool m_dragging = false;
  bool m_volumeViewWaits = false;
  Matrix3 m_rotation;
  /// In degrees, about the sagittal, the coronal and the axial normal.
  Vec3d m_rotationAngles;
};
