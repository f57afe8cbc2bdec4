#pragma once

#include <array>
#include <optional>

#include "widgets/handles/disk_handle.h"

class SliceSpace;

/// What the user drags to turn an object in a slice: a full ring, or an arc on either side.
class RotationRings {
 public:
  /// Of the rings' inner radius, their outer one.
  static constexpr double kOuterShare = 1.1;

  RotationRings();
  ~RotationRings();

  /// On the slice. With a `side`, two arcs lie along it and against it.
  void show(const SliceSpace& space, const Point3d& center, double innerRadius,
            const std::optional<Vec3d>& side);
  void hide();
  void setLook(bool highlighted, bool faint);
  bool isUnderMouse(const SliceSpace& space) const;

 private:
  std::array<DiskHandle, 2> m_rings;
  int m_shownCount = 0;
};
