#pragma once

#include <vtkNew.h>
#include <vtkPolyDataSourceWidget.h>
#include <vtkSmartPointer.h>

#include <functional>

#include "kernel/base/box.h"
#include "widgets/plane_glyph.h"
#include "widgets/view_attachment.h"

class vtkActor;
class vtkPlane;
class vtkPlaneSource;
class vtkProperty;

/// The bite plane of one jaw in the 3-D view: the polygon in which the plane cuts the placement
/// box, its edges, an arrow either side along the normal and a sphere at the origin. It is shown,
/// never dragged: the case places it through `SetNormal` and `SetOrigin`. Every left release in the
/// view is its own, and it fires `LeftButtonReleaseEvent` on itself for it.
class oxaImplicitPlaneWidget : public vtkPolyDataSourceWidget, public ViewAttachment {
 public:
  static oxaImplicitPlaneWidget* New();
  vtkTypeMacro(oxaImplicitPlaneWidget, vtkPolyDataSourceWidget);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  void SetEnabled(int enabling) override { SetEnabled(enabling, true); }
  /// Renders afterwards only with `render`. Without an interactor it reports a VTK error.
  void SetEnabled(int enabling, bool render);
  /// Takes the view's interactor. Null detaches.
  void setView(IWidgetView* view);

  /// Scales the bounds by the place factor and resets the normal along the locked axis, or x.
  void PlaceWidget(double bounds[6]) override;
  void PlaceWidget() override { vtk3DWidget::PlaceWidget(); }
  void PlaceWidget(double xmin, double xmax, double ymin, double ymax, double zmin,
                   double zmax) override {
    vtk3DWidget::PlaceWidget(xmin, xmax, ymin, ymax, zmin, zmax);
  }
  void SizeHandles() override;
  vtkPolyDataAlgorithm* GetPolyDataAlgorithm() override;
  void UpdatePlacement() override;

  /// Of unit length unless it is exactly zero.
  void SetNormal(double x, double y, double z);
  void SetNormal(const double normal[3]) { SetNormal(normal[0], normal[1], normal[2]); }
  /// Held inside the box that `originBounds` gives, shrunk by `BoundsMargin` on every side; the
  /// array itself takes the held values.
  void SetOrigin(double origin[3]);
  void SetOrigin(double x, double y, double z);
  /// The plane's own array.
  double* GetOrigin();
  void GetOrigin(double origin[3]) const;
  void GetNormal(double normal[3]) const;
  Point3d origin() const;
  Vec3d normal() const;
  /// Gives a plane this plane's normal and origin. Ignores null.
  void GetPlane(vtkPlane* plane) const;

  /// The box that the origin is held in: the CT's, or else that of the case's objects. An empty
  /// box holds nothing.
  std::function<Box3d()> originBounds;
  double BoundsMargin = 0.1;

  /// Lays the plane source into the plane, its origin corner on the origin and its edges at right
  /// angles. False without a view.
  bool updatePlaneSource();
  /// The source after `updatePlaneSource`, or null. The occlusion splines project onto it.
  vtkPlaneSource* getPlaneSource();

  void SetTubing(int tubing);
  vtkGetMacro(Tubing, int);
  void TubingOn() { SetTubing(1); }
  void TubingOff() { SetTubing(0); }
  vtkGetMacro(DrawPlane, int);
  void DrawPlaneOn() { setDrawPlane(1); }
  void DrawPlaneOff() { setDrawPlane(0); }
  vtkSetMacro(OutlineTranslation, int);
  vtkGetMacro(OutlineTranslation, int);
  vtkBooleanMacro(OutlineTranslation, int);
  vtkSetMacro(OutsideBounds, int);
  vtkGetMacro(OutsideBounds, int);
  vtkBooleanMacro(OutsideBounds, int);
  vtkSetMacro(ScaleEnabled, int);
  vtkGetMacro(ScaleEnabled, int);
  vtkBooleanMacro(ScaleEnabled, int);
  vtkSetMacro(OriginTranslation, int);
  vtkGetMacro(OriginTranslation, int);
  vtkBooleanMacro(OriginTranslation, int);
  vtkSetClampMacro(DiagonalRatio, double, 0.0, 2.0);
  vtkGetMacro(DiagonalRatio, double);
  vtkGetMacro(State, int);

  vtkProperty* GetNormalProperty() const { return m_normalProperty; }
  vtkProperty* GetSelectedNormalProperty() const { return m_selectedNormalProperty; }
  vtkProperty* GetPlaneProperty() const { return m_planeProperty; }
  vtkProperty* GetSelectedPlaneProperty() const { return m_selectedPlaneProperty; }
  vtkProperty* GetOutlineProperty() const { return m_outlineProperty; }
  vtkProperty* GetSelectedOutlineProperty() const { return m_selectedOutlineProperty; }
  vtkProperty* GetEdgesProperty() const { return m_edgesProperty; }
  void HighlightPlane(int highlight);

  /// The actors that `SetEnabled` puts into the renderer, for a test of what is shown.
  vtkActor* planeActor() const { return m_glyph.polygonActor; }

 protected:
  oxaImplicitPlaneWidget();
  ~oxaImplicitPlaneWidget() override;

 private:
  static void ProcessEvents(vtkObject* object, unsigned long event, void* clientData,
                            void* callData);
  void onLeftButtonUp();
  void UpdateRepresentation();
  void setDrawPlane(int draw);
  void showActors(bool shown);

  int State = 0;
  int NormalToXAxis = 0;
  int NormalToYAxis = 0;
  int NormalToZAxis = 0;
  int OutlineTranslation = 1;
  int ScaleEnabled = 1;
  int OutsideBounds = 1;
  int DrawPlane = 1;
  int Tubing = 1;
  int OriginTranslation = 1;
  double DiagonalRatio = 0.3;

  PlaneGlyph m_glyph;
  // Shared with the occlusion splines, which may outlive this widget.
  vtkSmartPointer<vtkPlaneSource> m_planeSource;
  vtkNew<vtkProperty> m_normalProperty;
  vtkNew<vtkProperty> m_selectedNormalProperty;
  vtkNew<vtkProperty> m_planeProperty;
  vtkNew<vtkProperty> m_selectedPlaneProperty;
  vtkNew<vtkProperty> m_outlineProperty;
  vtkNew<vtkProperty> m_selectedOutlineProperty;
  vtkNew<vtkProperty> m_edgesProperty;
};
