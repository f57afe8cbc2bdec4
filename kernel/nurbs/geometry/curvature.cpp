/*
 * Derives curvatures from first and second derivatives. For a surface the derivatives are
 * condensed into the two fundamental forms, from which come either the extreme curvature values
 * alone or the principal directions with the curvature along each. The two routes use opposite
 * signs. Degenerate points are reported to the caller as a failure, not as a number.
 */
#include "kernel/nurbs/geometry/curvature.h"

namespace {

// The solutions (du, dv) of a dv² + b du dv + c du² = 0. Solving for pairs, not for dv / du, also
// finds the direction of Sv, which is principal on every turned surface.
std::array<Vector, 2> principalDirections(const FundamentalForms& at) {
  const double a = at.n * at.f - at.m * at.g;
  const double b = at.n * at.e - at.l * at.g;
  const double c = at.m * at.e - at.l * at.f;
  const double root = std::sqrt(std::max(b * b - 4 * a * c, 0.0));
  const double scale = std::abs(at.n * at.e) + std::abs(at.l * at.g);
  // Both solutions merge where all directions bend alike. The second pair is then perpendicular to
  // the first in space, as Su · (-f Su + e Sv) = 0. The threshold is relative, so the model's size
  // does not matter.
  if (root <= 1e-12 * scale) return {Vector(1, 0), Vector(-at.f, at.e)};

  // Giving the root the sign of b adds two like numbers, so nothing cancels and q is not zero
  // here. A cylinder of radius 2 with u around and v along it has a = c = 0 and b = 2, hence q =
  // -2 and the pairs (-2, 0) and (0, -2).
  const double q = -(b + std::copysign(root, b)) / 2;
  if (q < 0) return {Vector(q, c), Vector(a, q)};
  return {Vector(a, q), Vector(q, c)};
}

}  // namespace

double curvatureFromDerivatives(const Vector& first, const Vector& second) {
  return cross(first, second).norm() / std::pow(first.norm(), 3);
}

bool isCollinear(const Vector& a, const Vector& b) {
  const double cosine = dot(Vec3d(a.toVertex()).normalized(), Vec3d(b.toVertex()).normalized());
  return std::abs(std::abs(cosine) - 1) < 1e-6;
}

// Members are initialised in the order of their declaration, so `normal` must stay declared before
// l, m and n, which use it.
FundamentalForms::FundamentalForms(const DerivTable& table)
    : normal(cross(table[1][0], table[0][1]).normalized()),
      e(dot(table[1][0], table[1][0])),
      f(dot(table[1][0], table[0][1])),
      g(dot(table[0][1], table[0][1])),
      l(dot(normal, table[2][0])),
      m(dot(normal, table[1][1])),
      n(dot(normal, table[0][2])) {}

bool FundamentalForms::extremeCurvatures(double& least, double& greatest) const {
  least = greatest = 0;
  const double determinant = e * g - f * f;
  // Written as a negation so that NaN counts as degenerate too.
  if (!(2 * determinant > 1e-16)) return false;
  const double mean = (l * g - 2 * f * m + n * e) / (2 * determinant);
  const double gaussian = (l * n - m * m) / determinant;
  // On a sphere the difference is zero, and rounding may take it below.
  const double spread = std::sqrt(std::max(mean * mean - gaussian, 0.0));
  least = mean - spread;
  greatest = mean + spread;
  return true;
}

std::optional<std::array<PrincipalCurvature, 2>> principalCurvatures(
    const CParametricGeometry& surface, double u, double v) {
  if (!surface.isSurface()) return std::nullopt;
  const DerivTable table = surface.evalDerivatives(2, u, v);
  const FundamentalForms at(table);
  if (double least, greatest; !at.extremeCurvatures(least, greatest)) return std::nullopt;

  const auto along = [&](Vector d) {
    d.normalize();
    if (d[0] < 0) d.scale(-1);
    const double bend = at.l * d[0] * d[0] + 2 * at.m * d[0] * d[1] + at.n * d[1] * d[1];
    const Vec3d tangent = d[0] * table[1][0] + d[1] * table[0][1];
    // A unit step in (u, v) is not a unit step in space, hence the division. Around the cylinder
    // of radius 2, bend is -2 and the squared length 4, which gives 0.5.
    return PrincipalCurvature{-bend / tangent.squaredLength(), d, tangent.normalized()};
  };
  const auto [first, second] = principalDirections(at);
  const std::array result{along(first), along(second)};
  // The sum is finite only if both curvatures are, so one test covers the two.
  if (!std::isfinite(result[0].curvature + result[1].curvature)) return std::nullopt;
  return result;
}
