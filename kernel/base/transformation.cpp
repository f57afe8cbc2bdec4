/*
 * Builds, inverts, chains and exports rigid motions kept as a rotation, a centre and the place
 * where that centre goes. Keeping the centre apart lets the inverse and the chaining work without
 * folding it into the translation; only the 4 x 4 export does that.
 */
#include "kernel/base/transformation.h"

namespace {

// Rows: the x axis, the part of y across it, and their cross product.
Matrix3 orthonormalAxes(const C3DFrame& frame) {
  // A missing x axis becomes the world's, and a y axis that is zero or parallel to x is replaced
  // by some perpendicular. The frame's own z is ignored, so the result is right-handed even for a
  // left-handed frame.
  const Vec3d x = frame.x.length() > 1e-8 ? frame.x.normalized() : Vec3d(1, 0, 0);
  Vec3d z = cross(x, frame.y);
  if (z.length() <= 1e-8) z = orthogonalVector(x);
  z.normalize();
  return {x, cross(z, x), z};
}

}  // namespace

C3DFrame::C3DFrame(const Vector& xDirection, const Vector& yDirection)
    : x(Vec3d(xDirection.toVertex()).normalized()),
      y(Vec3d(yDirection.toVertex()).normalized()),
      z(cross(x, y).normalized()) {}

C3DTransformation::C3DTransformation(const double* rows)
    : rotation(Vec3d(rows), Vec3d(rows + 4), Vec3d(rows + 8)),
      translation(rows[3], rows[7], rows[11]) {}

C3DTransformation::C3DTransformation(const C3DCooSys& from, const C3DCooSys& to)
    : rotation(orthonormalAxes(to).transposed() * orthonormalAxes(from)),
      translation(to.origin),
      centre(from.origin) {}

void C3DTransformation::set(const Matrix3& newRotation, const Vector& newTranslation,
                            const Vector& newCentre) {
  rotation = newRotation;
  translation = newTranslation.toVertex();
  centre = newCentre.toVertex();
}

C3DTransformation C3DTransformation::inverse() const {
  // Solving q = R (p - c) + t for p gives R^T (q - t) + c: centre and translation change places.
  return {rotation.transposed(), centre, translation};
}

C3DTransformation& C3DTransformation::combineWith(const C3DTransformation& next) {
  // The centre lands on `translation` first, so `next` has to move that point; the rest only
  // turns.
  translation = next.transformVertex(translation);
  rotation = next.rotation * rotation;
  return *this;
}

std::array<double, 16> C3DTransformation::getMatrix4x4() const {
  // The image of the origin is the translation without a centre: a half turn about z through
  // (1,0,0) gives (2,0,0).
  const Point3d shift = transformVertex(Point3d());
  std::array<double, 16> matrix{};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) matrix[4 * row + column] = rotation[row][column];
    matrix[4 * row + 3] = shift[row];
  }
  matrix[15] = 1;
  return matrix;
}
