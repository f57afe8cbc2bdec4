/*
 * Fits lines and planes to points through the eigenvectors of their scatter matrix about the mean.
 * Small overloads turn each point type into a `Point3d`, so that one template serves every entry
 * point. A line takes the widest of the resulting axes as its direction, a plane the narrowest as
 * its normal.
 */
#include "kernel/base/point_fit.h"

#include "kernel/base/solvers/matrix.h"

namespace {

Point3d positionOf(const Point3d& point) { return point; }
Point3d positionOf(const Point3f& point) { return Point3d(point); }
Point3d positionOf(const Vector& point) { return point.toVertex(); }
Point3d positionOf(const CDataPoint& point) { return point.Point.toVertex(); }

// An eigenvector has either sign, and rounding must not choose it.
Vec3d withFixedSign(const Vec3d& axis) {
  // The sum decides unless it is near 0, as for (1, -1, 0) / sqrt(2), where x then keeps the sign.
  // If x is near 0 too, y is close to -z and decides.
  for (double side : {axis[0] + axis[1] + axis[2], axis[0], axis[1]}) {
    if (std::abs(side) > 1e-9) return side < 0 ? -axis : axis;
  }
  return axis;
}

template <class Points>
PrincipalAxes principalAxes(const Points& points) {
  PrincipalAxes result;
  const auto count = std::ranges::ssize(points);
  if (count == 0) return result;
  for (const auto& point : points) result.centre += positionOf(point);
  result.centre /= count;

  Matrix scatter(3, Matrix::Type::Symmetric);
  for (const auto& point : points) {
    const Vec3d offset = positionOf(point) - result.centre;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j <= i; ++j) scatter(i, j) += offset[i] * offset[j];
    }
  }
  const auto pairs = scatter.eigenpairs();
  // The largest eigenvalue comes last. A single point has no scatter and leaves here with its
  // centre and the default axes, before a division by count - 1 = 0.
  if (pairs.back().value == 0) return result;
  for (int i = 0; i < 3; ++i) {
    result.axes[i] = withFixedSign(pairs[2 - i].vector.toVertex());
    // Rounding can make an eigenvalue slightly negative, which would give NaN.
    result.deviations[i] = std::sqrt(std::max(pairs[2 - i].value, 0.0) / (count - 1.0));
  }
  return result;
}

Ray3D lineOf(const PrincipalAxes& spread) { return {spread.centre, spread.direction()}; }
Ray3D planeOf(const PrincipalAxes& spread) { return {spread.centre, spread.normal()}; }

}  // namespace

PrincipalAxes principalAxesOfPoints(std::span<const Point3d> points) {
  return principalAxes(points);
}
PrincipalAxes principalAxesOfPoints(std::span<const Point3f> points) {
  return principalAxes(points);
}
PrincipalAxes principalAxesOfPoints(std::span<const Vector> points) {
  return principalAxes(points);
}

Ray3D fitLineToPoints(const CDataPointList& points) { return lineOf(principalAxes(points)); }

Ray3D fitLineToIndexedPoints(const CDataPointSubset& points) {
  return lineOf(principalAxes(points.points()));
}

Ray3D fitPlaneToPoints(const CDataPointList& points) { return planeOf(principalAxes(points)); }

Ray3D fitPlaneToIndexedPoints(const CDataPointSubset& points) {
  return planeOf(principalAxes(points.points()));
}
