#pragma once

#include <vtkNew.h>
#include <vtkObject.h>
#include <vtkSmartPointer.h>

#include <optional>
#include <vector>

#include "widgets/image/slice_rectangle.h"
#include "widgets/image/window_level.h"

class ISliceCurve;
class ISliceViewHost;
class oxaImagePlaneWidget;
class oxaImageReslice;
class oxaInteractorStyleImage;
class vtkCamera;
class vtkImageData;
class vtkParametricSpline;
class vtkRenderer;
class vtkRenderWindow;
class vtkRenderWindowInteractor;

/// Drives one slice view: its image plane, its camera and its mouse style.
///
/// Slices are numbered from 0, in one of three ways:
/// - planes, along their normal across the whole scene;
/// - cross-sections, along the `CrossSectionPath` of an attached curve;
/// - the panorama, by its offset from the curve of `showPanorama`.
class oxaImageViewer : public vtkObject {
 public:
  /// Numbered by the axis of the normal.
  enum Orientation { kSagittal, kCoronal, kAxial };

  static oxaImageViewer* New();
  vtkTypeMacro(oxaImageViewer, vtkObject);

  /// The host must outlive the viewer or be taken away first. Without one the scene is the volume.
  void setHost(ISliceViewHost* host);
  void SetRenderWindow(vtkRenderWindow* window);
  void SetRenderer(vtkRenderer* renderer);
  /// Installs the slice style, and makes the projection parallel.
  void SetupInteractor(vtkRenderWindowInteractor* interactor);
  vtkRenderWindow* GetRenderWindow() const;
  vtkRenderer* GetRenderer() const;
  oxaInteractorStyleImage* GetInteractorStyle() const { return m_style; }
  /// Its actor is for the caller to add to the renderer.
  oxaImagePlaneWidget* GetImagePlaneWidget() const { return m_plane; }
  oxaImageReslice* GetReslice() const;
  void OffScreenRenderingOn();
  void OffScreenRenderingOff();
  /// Does nothing without a volume, or before the window has a size.
  void Render();

  /// Null also detaches the curve.
  void SetInputData(vtkImageData* image);
  vtkImageData* GetInput() const;
  void SetColorWindow(double window);
  void SetColorLevel(double level);
  double GetColorWindow() const;
  double GetColorLevel() const;

  /// Turns the plane across an axis. A new orientation starts at its middle slice.
  void SetSliceOrientation(int orientation, bool render = false);
  int GetSliceOrientation() const { return m_orientation; }
  /// `force` applies a number that is already set, and lets a cross-section beyond the middle of
  /// the curve face the other way.
  void SetSlice(int slice, bool force = false, bool render = false);
  /// Works the number out from where the plane is now, and keeps it. 0 unless planes are shown.
  int GetSlice();
  /// The number last set or worked out.
  int getCurrentSlice() const { return m_slice; }
  int GetSliceMin() const { return 0; }
  int GetSliceMax() const { return m_lastSlice; }
  void UpdateSliceRange();
  /// The slice that passes nearest to a point of the volume.
  int getSliceIndexFromPoint(const Point3d& point) const;
  /// The slice that lies `distance` from this one: along the normal, or towards the tongue.
  int getPanoramaSliceIndex(double distance) const;

  Vec3d GetPlaneNormal() const;
  Point3d GetPlaneCenter() const;
  /// Turns the plane about its centre, and the camera with it. `flipped` notes that the caller has
  /// reversed the normal, which swaps the cheek's and the tongue's side of the picture.
  void setPlaneNormal(const Vec3d& normal, bool flipped = false);
  bool isPlaneNormalFlipped() const { return m_normalFlipped; }
  void movePlaneThroughPoint(const Point3d& point);
  /// Also sizes the plane to the box; without one, to the volume.
  void placePlane(const Point3d& point, const std::optional<Box3d>& box = std::nullopt);

  /// Shows cross-sections of the curve, from its middle on; null returns to planes.
  void attachPanoramaCurve(vtkParametricSpline* curve, bool force = false, bool render = false);
  vtkParametricSpline* getPanoramaSpline() const;
  /// Where the cross-section meets the path; none without a curve.
  std::optional<Point3d> getPanoramaPoint() const;
  double getPanoramaPosition() const { return m_pathPosition; }
  /// Only note where the cross-section is, for a caller that places the plane itself.
  void setPanoramaPoint(const Point3d& point) { m_pathPoint = point; }
  void setPanoramaPosition(double position) { m_pathPosition = position; }
  /// Takes point and slice number, and with `apply` the plane too, to a position on the path. False
  /// without a curve.
  bool setPanoramaSlicePosition(double position, bool apply);

  /// Shows the panorama through the curve, which is copied; null returns to the plane shown before.
  /// The picture lies in panorama coordinates: the caller points the camera at it.
  void showPanorama(const ISliceCurve* curve);
  bool showsPanorama() const;

  /// +1 looks at the plane against its normal, -1 from behind.
  void setViewSide(int side, bool turnCamera);
  int getViewSide() const { return m_viewSide; }
  /// Fits the clipping range to the scene, or to the panorama. Returns the camera.
  vtkCamera* resetClippingRange();

 protected:
  oxaImageViewer();
  ~oxaImageViewer() override;

 private:
  template <class T>
  void replacePart(vtkSmartPointer<T>& part, T* replacement);
  void InstallPipeline();
  void onStyleEvent(vtkObject*, unsigned long event, void*);
  void dragGreyWindow();
  void showGreyWindow(const GreyWindow& grey);

  Box3d sceneBox() const;
  double getSliceSpacing() const;
  double planeNumberThrough(const Point3d& point) const;
  void placeNumberedPlane();
  void placeCrossSection(const Vec3d& direction, bool flipped);
  int crossSectionAt(double fraction) const;
  void UpdateCamera();

  ISliceViewHost* m_host = nullptr;
  vtkNew<oxaImagePlaneWidget> m_plane;
  vtkNew<oxaInteractorStyleImage> m_style;
  std::vector<unsigned long> m_styleObservers;
  vtkSmartPointer<vtkRenderWindow> m_window;
  vtkSmartPointer<vtkRenderer> m_renderer;
  vtkSmartPointer<vtkRenderWindowInteractor> m_interactor;
  GreyWindow m_greyAtPress;

  int m_orientation = kAxial;
  int m_slice = 0;
  int m_lastSlice = 0;
  int m_viewSide = 1;
  bool m_normalFlipped = false;
  vtkSmartPointer<vtkParametricSpline> m_spline;
  Point3d m_pathPoint;
  double m_pathPosition = 0;
  std::optional<SliceRectangle> m_planeBeforePanorama;
};
