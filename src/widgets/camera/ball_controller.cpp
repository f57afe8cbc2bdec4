/*
 * Keeps a camera's orientation as a unit quaternion and lets drags on a virtual ball turn it. A
 * press stores its point on the ball; each move multiplies the small rotation from the stored
 * point to the new one onto the total and stores the new point. Moves count only between a valid
 * press and the release.
 */
#include "widgets/camera/ball_controller.h"

#include <vtkMath.h>

namespace BallController {
namespace {

/// In units in which the window reaches from -1 to 1.
constexpr double kRadius = 0.6;

/// The camera turns against the drag, so that the scene seems to follow it.
unitquaternion rotationBetween(const Vec3d& from, const Vec3d& to) {
  // A chord c on a ball of radius r spans the angle 2 asin(c / 2r): points 0.6 apart give 60
  // degrees. Points on the outer sheet can be further apart than the diameter, hence the cap at 1.
  const double halfChord = std::min(distanceBetween(from, to) / (2 * kRadius), 1.0);
  const Vec3d axis = cross(to, from);
  return {2 * std::asin(halfChord), axis.maxAbsComponent() < 1e-12 ? Vec3d(1, 0, 0) : axis};
}

}  // namespace

unitquaternion::unitquaternion(double w, double x, double y, double z) {
  const double length = std::sqrt(w * w + x * x + y * y + z * z);
  // Zero, infinite or NaN lengths leave the default, no rotation.
  if (!std::isnormal(length)) return;
  m_w = w / length;
  m_v = Vec3d(x, y, z) / length;
}

unitquaternion::unitquaternion(double radians, const Vec3d& axis)
    : m_w(std::cos(radians / 2)), m_v(std::sin(radians / 2) * axis.normalized()) {}

unitquaternion::unitquaternion(const Matrix3& rotation) {
  double elements[3][3];
  for (int row = 0; row < 3; ++row) std::copy_n(rotation[row].data(), 3, elements[row]);
  double q[4];
  vtkMath::Matrix3x3ToQuaternion(elements, q);
  *this = {q[0], q[1], q[2], q[3]};
}

Matrix3 unitquaternion::getRotMatrix() const {
  const auto turned = [this](const Vec3d& u) {
    // This short form holds only for a unit quaternion.
    return u + 2 * cross(m_v, cross(m_v, u) + m_w * u);
  };
  return Matrix3(turned({1, 0, 0}), turned({0, 1, 0}), turned({0, 0, 1})).transposed();
}

unitquaternion& unitquaternion::operator*=(const unitquaternion& right) {
  const Vec3d v = m_w * right.m_v + right.m_w * m_v + cross(m_v, right.m_v);
  // Assigning through the normalising constructor keeps rounding errors from growing over a long
  // drag.
  return *this = {m_w * right.m_w - dot(m_v, right.m_v), v.x(), v.y(), v.z()};
}

void CBallController::mouseDown(int x, int y, int windowWidth, int windowHeight) {
  if (windowWidth <= 0 || windowHeight <= 0) return;
  m_width = windowWidth;
  m_height = windowHeight;
  m_previous = mapToSphere(x, y);
}

void CBallController::mouseMove(int x, int y) {
  if (!m_previous) return;
  const Vec3d current = mapToSphere(x, y);
  m_rotation *= rotationBetween(*m_previous, current);
  m_previous = current;
}

// Beyond the ball's shoulder a hyperbolic sheet takes over, so that every position has a height.
Vec3d CBallController::mapToSphere(int x, int y) const {
  Vec3d point(2 * x / m_width - 1, 1 - 2 * y / m_height, 0);
  const double squaredRadius = kRadius * kRadius;
  // Ball and sheet meet without a step: at a squared length of 0.18 both give a height of 0.424.
  // At the window's right edge, halfway up, the sheet gives 0.18.
  point[2] = point.squaredLength() < squaredRadius / 2
                 ? std::sqrt(squaredRadius - point.squaredLength())
                 : squaredRadius / (2 * point.length());
  return point;
}

}  // namespace BallController
