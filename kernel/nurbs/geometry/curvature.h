#pragma once

#include <array>
#include <optional>

#include "kernel/nurbs/geometry/parametric_geometry.h"

/// |C' × C''| / |C'|³.
double curvatureFromDerivatives(const Vector& first, const Vector& second);

/// Whether two directions are parallel or opposite within about 0.08°. Zero is parallel to none.
bool isCollinear(const Vector& a, const Vector& b);

/// The first (e, f, g) and second (l, m, n) fundamental form at a point of a surface.
struct FundamentalForms {
  /// From derivatives up to order 2.
  explicit FundamentalForms(const DerivTable& table);

  /// The least and the greatest normal curvature, positive towards `normal`. Both are 0, and the
  /// result false, where Su and Sv span no plane.
  bool extremeCurvatures(double& least, double& greatest) const;

  Vec3d normal;
  double e, f, g;
  double l, m, n;
};

struct PrincipalCurvature {
  /// Positive where the surface bends AWAY from Su × Sv, as a sphere does from its outward normal:
  /// the opposite sign to `CParametricGeometry::getCurvature`.
  double curvature;
  Vector uvDirection;  ///< Both are unit vectors.
  Vector direction;
};

/// Not ordered by size. Where all directions bend alike, Su and its perpendicular. None for a curve
/// and where the surface is degenerate.
std::optional<std::array<PrincipalCurvature, 2>> principalCurvatures(
    const CParametricGeometry& surface, double u, double v);
