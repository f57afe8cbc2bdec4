#pragma once

#include <vtkSmartPointer.h>

#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include "views/view_group.h"
#include "widgets/image/slice_view_host.h"
#include "widgets/measuring/measure_line_host.h"
#include "widgets/widget_view.h"

class CTLQVTKWidget;
class DistanceLegend;
class DlgLogo;
class DlgMeasure;
class QRect;
class QWidget;
class oxaImplicitPlaneWidget2;
class oxaInteractorStyleArcballCamera;
class oxaWidgetGrid;
class oxaWidgetMeasureLine;
class vtkActor2D;
class vtkImageData;
class vtkProp;
class vtkRenderWindow;
class vtkVolume;
struct ViewOptions;
namespace zarn {
class IViewerMouseHoverObserver;
}

/// One of the four render views: the half of a `ViewFrame` that is not Qt. It owns its renderer,
/// its image viewer, its overlays, the ruler and the measuring line; all other widgets attach
/// themselves. `IWidgetView` describes the operations that it overrides. For the GUI thread only.
class CTarveluneView : public IWidgetView, private ISliceViewHost, private IMeasureLineHost {
 public:
  /// Makes its render widget a child of `frame`.
  CTarveluneView(ViewGroup& group, ViewType type, QWidget& frame);
  ~CTarveluneView() override;

  ViewGroup& group() const { return *m_group; }
  QWidget& frame() const { return m_frame; }
  CTLQVTKWidget* getRenderWidget() const { return m_widget; }
  vtkRenderWindow* getRenderWindow() const;
  vtkRenderer* getRenderer() const override;
  vtkRenderWindowInteractor* getInteractor() const override;
  oxaImageViewer* getImageViewer() const override;
  ViewAttachments& attachments() override { return m_attachments; }
  IWidgetView* otherView(ViewType type) const override;
  std::optional<SliceCrossing> getSliceCrossing() const override;
  ViewType getViewType() const override { return m_type; }
  bool getMode() const override { return m_maximized; }
  void setMode(bool maximized) { m_maximized = maximized; }

  bool renderView(bool prepareCamera = false) override;
  void requestRender() override;
  /// Fits the camera's clipping range about what the view shows from where the camera stands, as
  /// a render that prepares the camera does.
  void fitClippingRange();
  bool updateView(bool prepareCamera = false) { return renderView(prepareCamera); }
  /// Writes a JPEG or PNG file, by the suffix, also of a hidden view. A `size` above 0 is that of
  /// the picture's longer side.
  bool saveImage(const QString& path, int size = 0);
  /// The last volume rendering of the view, or null.
  vtkVolume* findVolumeProp() const;
  /// True when there was one to hide.
  bool hideVolumesExcept(const vtkProp* keep);
  /// True when the key is used up.
  virtual bool handleBackspaceKey() { return false; }

  // Positions

  bool isNearRightEdge(int x, int y) const override;
  bool isMouseNearRightEdge() const;
  /// None on and beyond the border.
  std::optional<std::array<double, 2>> toNormalizedViewport(int x, int y) const;
  /// How far a panel placed in a corner stands from the view's edges.
  static constexpr int kPanelMargin = 7;
  static void placeBottomLeft(QWidget& panel, const QRect& area);
  static void placeBottomRight(QWidget& panel, const QRect& area);

  // Camera (view_camera.cpp)

  /// Fits the volume, the panorama or else the scene, and zooms in on its middle.
  void resetCamera(bool render);
  void zoomToBounds(const Box3d& bounds, bool render);
  void zoomToPoint(const Point3d& point, double radius, bool render);
  void setParallelScale(double scale, bool render);
  void centerOnPoint(const Point3d& point) override;
  CameraFrame getCameraFrame() const override;
  Vec3d getViewNormal() const { return getCameraFrame().normal; }
  Point3d projectToViewPlane(const Point3d& point) const override;
  // The next five are for the 3-D view; a slice view ignores them.
  void setFocalPoint(const Point3d& point);
  void setFocalPointToBoundsCenter(const Box3d& bounds) { setFocalPoint(bounds.centre()); }
  /// Looks down the z axis, turned about it by the angle.
  bool rotateCamera(double radians);
  /// 1 front, 2 left, 3 right, 4 top, 5 bottom, 6 obliquely onto the current jaw's teeth; left
  /// and right are the patient's sides that the camera looks at. Both ask for the render; false
  /// in a view without the 3-D view's style.
  bool setCameraPreset(int preset);
  static constexpr int kCameraFromTheRight = 3;
  static constexpr int kCameraObliquely = 6;
  /// The preset from 1 to 5 from whose side the camera looks now, within about 2.5 degrees,
  /// however it came there; 6 where it looks from none of them.
  int cameraPresetInSight() const;
  /// Says which preset the camera shows now, where the program turned it there by other means.
  virtual void showCameraPreset(int /*preset*/) {}
  oxaInteractorStyleArcballCamera* getArcballStyle() const;

  // Slices (view_slices.cpp)

  /// Shows the middle slice of the volume, or of an empty scene, across the view's own axis.
  /// Window and level then cover all of its grey values.
  void showSlicesOf(vtkImageData* volume);
  bool setSliceNumber(int slice, bool force = false) override;
  /// Moves to the slice that the wheel's steps over this view have led to since it last moved, if
  /// they have: the steps that the event loop takes together move it once.
  void moveToScrolledSlice();
  /// This view's camera has moved: the slice views' widgets follow it, and this view and those
  /// whose picture changed with it (the lines of this view's field in them) ask for their renders.
  void refitWidgetsToCamera();
  void setSlicePlane(const Point3d& origin, const Vec3d& normal, bool flipped = false) override;
  /// Takes the other slice views through a point of the volume that was picked in this one. False
  /// when the slice-view mode leaves that to the caller. Only slices along the curve are rendered.
  bool moveSliceToPoint(const Point3d& point, bool centre, bool render);
  /// From the slice crossing to where the cross-section meets its curve; none without a curve.
  std::optional<Vec3d> getCursorOffset() const;
  /// Stands the coronal plane across the other two, `offset · direction` from the curve.
  void alignCoronalToSagittalCursor(const Vec3d& offset, const Vec3d& direction);
  /// For the coronal view. The caller resets the camera, as the picture lies elsewhere.
  void setPanoramaMode(bool on);
  /// A frozen view stays when a point is picked in another. Only the axial view can be frozen.
  void setFrozen(bool frozen);
  bool isFrozen() const { return m_frozen; }
  double getSliceOpacity() const;
  void setSliceOpacity(double opacity);
  void setPlaneWidget(oxaImplicitPlaneWidget2* widget);
  oxaImplicitPlaneWidget2* getPlaneWidget() const;
  bool fitPlaneWidgetToCursor() override;
  void setSliceLinesEnabled(bool on) override;
  void updateSliceLines();

  // Labels and overlays (view_overlays.cpp)

  void setTextLabel(const Point3d& position, const std::string& key, const QString& text) override;
  bool showTooltip(int kind, bool show, const QString& text, int x = 0, int y = 0,
                   std::optional<double> value = std::nullopt, bool keepLabel = false) override;
  void showTooltipBeside(int kind, const QString& text, int x, int y, const DisplayBox& clearOf,
                         std::optional<double> value) override;
  /// False when there was none.
  bool removeTooltipLabel();
  /// A line in the upper left corner. Renders.
  void showStatusText(const QString& text, const std::array<double, 3>& color = {1, 1, 0.5});
  vtkActor2D* getStatusTextActor() const;
  void updateOrientationLabels(bool render = false) override;
  DistanceLegend& distanceLegend();
  void buildMousePad();
  void setMousePadVisible(bool on);
  /// Fits mouse pad, ruler and panels to the view's size.
  void updateOverlayLayout();
  void setMouseHoverObserver(std::shared_ptr<zarn::IViewerMouseHoverObserver> observer);
  void setGreyValueTooltipEnabled(bool on);
  void notifyMouseLeave();

  // Widgets and panels (view_widgets.cpp)

  /// The panorama has no ruler: its lengths are not true.
  void setGridEnabled(bool on);
  /// Null while it is off.
  oxaWidgetGrid* getGrid() const;
  void refreshGrid(bool render);
  void setMeasureLineEnabled(bool on);
  bool isMeasureLineEnabled() const;
  bool isWidgetActive() const override;
  bool isMeasureLineIdle() const override;
  bool measureLineHandleHit() const override;

  ObjectAttachment* getBoxWidget(const oxaPolyData* object);
  /// The one being dragged.
  ObjectAttachment* getActiveBoxWidget();
  oxaPolyData* getHoveredActiveObject() override;
  std::optional<Point3d> findNearestObject(const Point3d& point) override;
  /// The point under the mouse of the first contour that has one, or of that widget's alone.
  std::optional<Point3d> pickMeshSliceAtMouse(const ObjectAttachment* only = nullptr);
  /// The contour of the designed volume under the mouse, or null.
  vtkPolyData* pickDesignVolume();
  void addHitCandidate(ObjectAttachment& widget, double distance) override;
  void dropHitCandidate(ObjectAttachment& widget) override;
  void setPointerShape(PointerShape shape, const ViewAttachment* widget) override;
  /// True when a widget was placed anew.
  bool updateWidgetPlacement();
  /// Returns how many widgets were highlighted.
  int clearWidgetHighlights();

  void showMeasurePanel(bool on);
  void showLogoPanel(bool on);
  /// Takes a panel from wherever it is and keeps it across the top of the view, above the measuring
  /// panel. The view's frame becomes its parent; the caller shows and hides it.
  void adoptTopPanel(QWidget& panel);

 protected:
  /// Not any more while a window that has outlived the group is being destroyed.
  bool isInGroup() const { return !m_group.isNull(); }
  ViewOptions options() const;
  /// Lays the panels across the top of the view, the adopted one above the measuring panel, and
  /// both below what the render widget shows at its top. One that reaches beside a widget that the
  /// frame keeps in a corner, a button, ends short of it, so that neither covers the other.
  virtual void placePanels();
  /// The adopted panel across the top while the frame shows it, else null.
  /// The panels shown across the top: the adopted one, then the measuring panel.
  std::vector<const QWidget*> shownTopPanels() const;

 private:
  struct Overlays;
  /// `Overlays` is complete in its own source only.
  struct OverlaysDeleter {
    void operator()(Overlays* overlays) const;
  };

  Box3d sceneBounds() const override;
  bool isInterpolationOff() const override;
  bool wheelScrollsSlices() const override;
  bool isZoomInverted() const override;
  void scrollSlices(int step) override;
  void cameraZoomed() override;
  void zoomRenderRequested() override;
  bool snapsToContours() const override;
  void showMeasuredLength(double millimetres) override;

  void connectImageViewer();
  void createOverlays();
  /// The boxes of display positions that the frame's buttons and panels, and the buttons on the
  /// render widget, hide of the picture.
  std::vector<DisplayBox> coveredPicture() const;
  /// The tooltip's label for the mouse at (`x`, `y`): there, or beside `clearOf`, clear of what
  /// covers the picture.
  void placeTooltip(int kind, const QString& text, int x, int y, std::optional<double> value,
                    const std::optional<DisplayBox>& clearOf);
  void placeOrientationLabels();
  /// No picture of a slice view shows a slice that the wheel has stepped away from.
  void prepareRender();
  int mousePadWidth() const;
  void followSlice();
  void moveOrthogonalSlicesTo(const Point3d& point, bool centre);
  void moveCurveSlicesTo(const Point3d& point, bool centre);
  void placeCoronalPlane(const Point3d& point);

  QPointer<ViewGroup> m_group;
  ViewType m_type;
  /// Where the wheel's steps taken since the slice last moved lead to; none while they lead nowhere
  /// new.
  std::optional<int> m_scrolledTo;
  QWidget& m_frame;
  CTLQVTKWidget* m_widget;
  bool m_maximized = false;
  bool m_frozen = false;
  ViewAttachments m_attachments;
  const ViewAttachment* m_pointerOwner = nullptr;
  vtkSmartPointer<vtkRenderer> m_renderer;
  unsigned long m_renderObserver = 0;
  vtkSmartPointer<oxaImageViewer> m_viewer;
  vtkSmartPointer<oxaImplicitPlaneWidget2> m_planeWidget;
  std::unique_ptr<Overlays, OverlaysDeleter> m_overlays;
  std::shared_ptr<zarn::IViewerMouseHoverObserver> m_hoverObserver;
  vtkSmartPointer<oxaWidgetGrid> m_grid;
  vtkSmartPointer<oxaWidgetMeasureLine> m_measureLine;
  DlgMeasure* m_measurePanel = nullptr;
  DlgLogo* m_logoPanel = nullptr;
  QPointer<QWidget> m_topPanel;
};

/// Fits the camera to the box and then zooms in by `power` steps of the wheel.
void zoomRendererCamera(vtkRenderer* renderer, const Box3d& bounds, bool render, double power);
