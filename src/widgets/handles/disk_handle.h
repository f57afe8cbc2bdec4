#pragma once

#include <vtkNew.h>

#include "kernel/base/vertex.h"

class oxaDiskSource;
class vtkActor;
class vtkRenderer;

/// A flat ring or arc that a widget shows for the mouse to take hold of.
class DiskHandle {
 public:
  explicit DiskHandle(bool visible = true);
  ~DiskHandle();

  oxaDiskSource* source() const;
  vtkActor* actor() const;
  /// Both take null.
  void addToRenderer(vtkRenderer* renderer);
  void removeFromRenderer(vtkRenderer* renderer);

  Point3d getCenter() const;
  Vec3d getNormal() const;
  double getInnerRadius() const;
  double getOuterRadius() const;
  void setCenter(const Point3d& center);
  void setNormal(const Vec3d& normal);
  void setInnerRadius(double radius);
  void setOuterRadius(double radius);
  /// Leaves that part of the full turn, with its middle towards `aim`.
  void setShape(double fraction, const Point3d& aim);
  /// Whether the point, seen along the normal, lies on the ring or arc or within `tolerance` of it.
  bool covers(const Point3d& point, double tolerance) const;

 private:
  vtkNew<oxaDiskSource> m_source;
  vtkNew<vtkActor> m_actor;
};
