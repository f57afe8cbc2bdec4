#pragma once

#include <vtkNew.h>

#include <array>
#include <optional>

#include "kernel/archive/xform.h"
#include "kernel/base/vertex.h"

class SliceSpace;
class oxaPlanarIntersectionFilter;
class vtkActor;
class vtkPolyData;
class vtkRenderer;
class vtkTransform;

/// The outline in which one view's slice cuts a mesh.
class SliceContour {
 public:
  SliceContour();
  ~SliceContour();

  /// Shows the cut of the mesh in that pose; null hides it. While `dragged`, the cut from before
  /// is carried along for as long as the slice stays. Only the panorama, which bends it, cuts anew.
  void show(const SliceSpace& space, vtkPolyData* mesh, const ON_Xform& pose, bool dragged);
  void hide();
  void setLook(const std::array<double, 3>& color, double width);
  vtkActor& actor() const { return *m_actor; }

  /// Null while hidden.
  vtkPolyData* lines() const;
  /// A contour of less than 0.01 mm is none.
  bool isEmpty() const;
  /// The point of it that is nearest to the mouse, if that is near enough to take hold of it.
  std::optional<Point3d> pick(const SliceSpace& space) const;

 private:
  vtkNew<oxaPlanarIntersectionFilter> m_filter;
  vtkNew<vtkTransform> m_cutTransform;
  vtkNew<vtkTransform> m_actorTransform;
  vtkNew<vtkActor> m_actor;
  ON_Xform m_cutPose = ON_Xform::Identity();
  Point3d m_cutOrigin;
  Vec3d m_cutNormal;
  bool m_shown = false;
};
