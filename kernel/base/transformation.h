#pragma once

#include <array>

#include "kernel/base/rotation.h"
#include "kernel/base/vector.h"
#include "kernel/base/vertex.h"

/// Three unit axes.
struct C3DFrame {
  Vec3d x{1, 0, 0};
  Vec3d y{0, 1, 0};
  Vec3d z{0, 0, 1};

  C3DFrame() = default;
  /// Normalises both and sets z along x × y. It does not make them perpendicular.
  C3DFrame(const Vector& xDirection, const Vector& yDirection);

  bool isLeftHanded() const { return dot(cross(x, y), z) < 0; }
};

/// A frame with an origin.
struct C3DCooSys : C3DFrame {
  Point3d origin;

  C3DCooSys() = default;
  C3DCooSys(const Vector& originPoint, const Vector& xDirection, const Vector& yDirection)
      : C3DFrame(xDirection, yDirection), origin(originPoint.toVertex()) {}
  /// The frame at the world's origin.
  C3DCooSys(const C3DFrame& frame) : C3DFrame(frame) {}
};

/// The rigid motion p -> rotation (p - centre) + translation; the identity by default.
/// So `translation` is where the centre goes, and a turn about a point has both set to that point.
struct C3DTransformation {
  Matrix3 rotation;
  Vec3d translation;
  Point3d centre;

  C3DTransformation() = default;
  /// Points or `Vector`s may be passed; an empty one is the origin.
  C3DTransformation(const Matrix3& newRotation, const Vector& newTranslation,
                    const Vector& newCentre) {
    set(newRotation, newTranslation, newCentre);
  }
  /// The rotation about the origin.
  explicit C3DTransformation(const Matrix3& newRotation) : rotation(newRotation) {}
  /// From the first 12 values of a row-major 4 x 4 or 3 x 4 matrix.
  explicit C3DTransformation(const double* rows);
  /// Carries the origin and x axis of `from` onto those of `to`, and its y axis into the half
  /// plane of the other's.
  C3DTransformation(const C3DCooSys& from, const C3DCooSys& to);

  void set(const Matrix3& newRotation, const Vector& newTranslation, const Vector& newCentre = {});
  void setIdentity() { *this = {}; }
  /// Replaces the rotation by the turn about the axis, which need not be a unit; the translation
  /// and the centre stay.
  void setAxisAngleRotation(const Vector& axis, double angle) {
    rotation = RotationMatrix(axis, angle);
  }

  /// Expects an orthonormal `rotation`.
  [[nodiscard]] C3DTransformation inverse() const;
  /// Becomes this motion followed by `next`. The centre stays.
  C3DTransformation& combineWith(const C3DTransformation& next);

  bool hasReflection() const { return rotation.determinant() < 0; }

  /// Computed in double, whatever the precision of `point`.
  template <class T>
  CVertex<T, 3> transformVertex(const CVertex<T, 3>& point) const {
    return CVertex<T, 3>(rotation * (Point3d(point) - centre) + translation);
  }
  Vector transformVertex(const Vector& point) const { return transformVertex(point.toVertex()); }

  template <class T>
  CVector<T, 3> rotateVector(const CVertex<T, 3>& direction) const {
    return rotation * direction;
  }
  Vector rotateVector(const Vector& direction) const { return rotation * direction; }

  /// The homogeneous matrix, row by row: the layout of `ON_Xform` and `vtkMatrix4x4`.
  std::array<double, 16> getMatrix4x4() const;
};
