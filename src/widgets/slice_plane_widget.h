#pragma once

#include <vtkAbstractWidget.h>
#include <vtkNew.h>
#include <vtkWidgetRepresentation.h>

#include "kernel/base/vertex.h"
#include "widgets/plane_glyph.h"

class vtkBox;
class vtkProperty;

/// The polygon in which a plane cuts a box. It draws that polygon alone; its outline, edges, arrows
/// and origin sphere are built and count in its bounds, so that a camera reset leaves room for
/// them. Nothing here reacts to the mouse: the plane is moved by the slice view that it shows.
class oxaImplicitPlaneRepresentation : public vtkWidgetRepresentation {
 public:
  static oxaImplicitPlaneRepresentation* New();
  vtkTypeMacro(oxaImplicitPlaneRepresentation, vtkWidgetRepresentation);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  enum State {
    Outside,
    Moving,
    MovingOutline,
    MovingOrigin,
    Rotating,
    Pushing,
    MovingPlane,
    Scaling
  };

  /// Sets the box and puts the normal along the locked axis, or x. The origin stays.
  void PlaceWidget(double bounds[6]) override;
  /// Not held to the box while `OutsideBounds` is on.
  void SetOrigin(const Point3d& origin);
  void SetOrigin(double x, double y, double z) { SetOrigin(Point3d(x, y, z)); }
  /// Of unit length, unless it has none.
  void SetNormal(const Vec3d& normal);
  void SetNormal(double x, double y, double z) { SetNormal(Vec3d(x, y, z)); }
  Point3d GetOrigin() const;
  Vec3d GetNormal() const;

  // An axis lock takes effect at the next `PlaceWidget`; a lock that is set clears the others.
  void SetNormalToXAxis(int lock);
  void SetNormalToYAxis(int lock);
  void SetNormalToZAxis(int lock);
  vtkGetMacro(NormalToXAxis, int);
  vtkGetMacro(NormalToYAxis, int);
  vtkGetMacro(NormalToZAxis, int);
  void NormalToXAxisOn() { SetNormalToXAxis(1); }
  void NormalToXAxisOff() { SetNormalToXAxis(0); }
  void NormalToYAxisOn() { SetNormalToYAxis(1); }
  void NormalToYAxisOff() { SetNormalToYAxis(0); }
  void NormalToZAxisOn() { SetNormalToZAxis(1); }
  void NormalToZAxisOff() { SetNormalToZAxis(0); }

  vtkSetMacro(Tubing, int);
  vtkGetMacro(Tubing, int);
  vtkBooleanMacro(Tubing, int);
  void SetDrawPlane(int draw);
  vtkGetMacro(DrawPlane, int);
  void DrawPlaneOn() { SetDrawPlane(1); }
  void DrawPlaneOff() { SetDrawPlane(0); }
  vtkSetMacro(OutlineTranslation, int);
  vtkGetMacro(OutlineTranslation, int);
  vtkBooleanMacro(OutlineTranslation, int);
  vtkSetMacro(OutsideBounds, int);
  vtkGetMacro(OutsideBounds, int);
  vtkBooleanMacro(OutsideBounds, int);
  vtkSetMacro(ScaleEnabled, int);
  vtkGetMacro(ScaleEnabled, int);
  vtkBooleanMacro(ScaleEnabled, int);

  vtkProperty* GetNormalProperty() const { return m_normalProperty; }
  vtkProperty* GetSelectedNormalProperty() const { return m_selectedNormalProperty; }
  vtkProperty* GetPlaneProperty() const { return m_planeProperty; }
  vtkProperty* GetSelectedPlaneProperty() const { return m_selectedPlaneProperty; }
  vtkProperty* GetOutlineProperty() const { return m_outlineProperty; }
  vtkProperty* GetSelectedOutlineProperty() const { return m_selectedOutlineProperty; }
  vtkProperty* GetEdgesProperty() const { return m_edgesProperty; }

  vtkSetClampMacro(InteractionState, int, Outside, Scaling);
  int GetInteractionStateMinValue() const { return Outside; }
  int GetInteractionStateMaxValue() const { return Scaling; }
  vtkSetClampMacro(RepresentationState, int, Outside, Scaling);
  vtkGetMacro(RepresentationState, int);

  /// Rebuilt at every call, once the representation has a renderer.
  void BuildRepresentation() override;
  /// Those of all parts, also of those that are not drawn.
  double* GetBounds() override;
  int RenderOpaqueGeometry(vtkViewport* viewport) override;
  int RenderTranslucentPolygonalGeometry(vtkViewport* viewport) override;
  vtkTypeBool HasTranslucentPolygonalGeometry() override;
  void ReleaseGraphicsResources(vtkWindow* window) override;

 protected:
  oxaImplicitPlaneRepresentation();
  ~oxaImplicitPlaneRepresentation() override;

 private:
  int NormalToXAxis = 0;
  int NormalToYAxis = 0;
  int NormalToZAxis = 0;
  int OutlineTranslation = 1;
  int ScaleEnabled = 1;
  int OutsideBounds = 1;
  int DrawPlane = 1;
  int Tubing = 1;
  int RepresentationState = Outside;

  PlaneGlyph m_glyph;
  vtkNew<vtkProperty> m_normalProperty;
  vtkNew<vtkProperty> m_selectedNormalProperty;
  vtkNew<vtkProperty> m_planeProperty;
  vtkNew<vtkProperty> m_selectedPlaneProperty;
  vtkNew<vtkProperty> m_outlineProperty;
  vtkNew<vtkProperty> m_selectedOutlineProperty;
  vtkNew<vtkProperty> m_edgesProperty;
  vtkNew<vtkBox> m_boundingBox;
};

/// Shows in the 3-D view where a slice lies. It takes no mouse events.
class oxaImplicitPlaneWidget2 : public vtkAbstractWidget {
 public:
  static oxaImplicitPlaneWidget2* New();
  vtkTypeMacro(oxaImplicitPlaneWidget2, vtkAbstractWidget);

  void SetEnabled(int enabling) override { SetEnabled(enabling, true); }
  void SetEnabled(int enabling, bool render);
  void CreateDefaultRepresentation() override;
  /// Made on first use.
  oxaImplicitPlaneRepresentation* GetPlaneRepresentation();

 protected:
  oxaImplicitPlaneWidget2() { ManagesCursor = 0; }
};
