#pragma once

#include "kernel/archive/point.h"

/// A 4x4 transformation, row by row, acting on columns: the translation is in column 3, and in
/// `a * b` it is `b` that acts first.
///
/// The default is NOT the identity: it is zero but for [3][3]. Start from `Identity()`.
struct ON_Xform {
  double m_xform[4][4] = {{}, {}, {}, {0, 0, 0, 1}};

  ON_Xform() = default;
  /// From 16 numbers in row order.
  explicit ON_Xform(const double* elements);

  [[nodiscard]] static ON_Xform Identity();
  [[nodiscard]] static ON_Xform Translation(const ON_3dVector& offset);
  /// Scales about the origin.
  [[nodiscard]] static ON_Xform Scale(double x, double y, double z);
  /// Turns right-handedly by `radians` about `axis` through `center`. Multiples of a quarter turn
  /// are exact; a zero axis gives the identity.
  [[nodiscard]] static ON_Xform Rotation(double radians, const ON_3dVector& axis,
                                         const ON_3dPoint& center = {});
  /// The shortest turn about `center` that carries the direction `from` onto `to`.
  [[nodiscard]] static ON_Xform Rotation(const ON_3dVector& from, const ON_3dVector& to,
                                         const ON_3dPoint& center = {});
  /// The rigid motion that carries the frame `from` onto `to`.
  [[nodiscard]] static ON_Xform Rotation(const ON_Plane& from, const ON_Plane& to);
  /// Turns coordinates in the frame `from` into the same point's coordinates in the frame `to`.
  [[nodiscard]] static ON_Xform ChangeBasis(const ON_Plane& from, const ON_Plane& to);

  double* operator[](int row) { return m_xform[row]; }
  const double* operator[](int row) const { return m_xform[row]; }
  /// The 16 numbers in row order.
  const double* data() const { return &m_xform[0][0]; }

  /// Whether every element is finite.
  bool IsValid() const;
  bool IsIdentity(double tolerance = 0) const;
  double Determinant() const;
  /// False, and unchanged, for a singular matrix.
  bool Invert();
  /// The default matrix if this one is singular.
  [[nodiscard]] ON_Xform Inverse() const;

  ON_Xform operator*(const ON_Xform& first) const;
  ON_3dPoint operator*(const ON_3dPoint& point) const;
  ON_3dVector operator*(const ON_3dVector& direction) const;
  /// The box around the transformed corners.
  ON_BoundingBox operator*(const ON_BoundingBox& box) const;
  /// Where the normal of a surface goes, as a unit vector.
  ON_3dVector TransformNormal(const ON_3dVector& normal) const;

  friend bool operator==(const ON_Xform&, const ON_Xform&) = default;
};
