#pragma once

#include <vtkPolyDataSourceWidget.h>
#include <vtkSmartPointer.h>

#include "widgets/image/plane_overlay.h"
#include "widgets/image/window_level.h"

class ISliceViewHost;
class oxaImageReslice;
class oxaKeptPlaneActor;
class vtkImageData;
class vtkImageMapToColors;
class vtkLookupTable;
class vtkPlaneSource;
class vtkTexture;

/// The picture of one slice view: a rectangle in space, textured with the volume's grey values.
///
/// While its reslice filter has a curve it shows the panorama instead. The rectangle then lies in
/// panorama coordinates, follows from the curve alone, and cannot be placed.
///
/// A view only needs to add `GetTexturePlaneActor()` to its renderer. Enabling the widget also lets
/// the mouse probe, move and window it.
class oxaImagePlaneWidget : public vtkPolyDataSourceWidget {
 public:
  enum Orientation { kAcrossX, kAcrossY, kAcrossZ, kOblique };
  enum Action { kCursorAction, kSliceMotionAction, kWindowLevelAction };
  enum Modifier { kNoModifier, kShiftModifier, kControlModifier };
  /// The image value while the cursor is not on the image.
  static constexpr double kNoValue = 1e299;

  static oxaImagePlaneWidget* New();
  vtkTypeMacro(oxaImagePlaneWidget, vtkPolyDataSourceWidget);

  void setHost(ISliceViewHost* host) { m_host = host; }
  /// Shows all grey values of the volume and spans the plane across it. Null shows nothing.
  void SetInputData(vtkDataSet* input) override;
  vtkImageData* getImage() const;
  /// Empty without a volume.
  Box3d imageBox() const;
  /// The size of a voxel along a unit vector; needs a volume.
  double voxelSizeAlong(const Vec3d& direction) const;

  vtkPlaneSource* GetPlaneSource() const { return m_planeSource; }
  vtkPolyDataAlgorithm* GetPolyDataAlgorithm() override;
  oxaImageReslice* GetReslice() const { return m_reslice; }
  vtkImageMapToColors* GetColorMap() const { return m_colorMap; }
  /// An `oxaKeptPlaneActor`.
  vtkActor* GetTexturePlaneActor() const;
  vtkProperty* GetTexturePlaneProperty() const;
  PlaneOverlay& overlay() { return m_overlay; }

  // Placement. Each operation brings the picture up to date.

  SliceRectangle getRectangle() const;
  void setRectangle(const SliceRectangle& rectangle);
  Point3d GetCenter() const { return getRectangle().center(); }
  Vec3d GetNormal() const { return getRectangle().normal(); }
  /// Lays the plane on the low face of the widened box (without one, of the volume): outside it.
  void SetPlaneOrientation(int orientation, const std::optional<Box3d>& box = std::nullopt);
  vtkGetMacro(PlaneOrientation, int);
  using vtkPolyDataSourceWidget::PlaceWidget;
  /// Lays the plane through the middle of the bounds.
  void PlaceWidget(double bounds[6]) override;
  /// Turns the plane about its centre.
  void setPlaneNormal(const Vec3d& normal);
  /// Takes the plane through the point and sizes it to the box (without one, to the volume).
  void fitPlaneToVolume(const Point3d& point, const std::optional<Box3d>& box = std::nullopt);
  void moveAlongNormal(double distance);
  /// Needed after a change made directly to the plane source, or to the curve or the offset.
  void UpdatePlacement() override;
  /// The layer of voxels that a plane across an axis shows, or the number of the panorama slice.
  int GetSliceIndex();
  vtkSetMacro(RestrictPlaneToVolume, bool);

  // Grey values.

  /// 0 nearest neighbour, 1 linear, 2 cubic (at first).
  void SetResliceInterpolate(int mode);
  int GetResliceInterpolate() const;
  void SetTextureInterpolate(bool on);
  void SetTextureVisibility(bool visible);
  /// With `copy` the values are only noted, for a table that is shared and already has them.
  void SetWindowLevel(double window, double level, bool copy = false);
  double GetWindow() const { return m_grey.window; }
  double GetLevel() const { return m_grey.level; }
  /// Null stands for a new grey ramp.
  void SetLookupTable(vtkLookupTable* table);
  vtkLookupTable* GetLookupTable() const;
  /// Keeps window and level from changing the table.
  vtkSetMacro(UserControlledLookupTable, bool);

  // Picking, at display positions.

  /// The point of the plane there, also beside the picture; none when the plane is seen edge-on.
  std::optional<Point3d> pickPositionOnPlane(int x, int y, vtkRenderer* renderer);
  /// The last point picked, in the volume's coordinates also in the panorama.
  Point3d getPickedWorldPosition() const;
  /// Picks, and reads the volume there.
  void UpdateCursor(int x, int y, vtkRenderer* renderer);
  /// The indices of the nearest voxel; with the continuous cursor, the point in the volume.
  const Point3d& GetCurrentCursorPosition() const { return m_cursorPosition; }
  double GetCurrentImageValue() const { return m_imageValue; }
  vtkSetMacro(UseContinuousCursor, bool);

  // The widget's own mouse handling. The right button is left to the interactor style.

  void SetEnabled(int enabling) override;
  void SetInteraction(bool on);
  vtkSetMacro(DisplayText, bool);
  vtkSetClampMacro(LeftButtonAction, int, kCursorAction, kWindowLevelAction);
  vtkSetClampMacro(MiddleButtonAction, int, kCursorAction, kWindowLevelAction);
  vtkSetClampMacro(LeftButtonAutoModifier, int, kNoModifier, kControlModifier);
  vtkSetClampMacro(MiddleButtonAutoModifier, int, kNoModifier, kControlModifier);
  vtkSetClampMacro(MarginSizeX, double, 0, 0.5);
  vtkSetClampMacro(MarginSizeY, double, 0, 0.5);
  void OnChar() override;

 protected:
  oxaImagePlaneWidget();
  ~oxaImagePlaneWidget() override;

 private:
  enum class State {
    Resting,
    Cursoring,
    WindowLevelling,
    Pushing,
    Spinning,
    Rotating,
    Moving,
    Scaling
  };

  void UpdatePlane(const SliceRectangle& rectangle);
  SliceRectangle panoramaRectangle();
  SliceRectangle restrictedToVolume(const SliceRectangle& rectangle) const;
  void setSampling(const SliceRectangle& rectangle);
  int sampleCount(const Vec3d& side, char axisName);
  void showAllGreyValues();
  void applyGreyWindow(const GreyWindow& grey);
  void InvertTable();

  bool UpdateContinuousCursor(const Point3d& point);
  bool UpdateDiscreteCursor(Point3d& point);

  static void dispatchEvent(vtkObject*, unsigned long event, void* widget, void*);
  void AddObservers();
  void startAction(int action, int autoModifier);
  void stopAction();
  void AdjustState(int autoModifier);
  void OnMouseMove();
  SliceRectangle draggedRectangle();
  void announce(unsigned long event, unsigned long windowLevelEvent, State state);
  void ManageTextDisplay();

  int PlaneOrientation = kAcrossX;
  bool RestrictPlaneToVolume = false;
  bool UserControlledLookupTable = false;
  bool UseContinuousCursor = false;
  bool TextureVisibility = true;
  bool Interaction = true;
  bool DisplayText = false;
  int LeftButtonAction = kCursorAction;
  int MiddleButtonAction = kSliceMotionAction;
  int LeftButtonAutoModifier = kNoModifier;
  int MiddleButtonAutoModifier = kNoModifier;
  double MarginSizeX = 0.05;
  double MarginSizeY = 0.05;

  ISliceViewHost* m_host = nullptr;
  vtkSmartPointer<vtkImageData> m_image;
  vtkNew<vtkPlaneSource> m_planeSource;
  vtkNew<oxaImageReslice> m_reslice;
  vtkNew<vtkImageMapToColors> m_colorMap;
  vtkSmartPointer<vtkLookupTable> m_table;
  vtkNew<vtkTexture> m_texture;
  vtkNew<oxaKeptPlaneActor> m_actor;
  PlaneOverlay m_overlay;
  GreyWindow m_grey;
  GreyWindow m_originalGrey;

  Point3d m_picked;  ///< On the plane.
  Point3d m_cursorPosition;
  double m_imageValue = kNoValue;

  State m_state = State::Resting;
  SliceRectangle::Grip m_grip;
  GreyWindow m_greyAtPress;
  std::array<int, 2> m_pressPosition{};
};
