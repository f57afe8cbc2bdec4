#pragma once

#include <memory>

#include "kernel/base/projections.h"

class IWidgetView;
class PanoramaCurve;

/// A slice view's picture as it lies now, and the way between it and the volume. Points "on the
/// slice" are in the renderer's coordinates, which in the panorama are not the volume's.
class SliceSpace {
 public:
  /// How far in front of the picture contours and handles lie.
  static constexpr double kContourLift = 0.02;
  static constexpr double kHandleLift = 0.05;
  /// How far the mouse may miss a handle, as a part of the diagonal.
  static constexpr double kHandleTolerance = 0.005;

  explicit SliceSpace(IWidgetView& view);

  IWidgetView& view() const { return m_view; }
  bool isUnrolled() const { return m_curve != nullptr; }
  /// Of unit length, towards the camera.
  const Vec3d& normal() const { return m_normal; }
  /// Any point of the slice.
  const Point3d& origin() const { return m_origin; }
  /// Of the visible part. Sizes and tolerances that should look the same at any zoom go by it.
  double diagonal() const { return m_diagonal; }

  Point3d toSlice(const Point3d& point) const;
  /// What is seen of a vector that starts at that point of the volume.
  Vec3d toSlice(const Point3d& at, const Vec3d& vector) const;
  /// The vector from that point of the volume that is seen as `onSlice`.
  Vec3d toVolume(const Point3d& at, const Vec3d& onSlice) const;
  /// The unit vector of the volume about which a turn at that point looks anticlockwise.
  Vec3d normalAt(const Point3d& at) const;
  /// The unit vector `onSlice` × `normal()`; any direction of the slice for a zero vector.
  Vec3d across(const Vec3d& onSlice) const;
  Point3d lifted(const Point3d& onSlice) const { return onSlice + kHandleLift * m_normal; }

  /// On the slice, at a display position.
  Point3d pointAt(const int position[2]) const;
  Point3d mouse() const;
  Point3d windowCenter() const;
  /// In the volume.
  LineSegment sightThroughMouse() const;
  /// The angle for the mouse's way from a display position to where it is: the window's diagonal
  /// makes a full turn. In degrees, positive if the way leads anticlockwise around the pivot.
  double draggedAngle(const int from[2], const Point3d& pivotOnSlice) const;

 private:
  IWidgetView& m_view;
  std::shared_ptr<const PanoramaCurve> m_curve;
  Vec3d m_normal;
  Point3d m_origin;
  double m_diagonal;
};
