#pragma once

#include <vtk3DWidget.h>
#include <vtkNew.h>
#include <vtkSmartPointer.h>

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kernel/base/vertex.h"
#include "widgets/handles/disk_handle.h"
#include "widgets/mouse_move_observer.h"
#include "widgets/view_attachment.h"

class oxaSplineWidgetOcclusion;
class vtkActor;
class vtkCellPicker;
class vtkParametricFunctionSource;
class vtkParametricSpline;
class vtkPlaneSource;
class vtkPolyData;
class vtkPolyDataMapper;
class vtkProp;
class vtkProperty;
class vtkSphereSource;
class vtkTransform;

/// What an occlusion spline asks of the case.
class IOcclusionSplineHost {
 public:
  /// The centre of the case's objects, where a handle without a position goes. None without a case.
  virtual std::optional<Point3d> caseCentre() const = 0;
  /// The curve has changed. `throttled` while a drag goes on; a partner then gets a text at most
  /// every half second.
  virtual void splineChanged(const oxaSplineWidgetOcclusion& spline, bool throttled) = 0;
  /// A move has ended or rested: the jaw's other spline and the panorama follow it.
  virtual void finishMove(oxaSplineWidgetOcclusion& spline, bool render) = 0;
  /// A drag was released; its texts before and after, for the undo history.
  virtual void moveReleased(oxaSplineWidgetOcclusion& spline, const std::string& before,
                            const std::string& after) = 0;

 protected:
  ~IOcclusionSplineHost() = default;
};

/// The occlusion spline of one jaw: a Kochanek spline through a few handles that follows the dental
/// arch, with a tension handle whose distance from the middle handle sets the tension, and a disk
/// that turns the whole curve. Bound to the 3-D view it only shows its line; in the axial view, in
/// edit mode, the user drags it. Its state travels as a text (`toString`, `fromString`).
class oxaSplineWidgetOcclusion : public vtk3DWidget, public ViewAttachment {
 public:
  static oxaSplineWidgetOcclusion* New();
  vtkTypeMacro(oxaSplineWidgetOcclusion, vtk3DWidget);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  enum WidgetState { Start = 0, Moving = 1, Spinning = 3, Outside = 6 };

  /// Takes the view's interactor and the line's look for the kind of view. Null detaches.
  void setView(IWidgetView* view);
  void setHost(IOcclusionSplineHost* host) { m_host = host; }

  void SetEnabled(int enabling) override { SetEnabled(enabling, true); }
  void SetEnabled(int enabling, bool render);
  /// Handles, tension handle and disk are shown and react only in edit mode, and never in the
  /// 3-D view.
  void setEditMode(bool on, bool render);
  bool getEditMode() const { return EditMode; }

  /// Below two it warns and changes nothing; the new handles lie evenly along the old curve.
  void SetNumberOfHandles(int count);
  int GetNumberOfHandles() const { return NumberOfHandles; }
  void SetHandlePosition(int index, double x, double y, double z);
  /// A coordinate that is not a number puts handles 0 to 2 on a default arch around the case.
  void SetHandlePosition(int index, const double xyz[3]);
  /// Null for a bad index.
  double* GetHandlePosition(int index);
  void GetHandlePosition(int index, double xyz[3]);
  Point3d handle(int index) const;
  double* GetTensionHandlePosition();

  /// A tension outside -3 to 0 is kept but not applied. Without `force` an equal one does nothing.
  void SetTension(double tension, bool force = false);
  double Tension = -1.0;
  static constexpr double TensionMin = -3.0;
  static constexpr double TensionSpan = 3.0;
  static constexpr double TensionHandleOffset = 20.0;
  static constexpr double TensionHandleTravel = 20.0;

  /// Below handles - 1 and an equal one are ignored.
  void SetResolution(int resolution);
  virtual int GetResolution() { return Resolution; }

  void SetProjectToPlane(bool on) { ProjectToPlane = on; }
  bool GetProjectToPlane() const { return ProjectToPlane; }
  /// 0 to 2 along an axis at `ProjectionPosition`, 3 onto the plane source; held to that range.
  virtual void SetProjectionNormal(int normal);
  virtual int GetProjectionNormalMinValue() { return 0; }
  virtual int GetProjectionNormalMaxValue() { return 3; }
  virtual int GetProjectionNormal() { return ProjectionNormal; }
  virtual double GetProjectionPosition() { return ProjectionPosition; }
  void SetProjectionPosition(double position) { ProjectionPosition = position; }
  /// Shared with the bite plane.
  void SetPlaneSource(vtkPlaneSource* source);
  vtkPlaneSource* GetPlaneSource() const;

  void PlaceWidget(double bounds[6]) override;
  void PlaceWidget() override { vtk3DWidget::PlaceWidget(); }
  void PlaceWidget(double xmin, double xmax, double ymin, double ymax, double zmin,
                   double zmax) override {
    vtk3DWidget::PlaceWidget(xmin, xmax, ymin, ymax, zmin, zmax);
  }
  void SizeHandles() override;
  /// Projects, rebuilds and places the disk; the document calls it after moving the bite plane.
  void update(bool render);
  void updateHandleSizes() { SizeHandles(); }
  bool updatePlacement() override;
  /// Only while a press would start a drag.
  bool claimsMouse() override;
  bool clearHighlight() override { return clearHighlight(false); }

  virtual vtkParametricSpline* GetParametricSpline();
  /// A shallow copy of the sampled line.
  void GetPolyData(vtkPolyData* polyData);
  /// Between the middle handle and the middle of the outer ones; not of unit length.
  void getSymmetryAxis(double out[3]) const;
  /// The plane source's normal; false without one.
  bool getProjectionPlaneNormal(double& nx, double& ny, double& nz) const;
  /// Whether the disk, a handle, the line or the tension handle is under the mouse.
  bool isUnderMouse();

  void setActorsVisible(bool visible);
  /// The line in the coronal or sagittal view; false without that view.
  bool showLineInCoronalView(bool show);
  bool showLineInSagittalView(bool show);

  /// The jaw, three handles and the tension, each followed by a blank, 16 digits.
  std::string toString() const;
  /// Reads what `toString` writes. False, with nothing changed, for a text without the jaw and
  /// all nine coordinates; a missing tension leaves the tension.
  bool fromString(const std::string& text);

  /// True when a part lost its highlight.
  bool clearHighlight(bool render);
  /// Shows the hint at the mouse; an empty text takes the last one down. True when it changed.
  bool showHint(const QString& text);
  /// The other spline and the panorama follow; at the release and when the mouse rests.
  void finishMove(bool render);

  int Jaw = 0;
  int getState() const { return State; }
  int getCurrentHandleIndex() const { return CurrentHandleIndex; }
  vtkActor* lineActor() const { return m_lineActors[0]; }
  vtkProperty* GetLineProperty() const { return m_lineProperty; }
  vtkProperty* GetSelectedLineProperty() const { return m_selectedLineProperty; }
  vtkProperty* GetHandleProperty() const { return m_handleProperty; }
  vtkProperty* GetSelectedHandleProperty() const { return m_selectedHandleProperty; }

  // The steps of a drag, between points of the world; public for the tests of their rules.
  void MovePoint(const Point3d& p1, const Point3d& p2);
  void Translate(const Point3d& p1, const Point3d& p2);
  void Spin(int x, int y, const Point3d& p1, const Point3d& p2, const Vec3d& normal,
            const Point3d& centre);
  /// For a drag step that a test starts without the mouse.
  void setCurrentHandleIndex(int index) { CurrentHandleIndex = index; }
  /// Ten times finer steps, as with Alt held.
  bool fineMode = false;

 protected:
  oxaSplineWidgetOcclusion();
  ~oxaSplineWidgetOcclusion() override;

 private:
  struct Sphere {
    vtkNew<vtkSphereSource> source;
    vtkNew<vtkPolyDataMapper> mapper;
    vtkNew<vtkActor> actor;
  };

  static void onInteractorEvent(vtkObject*, unsigned long event, void* clientData, void*);
  void OnLeftButtonDown();
  void OnLeftButtonUp();
  void OnMouseMove();
  void hover();
  vtkProp* pick(vtkCellPicker* picker);
  bool isFineMode() const;
  bool takesNoEvent() const;

  void buildRepresentation();
  void ProjectPointsToPlane();
  void placeTensionHandle();
  bool tensionFromHandle();
  void placeDisk();
  void sizeDisk();
  void moveSphere(Sphere& sphere, const Point3d& centre);
  Point3d centreOf(const Sphere& sphere) const;
  void addEditParts();
  void removeEditParts();
  bool setLineShown(IWidgetView* view, vtkActor* actor, bool show);
  void applyLineLook();
  Point3d centroid() const;
  int handleIndexOf(vtkProp* prop) const;
  bool isVolumeView() const;

  int NumberOfHandles = 5;
  std::vector<std::unique_ptr<Sphere>> m_handles;
  Sphere m_tensionHandle;
  DiskHandle m_disk{true};
  vtkSmartPointer<vtkParametricSpline> m_spline;
  vtkNew<vtkParametricFunctionSource> m_functionSource;
  int Resolution = 49;
  vtkNew<vtkPolyDataMapper> m_lineMappers[3];
  vtkNew<vtkActor> m_lineActors[3];

  bool ProjectToPlane = false;
  int ProjectionNormal = 0;
  double ProjectionPosition = 0.0;
  vtkSmartPointer<vtkPlaneSource> m_planeSource;

  vtkNew<vtkCellPicker> m_handlePicker;
  vtkNew<vtkCellPicker> m_linePicker;
  vtkNew<vtkCellPicker> m_tensionPicker;
  vtkNew<vtkCellPicker> m_diskPicker;

  vtkNew<vtkProperty> m_handleProperty;
  vtkNew<vtkProperty> m_selectedHandleProperty;
  vtkNew<vtkProperty> m_tensionHandleProperty;
  vtkNew<vtkProperty> m_selectedTensionHandleProperty;
  vtkNew<vtkProperty> m_diskProperty;
  vtkNew<vtkProperty> m_selectedDiskProperty;
  vtkNew<vtkProperty> m_lineProperty;
  vtkNew<vtkProperty> m_selectedLineProperty;
  vtkNew<vtkTransform> m_spinTransform;

  bool EditMode = false;
  int State = Start;
  vtkProp* CurrentHandle = nullptr;
  int CurrentHandleIndex = -2;
  double LastPickPosition[3] = {};
  std::string SavedText;
  QString LastHint;
  oxaMouseMoveObserver moveObserver;
  IOcclusionSplineHost* m_host = nullptr;
};
