#pragma once

#include <vtkAbstractWidget.h>
#include <vtkNew.h>
#include <vtkWidgetRepresentation.h>

#include "kernel/base/vertex.h"

class vtkActor;
class vtkImageData;
class vtkPlane;
class vtkProperty;

/// The polygon in which a plane cuts a box.
class oxaImplicitPlaneRepresentation : public vtkWidgetRepresentation {
 public:
  static oxaImplicitPlaneRepresentation* New();
  vtkTypeMacro(oxaImplicitPlaneRepresentation, vtkWidgetRepresentation);

  /// Sets the box; the plane stays.
  void PlaceWidget(double bounds[6]) override;
  void SetOrigin(const Point3d& origin);
  void SetNormal(const Vec3d& normal);
  Point3d GetOrigin() const;
  Vec3d GetNormal() const;
  vtkProperty* GetPlaneProperty() const;

  void BuildRepresentation() override;
  /// Those of the box.
  double* GetBounds() override { return InitialBounds; }
  int RenderOpaqueGeometry(vtkViewport* viewport) override;
  int RenderTranslucentPolygonalGeometry(vtkViewport* viewport) override;
  vtkTypeBool HasTranslucentPolygonalGeometry() override;
  void ReleaseGraphicsResources(vtkWindow* window) override;

 protected:
  oxaImplicitPlaneRepresentation();
  ~oxaImplicitPlaneRepresentation() override;

 private:
  vtkNew<vtkPlane> m_plane;
  vtkNew<vtkImageData> m_box;
  vtkNew<vtkActor> m_polygon;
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
