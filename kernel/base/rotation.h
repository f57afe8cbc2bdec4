#pragma once

#include <array>

#include "kernel/base/vector.h"
#include "kernel/base/vertex.h"

/// A 3 x 3 matrix held inline, the identity by default. `m[row][column]`.
struct Matrix3 {
  std::array<Vec3d, 3> rows{Vec3d(1, 0, 0), Vec3d(0, 1, 0), Vec3d(0, 0, 1)};

  Matrix3() = default;
  Matrix3(const Vec3d& row0, const Vec3d& row1, const Vec3d& row2) : rows{row0, row1, row2} {}

  Vec3d& operator[](int row) { return rows[row]; }
  const Vec3d& operator[](int row) const { return rows[row]; }
  Vec3d column(int index) const { return {rows[0][index], rows[1][index], rows[2][index]}; }

  [[nodiscard]] Matrix3 transposed() const { return {column(0), column(1), column(2)}; }
  double determinant() const { return dot(rows[0], cross(rows[1], rows[2])); }

  /// Computed in double, whatever the precision of `v`.
  template <class T>
  CVector<T, 3> operator*(const CVertex<T, 3>& v) const {
    const Point3d wide(v);
    return {dot(rows[0], wide), dot(rows[1], wide), dot(rows[2], wide)};
  }
  Vector operator*(const Vector& v) const { return *this * v.toVertex(); }
  /// The product applies `right` first.
  Matrix3 operator*(const Matrix3& right) const {
    const Matrix3 columns = right.transposed();
    return {columns * rows[0], columns * rows[1], columns * rows[2]};
  }
};

/// A right-handed rotation that remembers its axis and angle (radians). The identity by default.
class RotationMatrix : public Matrix3 {
 public:
  RotationMatrix() = default;
  RotationMatrix(const Vector& axis, double angle) { setAxisAngle(axis, angle); }
  /// The shortest turn of the direction `from` into `to`. Opposite directions turn about
  /// `orthogonalVector(from)`; a zero vector gives the identity.
  RotationMatrix(const Vector& from, const Vector& to);

  /// The axis is normalised. It must not be zero unless the angle is: the matrix would be
  /// cos(angle) times the identity.
  void setAxisAngle(const Vector& axis, double angle);

  const Vec3d& axis() const { return m_axis; }
  double angle() const { return m_angle; }

 private:
  Vec3d m_axis{1, 0, 0};
  double m_angle = 0;
};

/// The rotation of the rigid fits, Rx(-c) Ry(-b) Rz(-a), and its derivatives by the three angles.
class EulerRotationDerivatives {
 public:
  explicit EulerRotationDerivatives(double a = 0, double b = 0, double c = 0) { update(a, b, c); }

  /// Sets the angles and returns the rotation.
  const Matrix3& update(double a, double b, double c);

  const Matrix3& rotation() const { return m_rotation; }
  const Matrix3& derivativeA0() const { return m_derivatives[0]; }
  const Matrix3& derivativeA1() const { return m_derivatives[1]; }
  const Matrix3& derivativeA2() const { return m_derivatives[2]; }
  const std::array<Matrix3, 3>& derivatives() const { return m_derivatives; }

 private:
  Matrix3 m_rotation;
  std::array<Matrix3, 3> m_derivatives;
};

/// Rz Ry Rx (roll, pitch, yaw) for the angles about x, y and z.
void setRotationFromAnglesZYX(Matrix3& target, const Vector& angles);
/// Rx Ry Rz for the angles about x, y and z.
void setRotationFromAnglesXYZ(Matrix3& target, const Vector& angles);
/// Rz Ry Rx in closed form: roll about x, then pitch about y, then yaw about z.
void setRotationFromRollPitchYaw(Matrix3& target, const Vector& angles);

/// The angle in [0, 2π) from `a` to `b` about `axis`; π/2 when either lies along the axis.
double angleAroundAxis(Vector a, Vector b, const Vector& axis);
