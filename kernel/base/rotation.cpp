/*
 * Builds rotation matrices from an axis and angle, from a pair of directions or from three angles,
 * and measures the angle between two vectors about an axis. The constructor from two directions
 * ends in `setAxisAngle`, which sets axis, angle and rows together so that they agree.
 * `EulerRotationDerivatives` likewise refreshes its matrix and derivatives in one call. Angles are
 * in radians.
 */
#include "kernel/base/rotation.h"

#include <cmath>
#include <numbers>

namespace {

std::array<Matrix3, 3> axisRotations(const Vector& angles) {
  const Point3d angle = angles.toVertex();
  return {RotationMatrix({1, 0, 0}, angle[0]), RotationMatrix({0, 1, 0}, angle[1]),
          RotationMatrix({0, 0, 1}, angle[2])};
}

}  // namespace

RotationMatrix::RotationMatrix(const Vector& from, const Vector& to) {
  // Returning here leaves the default members: the identity, with axis x and angle 0.
  if (from.norm() <= 1e-8 || to.norm() <= 1e-8) return;
  const Vec3d a = from.normalized().toVertex();
  const Vec3d b = to.normalized().toVertex();
  // a x (b ± a) is a x b, but keeps its direction when the two are nearly parallel.
  const double cosine = dot(a, b);
  const Vec3d normal = cross(a, cosine < 0 ? b + a : b - a);
  const double sine = normal.length();
  setAxisAngle(sine > 1e-12 ? normal / sine : orthogonalVector(a), std::atan2(sine, cosine));
}

void RotationMatrix::setAxisAngle(const Vector& axis, double angle) {
  m_axis = axis.normalized().toVertex();
  m_angle = angle;
  const double cosine = std::cos(angle);
  const Vec3d s = std::sin(angle) * m_axis;
  // Rodrigues' formula: cosine times the identity plus the cross product matrix of s, to which the
  // loop adds (1 - cosine) axis axisᵀ. A quarter turn about z gives the rows (0, -1, 0), (1, 0,
  // 0), (0, 0, 1).
  rows = {Vec3d(cosine, -s.z(), s.y()), Vec3d(s.z(), cosine, -s.x()), Vec3d(-s.y(), s.x(), cosine)};
  for (int i = 0; i < 3; ++i) rows[i] += (1 - cosine) * m_axis[i] * m_axis;
}

const Matrix3& EulerRotationDerivatives::update(double a, double b, double c) {
  const double sa = std::sin(a), ca = std::cos(a);
  const double sb = std::sin(b), cb = std::cos(b);
  const double sc = std::sin(c), cc = std::cos(c);
  m_rotation = {{ca * cb, sa * cb, -sb},
                {sc * sb * ca - cc * sa, sc * sb * sa + cc * ca, sc * cb},
                {cc * sb * ca + sc * sa, cc * sb * sa - sc * ca, cc * cb}};
  const Matrix3& r = m_rotation;
  // The derivatives reuse entries of the rotation, so `m_rotation` must be set first. Turning by a
  // mixes only the first two columns; turning by c mixes only the last two rows.
  m_derivatives[0] = {{-r[0][1], r[0][0], 0}, {-r[1][1], r[1][0], 0}, {-r[2][1], r[2][0], 0}};
  m_derivatives[1] = {{-ca * sb, -sa * sb, -cb}, sc * r[0], cc * r[0]};
  m_derivatives[2] = {{0, 0, 0}, r[2], -r[1]};
  return m_rotation;
}

void setRotationFromAnglesZYX(Matrix3& target, const Vector& angles) {
  const auto [x, y, z] = axisRotations(angles);
  target = z * y * x;
}

void setRotationFromAnglesXYZ(Matrix3& target, const Vector& angles) {
  const auto [x, y, z] = axisRotations(angles);
  target = x * y * z;
}

void setRotationFromRollPitchYaw(Matrix3& target, const Vector& angles) {
  const Point3d angle = angles.toVertex();
  const double sa = std::sin(angle[0]), ca = std::cos(angle[0]);
  const double sb = std::sin(angle[1]), cb = std::cos(angle[1]);
  const double sc = std::sin(angle[2]), cc = std::cos(angle[2]);
  target = {{cc * cb, cc * sb * sa - sc * ca, cc * sb * ca + sc * sa},
            {sc * cb, sc * sb * sa + cc * ca, sc * sb * ca - cc * sa},
            {-sb, cb * sa, cb * ca}};
}

double angleAroundAxis(Vector a, Vector b, const Vector& axis) {
  constexpr double kFullTurn = 2 * std::numbers::pi;
  a.removeComponent(axis);
  b.removeComponent(axis);
  if (a.norm() <= 1e-8 || b.norm() <= 1e-8) return kFullTurn / 4;
  const Vector normal = cross(a, b);
  // atan2 of a length gives only 0 to π; the side of the axis on which the normal lies decides the
  // rest. From x to -y about z the normal is -z, so π/2 becomes 3π/2.
  const double angle = std::atan2(normal.norm(), dot(a, b));
  // Rounding must not turn equal directions into a full turn.
  return dot(normal, axis) < 0 && angle > 1e-14 ? kFullTurn - angle : angle;
}
