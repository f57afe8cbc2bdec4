#pragma once

#include <optional>

#include "kernel/base/rotation.h"

namespace BallController {

/// A rotation, none by default. Every constructor normalises.
class unitquaternion {
 public:
  unitquaternion() = default;
  /// All zero stands for no rotation.
  unitquaternion(double w, double x, double y, double z);
  unitquaternion(double radians, const Vec3d& axis);
  explicit unitquaternion(const Matrix3& rotation);

  double w() const { return m_w; }
  const Vec3d& v() const { return m_v; }
  Matrix3 getRotMatrix() const;
  /// The product applies `right` first.
  unitquaternion& operator*=(const unitquaternion& right);

 private:
  double m_w = 1;
  Vec3d m_v;
};

/// Turns drags on a virtual ball into the orientation of a camera. Positions are pixels from the
/// upper left.
class CBallController {
 public:
  const unitquaternion& rotation() const { return m_rotation; }
  void setRotation(const unitquaternion& rotation) { m_rotation = rotation; }

  /// No drag starts in a window without a size.
  void mouseDown(int x, int y, int windowWidth, int windowHeight);
  void mouseMove(int x, int y);
  void mouseUp() { m_previous.reset(); }

 private:
  Vec3d mapToSphere(int x, int y) const;

  unitquaternion m_rotation;
  double m_width = 0;
  double m_height = 0;
  std::optional<Vec3d> m_previous;
};

}  // namespace BallController
