/*
 * Builds 4x4 transformations and applies them to points, directions, boxes and normals. The
 * factories put the images of the three axes and of the origin into columns; those that take
 * frames combine such placements by product and inverse. Determinants, inverses and products go
 * through Eigen matrices, which must be row-major to match the stored elements.
 */
#include "kernel/archive/xform.h"

#include <Eigen/LU>
#include <cstring>
#include <numbers>

namespace {

using Matrix = Eigen::Matrix<double, 4, 4, Eigen::RowMajor>;

// A sine or cosine this small is rounding noise of a quarter turn.
constexpr double kSnap = 1.490116119385e-8;

Matrix matrixOf(const ON_Xform& xform) { return Eigen::Map<const Matrix>(xform.data()); }

// Row 3 keeps its default 0, 0, 0, 1, so the result is affine.
ON_Xform fromColumns(const ON_3dVector& x, const ON_3dVector& y, const ON_3dVector& z,
                     const ON_3dPoint& origin) {
  ON_Xform result;
  for (int row = 0; row < 3; ++row) {
    result[row][0] = x[row];
    result[row][1] = y[row];
    result[row][2] = z[row];
    result[row][3] = origin[row];
  }
  return result;
}

// Takes coordinates in the frame to world coordinates: (1, 0, 0) lands on origin + xaxis.
ON_Xform placementOf(const ON_Plane& frame) {
  return fromColumns(frame.xaxis, frame.yaxis, frame.zaxis, frame.origin);
}

}  // namespace

ON_Xform::ON_Xform(const double* elements) { std::memcpy(m_xform, elements, sizeof m_xform); }

ON_Xform ON_Xform::Identity() { return Scale(1, 1, 1); }

ON_Xform ON_Xform::Translation(const ON_3dVector& offset) {
  return fromColumns({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, ON_3dPoint(offset));
}

ON_Xform ON_Xform::Scale(double x, double y, double z) {
  return fromColumns({x, 0, 0}, {0, y, 0}, {0, 0, z}, {});
}

ON_Xform ON_Xform::Rotation(double radians, const ON_3dVector& axis, const ON_3dPoint& center) {
  ON_3dVector unit = axis;
  if (!unit.Unitize()) return Identity();

  double sine = std::sin(radians), cosine = std::cos(radians);
  // For a half turn the computed sine is about 1.2e-16; it becomes 0 and the cosine exactly -1.
  if (std::abs(sine) <= kSnap) {
    sine = 0;
    cosine = std::copysign(1.0, cosine);
  } else if (std::abs(cosine) <= kSnap) {
    cosine = 0;
    sine = std::copysign(1.0, sine);
  }
  // Rodrigues' formula, which holds only for a unit axis.
  const auto turn = [&](const ON_3dVector& v) {
    return cosine * v + sine * ON_CrossProduct(unit, v) +
           (1 - cosine) * ON_DotProduct(unit, v) * unit;
  };
  // The offset keeps the center fixed: a quarter turn about z takes (1, 0, 0) to (0, 1, 0), and
  // the offset (1, -1, 0) brings it back.
  return fromColumns(turn({1, 0, 0}), turn({0, 1, 0}), turn({0, 0, 1}),
                     center - turn(ON_3dVector(center)));
}

ON_Xform ON_Xform::Rotation(const ON_3dVector& from, const ON_3dVector& to,
                            const ON_3dPoint& center) {
  ON_3dVector a = from, b = to;
  if (!a.Unitize() || !b.Unitize()) return Identity();
  const ON_3dVector axis = ON_CrossProduct(a, b);
  const double sine = axis.Length(), cosine = ON_DotProduct(a, b);
  if (sine > kSnap) return Rotation(std::atan2(sine, cosine), axis, center);
  // Parallel directions give no usable cross product. Equal ones need no turn; opposite ones take
  // a half turn about any perpendicular axis.
  return cosine > 0 ? Identity() : Rotation(std::numbers::pi, a.Perpendicular(), center);
}

ON_Xform ON_Xform::Rotation(const ON_Plane& from, const ON_Plane& to) {
  // The inverse acts first: world to coordinates in `from`, then the same coordinates placed in
  // `to`.
  return placementOf(to) * placementOf(from).Inverse();
}

ON_Xform ON_Xform::ChangeBasis(const ON_Plane& from, const ON_Plane& to) {
  return placementOf(to).Inverse() * placementOf(from);
}

bool ON_Xform::IsValid() const { return matrixOf(*this).allFinite(); }

bool ON_Xform::IsIdentity(double tolerance) const {
  return ((matrixOf(*this) - Matrix::Identity()).array().abs() <= tolerance).all();
}

double ON_Xform::Determinant() const { return matrixOf(*this).determinant(); }

bool ON_Xform::Invert() {
  const Matrix matrix = matrixOf(*this);
  // The determinant is judged against the lengths of the axes, so that any scale can be undone.
  const double volume = matrix.leftCols<3>().colwise().norm().prod();
  // Written as a negated comparison so that a NaN determinant is refused too, as is the zero
  // matrix, where both sides are 0.
  if (!(std::abs(matrix.determinant()) > 1e-14 * volume)) return false;
  Matrix inverse = matrix.inverse();
  // An affine map must stay exactly affine.
  if (matrix.row(3) == Matrix::Identity().row(3)) inverse.row(3) = matrix.row(3);
  *this = ON_Xform(inverse.data());
  return true;
}

ON_Xform ON_Xform::Inverse() const {
  ON_Xform inverse = *this;
  return inverse.Invert() ? inverse : ON_Xform();
}

ON_Xform ON_Xform::operator*(const ON_Xform& first) const {
  const Matrix product = matrixOf(*this) * matrixOf(first);
  return ON_Xform(product.data());
}

ON_3dPoint ON_Xform::operator*(const ON_3dPoint& p) const {
  const auto row = [&](int i) {
    return m_xform[i][0] * p.x + m_xform[i][1] * p.y + m_xform[i][2] * p.z + m_xform[i][3];
  };
  const double weight = row(3);
  const ON_3dVector image(row(0), row(1), row(2));
  // A weight of 0 has no finite image point, so the undivided coordinates are returned.
  return ON_3dPoint(weight == 0 || weight == 1 ? image : image / weight);
}

ON_3dVector ON_Xform::operator*(const ON_3dVector& v) const {
  // Column 3 is left out: a translation does not change a direction.
  const auto row = [&](int i) { return ON_DotProduct(ON_3dVector(m_xform[i]), v); };
  return {row(0), row(1), row(2)};
}

ON_BoundingBox ON_Xform::operator*(const ON_BoundingBox& box) const {
  ON_BoundingBox image;
  if (!box.IsValid()) return image;
  for (int corner = 0; corner < 8; ++corner) image.Include(*this * box.Corner(corner));
  return image;
}

ON_3dVector ON_Xform::TransformNormal(const ON_3dVector& normal) const {
  const ON_3dVector u = normal.Perpendicular();
  // Carries two tangents and takes their cross product, since a normal does not map like a
  // direction under uneven scaling. With Scale(2, 1, 1), a normal along (1, 1, 0) ends up along
  // (1, 2, 0), not (2, 1, 0).
  ON_3dVector image = ON_CrossProduct(*this * u, *this * ON_CrossProduct(normal, u));
  image.Unitize();
  return image;
}
